#pragma once

// Keeps the engine's link for a logger that runs unattended: when the adapter
// has gone (unplugged, USB reset), closes the link and opens it again,
// between cycles, until the adapter is back. The link's own reports of one
// attempt are gathered into one report line, so a long absence does not
// flood the log with the same boxes' texts.

#include <string>

namespace selvane::cli {

class LinkKeeper {
  public:
    bool up() const { return up_; }
    // How many times the link came back after it was lost.
    int reconnects() const { return reconnects_; }
    // After a failed cycle: when the adapter no longer answers, closes the
    // link and makes one attempt to open it again.
    void check_after_failure();
    // One attempt to open the link while it is down.
    void reopen();
    // Stops the engine unless it is down already.
    void stop();

  private:
    bool up_ = true;
    int attempts_ = 0; // failed attempts since the link went down
    int reconnects_ = 0;
};

} // namespace selvane::cli
