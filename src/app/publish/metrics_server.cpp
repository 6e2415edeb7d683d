#include "app/publish/metrics_server.h"

#include <prometheus/exposer.h>

#include <stdexcept>

namespace selvane {

namespace {
// Two scrapes at a time; a third waits for one of them.
constexpr size_t SERVER_THREADS = 2;
} // namespace

MetricsServer::MetricsServer() : metrics_(std::make_shared<PlantMetrics>()) {}

MetricsServer::~MetricsServer() = default;

bool MetricsServer::start(const ListenAddress& address, std::string& error) {
    try {
        exposer_ = std::make_unique<prometheus::Exposer>(address.text(), SERVER_THREADS);
    } catch (const std::exception& e) {
        error = "Metrics: cannot listen on " + address.text() + ": " + e.what();
        return false;
    }
    exposer_->RegisterCollectable(metrics_);
    return true;
}

} // namespace selvane
