#include "app/publish/metrics_server.h"

#include <prometheus/exposer.h>

#include <stdexcept>

namespace selvane {

namespace {
// Scrapes served at a time; a client that connects and sends nothing holds
// one of them until the request time-out.
constexpr const char* SERVER_THREADS = "4";
constexpr const char* REQUEST_TIMEOUT_MS = "5000";
} // namespace

MetricsServer::MetricsServer() : metrics_(std::make_shared<PlantMetrics>()) {}

MetricsServer::~MetricsServer() = default;

bool MetricsServer::start(const ListenAddress& address, std::string& error) {
    // The web server only says that it could not bind.
    const std::string problem = listen_problem(address);
    if (!problem.empty()) {
        error = "Metrics: cannot listen on " + address.text() + ": " + problem;
        return false;
    }
    try {
        exposer_ = std::make_unique<prometheus::Exposer>(
            std::vector<std::string>{"listening_ports", address.text(), "num_threads",
                                     SERVER_THREADS, "request_timeout_ms", REQUEST_TIMEOUT_MS});
    } catch (const std::exception& e) {
        error = "Metrics: cannot listen on " + address.text() + ": " + e.what();
        return false;
    }
    exposer_->RegisterCollectable(metrics_);
    return true;
}

} // namespace selvane
