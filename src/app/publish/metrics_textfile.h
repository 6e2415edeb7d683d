#pragma once

// The metrics as a file for node_exporter's textfile collector:
// DIR/selvane-BUS.prom, written whole under a temporary name and renamed
// over the last one after every cycle, so the collector never reads half
// a file. A folder that cannot be written is reported once, and once more
// when writing works again; logging goes on either way.

#include <string>

namespace selvane {

class MetricsTextfile {
  public:
    explicit MetricsTextfile(std::string dir) : dir_(std::move(dir)) {}

    // DIR/selvane-BUS.prom.
    std::string path(const std::string& bus) const;
    void write(const std::string& bus, const std::string& text);

  private:
    std::string dir_;
    bool failing_ = false;
};

} // namespace selvane
