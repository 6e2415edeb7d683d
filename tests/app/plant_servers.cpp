#include "plant_servers.h"

#include "cli_process.h"

#include <cctype>
#include <csignal>
#include <fstream>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace selvane::test {

HttpReply http_request(int port, const std::string& method, const std::string& target,
                       const std::string& body, const std::string& content_type) {
    HttpReply reply;
    const int s = connect_to_loopback(port);
    if (s < 0) return reply;
    const timeval wait = {5, 0};
    setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    std::string request = method + " " + target + " HTTP/1.0\r\nHost: 127.0.0.1\r\n";
    if (!body.empty() || method == "POST")
        request += "Content-Type: " + content_type +
                   "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n";
    request += "\r\n" + body;
    if (send(s, request.data(), request.size(), MSG_NOSIGNAL) !=
        static_cast<ssize_t>(request.size())) {
        close(s);
        return reply;
    }
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = recv(s, buffer, sizeof buffer, 0)) > 0;) text.append(buffer, n);
    close(s);
    const size_t space = text.find(' ');
    const size_t end = text.find("\r\n\r\n");
    if (space == std::string::npos || end == std::string::npos) return reply;
    reply.status = std::atoi(text.c_str() + space + 1);
    reply.body = text.substr(end + 4);
    return reply;
}

std::string url_encode(const std::string& text) {
    std::string out;
    for (unsigned char ch : text) {
        if (std::isalnum(ch) || ch == '-' || ch == '_' || ch == '.' || ch == '~') {
            out += static_cast<char>(ch);
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", ch);
            out += hex;
        }
    }
    return out;
}

int run_program(const std::vector<std::string>& argv, const std::string& out_file,
                const std::string& in_file) {
    return wait_exit(spawn_program(argv, out_file, nullptr, out_file, in_file));
}

int terminate(pid_t pid) {
    if (pid < 0) return -1;
    kill(pid, SIGTERM);
    return wait_exit(pid);
}

void ServerProcess::stop() {
    if (pid_ < 0) return;
    terminate(pid_);
    pid_ = -1;
}

bool ServerProcess::wait_ready(int port, const std::string& target, int status,
                               std::chrono::seconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < end) {
        if (http_request(port, "GET", target).status == status) return true;
        if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
            pid_ = -1; // it ended before it was ready
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

PrometheusServer::PrometheusServer(const std::filesystem::path& dir, int target_port)
    : dir_(dir / "prometheus"), port_(free_loopback_port()) {
    std::filesystem::create_directories(dir_);
    std::ofstream(dir_ / "prometheus.yml")
        << "global:\n  scrape_interval: 1s\n  scrape_timeout: 1s\n"
        << "scrape_configs:\n  - job_name: selvane\n    static_configs:\n"
        << "      - targets: ['127.0.0.1:" << target_port << "']\n";
}

bool PrometheusServer::start() {
    pid_ =
        spawn_program({"/usr/bin/prometheus", "--config.file=" + (dir_ / "prometheus.yml").string(),
                       "--storage.tsdb.path=" + (dir_ / "data").string(),
                       "--web.listen-address=127.0.0.1:" + std::to_string(port_)},
                      (dir_ / "prometheus.log").string());
    return pid_ > 0 && wait_ready(port_, "/-/ready", 200);
}

nlohmann::json PrometheusServer::query(const std::string& expr) {
    const HttpReply r = http_request(port_, "GET", "/api/v1/query?query=" + url_encode(expr));
    if (r.status != 200) return nullptr;
    return nlohmann::json::parse(r.body, nullptr, false)["data"]["result"];
}

InfluxServer::InfluxServer(const std::filesystem::path& dir)
    : dir_(dir / "influxdb"), port_(free_loopback_port()) {
    std::filesystem::create_directories(dir_);
    const std::string d = dir_.string();
    std::ofstream(dir_ / "influxdb.conf")
        << "reporting-disabled = true\n"
        << "bind-address = \"127.0.0.1:" << free_loopback_port() << "\"\n"
        << "[meta]\n  dir = \"" << d << "/meta\"\n"
        << "[data]\n  dir = \"" << d << "/data\"\n  wal-dir = \"" << d << "/wal\"\n"
        << "  query-log-enabled = false\n"
        << "[monitor]\n  store-enabled = false\n"
        << "[subscriber]\n  enabled = false\n"
        << "[continuous_queries]\n  enabled = false\n"
        << "[http]\n  enabled = true\n  bind-address = \"127.0.0.1:" << port_ << "\"\n"
        << "  log-enabled = false\n";
}

bool InfluxServer::start() {
    pid_ = spawn_program({"/usr/bin/influxd", "-config", (dir_ / "influxdb.conf").string()},
                         (dir_ / "influxd.log").string());
    return pid_ > 0 && wait_ready(port_, "/ping", 204);
}

} // namespace selvane::test
