#include "app/publish/modbus_server.h"

#include <modbus/modbus.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace selvane {

namespace {

constexpr int MAX_CLIENTS = 32;
// How long a client may take to send the rest of a request, or to take an answer.
constexpr int CLIENT_WAIT_US = 500000;

void close_fd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

} // namespace

ModbusServer::~ModbusServer() {
    stop();
}

bool ModbusServer::start(const ListenAddress& address, std::string& error) {
    const std::string port = std::to_string(address.port);
    ctx_ = modbus_new_tcp_pi(address.host.c_str(), port.c_str());
    mapping_ = modbus_mapping_new(0, 0, 0, MODBUS_REGISTER_COUNT);
    if (ctx_) {
        modbus_set_indication_timeout(ctx_, 0, CLIENT_WAIT_US);
        modbus_set_byte_timeout(ctx_, 0, CLIENT_WAIT_US);
        listen_fd_ = modbus_tcp_pi_listen(ctx_, MAX_CLIENTS);
    }
    if (!ctx_ || !mapping_ || listen_fd_ < 0 || pipe2(wake_, O_CLOEXEC) != 0) {
        error = "Modbus: cannot listen on " + address.text() + ": " + modbus_strerror(errno);
        stop();
        return false;
    }
    thread_ = std::thread([this] { run(); });
    return true;
}

void ModbusServer::update(const PlantCycle& cycle) {
    std::vector<ModbusNode> nodes;
    for (size_t k = 0; k < cycle.nodes.size(); ++k)
        nodes.push_back(modbus_node(latest_reading(cycle, static_cast<int>(k))));
    const int64_t wall_ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                                (cycle.time + cycle.duration).time_since_epoch())
                                .count();
    std::lock_guard lock(mutex_);
    nodes_.swap(nodes);
    wall_ms_ = wall_ms;
    updated_ = std::chrono::steady_clock::now();
}

void ModbusServer::stop() {
    if (thread_.joinable()) {
        const char stop = 1;
        (void)!::write(wake_[1], &stop, 1);
        thread_.join();
    }
    for (int& fd : clients_) close_fd(fd);
    clients_.clear();
    close_fd(listen_fd_);
    close_fd(wake_[0]);
    close_fd(wake_[1]);
    if (ctx_) modbus_free(ctx_);
    ctx_ = nullptr;
    if (mapping_) modbus_mapping_free(mapping_);
    mapping_ = nullptr;
}

void ModbusServer::accept_client() {
    const int fd = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) return;
    if (clients_.size() >= MAX_CLIENTS) {
        ::close(fd);
        return;
    }
    // A client that does not take its answers must not hold the others up.
    const timeval wait = {0, CLIENT_WAIT_US};
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
    clients_.push_back(fd);
}

bool ModbusServer::serve(int fd) {
    modbus_set_socket(ctx_, fd);
    uint8_t req[MODBUS_TCP_MAX_ADU_LENGTH];
    const int length = modbus_receive(ctx_, req);
    if (length <= 0) return false;
    const int header = modbus_get_header_length(ctx_);
    const int unit = req[header - 1], function = req[header];
    if (unit != unit_ && unit != MODBUS_TCP_SLAVE)
        return modbus_reply_exception(ctx_, req, MODBUS_EXCEPTION_GATEWAY_TARGET) >= 0;
    if (function != MODBUS_FC_READ_INPUT_REGISTERS)
        return modbus_reply_exception(ctx_, req, MODBUS_EXCEPTION_ILLEGAL_FUNCTION) >= 0;
    std::vector<ModbusNode> nodes;
    int64_t now_ms = 0;
    {
        std::lock_guard lock(mutex_);
        nodes = nodes_;
        now_ms = wall_ms_ + std::chrono::duration_cast<std::chrono::milliseconds>(
                                std::chrono::steady_clock::now() - updated_)
                                .count();
    }
    const std::vector<uint16_t> regs = modbus_registers(nodes, now_ms);
    std::memcpy(mapping_->tab_input_registers, regs.data(), regs.size() * sizeof regs[0]);
    return modbus_reply(ctx_, req, length, mapping_) >= 0;
}

void ModbusServer::run() {
    for (;;) {
        std::vector<pollfd> fds = {{wake_[0], POLLIN, 0}, {listen_fd_, POLLIN, 0}};
        for (int fd : clients_) fds.push_back({fd, POLLIN, 0});
        if (poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR) return;
        if (fds[0].revents) return;
        std::vector<int> kept;
        for (size_t i = 2; i < fds.size(); ++i) {
            if (fds[i].revents == 0 || serve(fds[i].fd))
                kept.push_back(fds[i].fd);
            else
                ::close(fds[i].fd);
        }
        clients_.swap(kept);
        if (fds[1].revents & POLLIN) accept_client();
    }
}

} // namespace selvane
