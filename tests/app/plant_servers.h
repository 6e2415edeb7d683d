#pragma once

// The real servers of a plant, each started on free loopback ports with a
// configuration and data folder of its own inside the test's folder, and
// stopped with the object: a Prometheus server and an InfluxDB 1.x. Their
// waits are real and bounded (seconds), polling their HTTP endpoints.

#include "loopback_ports.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

namespace selvane::test {

// Polls until ready() holds, at most timeout; whether it did.
template <typename F>
bool eventually(F ready, std::chrono::seconds timeout = std::chrono::seconds(20)) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (ready()) return true;
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

struct HttpReply {
    int status = 0; // 0: no answer
    std::string body;
};
// One HTTP/1.0 request to 127.0.0.1:port.
HttpReply http_request(int port, const std::string& method, const std::string& target,
                       const std::string& body = {},
                       const std::string& content_type = "application/x-www-form-urlencoded");
// %-encoding for a query string.
std::string url_encode(const std::string& text);

// Runs a program to its end: its exit status (-1 when it did not exit), with
// stdin from in_file when given and stdout and stderr into out_file.
int run_program(const std::vector<std::string>& argv, const std::string& out_file,
                const std::string& in_file = {});
// SIGTERM, then the exit status (-1 when it did not exit).
int terminate(pid_t pid);

// A server process that is stopped with SIGTERM when the object goes.
class ServerProcess {
  public:
    ~ServerProcess() { stop(); }
    void stop();

  protected:
    pid_t pid_ = -1;
    // Polls GET target on port until it answers with status, at most timeout.
    bool wait_ready(int port, const std::string& target, int status,
                    std::chrono::seconds timeout = std::chrono::seconds(30));
};

// Prometheus scraping one target every second.
class PrometheusServer : public ServerProcess {
  public:
    PrometheusServer(const std::filesystem::path& dir, int target_port);
    bool start();
    // The query API's result for expr (an array of samples); null when the
    // server gave none.
    nlohmann::json query(const std::string& expr);

  private:
    std::filesystem::path dir_;
    int port_;
};

// InfluxDB 1.x with its HTTP API.
class InfluxServer : public ServerProcess {
  public:
    explicit InfluxServer(const std::filesystem::path& dir);
    bool start();
    int port() const { return port_; }

  private:
    std::filesystem::path dir_;
    int port_;
};

} // namespace selvane::test
