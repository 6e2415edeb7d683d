#pragma once

// Serves the logger's metrics at http://HOST:PORT/metrics for Prometheus
// to scrape, from the web server threads of prometheus-cpp's exposer. A
// scrape copies the last cycle's metrics under their lock, so a slow or
// stalled client never holds up the logger.

#include "app/publish/listen_address.h"
#include "app/publish/plant_metrics.h"

#include <memory>
#include <string>

namespace prometheus {
class Exposer;
}

namespace selvane {

// The window program serves the metrics of its data logger at this address.
constexpr const char* METRICS_ENV = "SELVANE_METRICS";

class MetricsServer {
  public:
    MetricsServer();
    ~MetricsServer();
    MetricsServer(const MetricsServer&) = delete;
    MetricsServer& operator=(const MetricsServer&) = delete;

    // Listens on the address; false, and why in error, when it cannot.
    bool start(const ListenAddress& address, std::string& error);
    PlantMetrics& metrics() { return *metrics_; }

  private:
    std::shared_ptr<PlantMetrics> metrics_;
    std::unique_ptr<prometheus::Exposer> exposer_;
};

} // namespace selvane
