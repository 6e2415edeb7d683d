#include "app/publish/listen_address.h"

#include <arpa/inet.h>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

namespace selvane {

namespace {

// Digits only, 1 to 65535.
std::optional<int> port_number(const std::string& text) {
    int port = 0;
    const char* end = text.data() + text.size();
    auto [last, ec] = std::from_chars(text.data(), end, port);
    if (text.empty() || ec != std::errc() || last != end || port < 1 || port > 65535)
        return std::nullopt;
    return port;
}

// The host's first address, numeric.
std::optional<ListenAddress> resolve(const std::string& host) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found) return std::nullopt;
    char text[INET6_ADDRSTRLEN] = {};
    ListenAddress a;
    a.ipv6 = found->ai_family == AF_INET6;
    const void* raw = a.ipv6
                          ? static_cast<const void*>(
                                &reinterpret_cast<const sockaddr_in6*>(found->ai_addr)->sin6_addr)
                          : &reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr;
    inet_ntop(found->ai_family, raw, text, sizeof text);
    freeaddrinfo(found);
    a.host = text;
    return a;
}

} // namespace

std::string ListenAddress::text() const {
    const std::string p = ":" + std::to_string(port);
    return ipv6 ? "[" + host + "]" + p : host + p;
}

std::optional<ListenAddress> parse_listen_address(const std::string& what, const std::string& text,
                                                  std::string& error) {
    error = what + ": '" + text + "' is not HOST:PORT";
    const size_t colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0) return std::nullopt;
    std::string host = text.substr(0, colon);
    if (host.size() > 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    else if (host.find(':') != std::string::npos)
        return std::nullopt; // an IPv6 address needs its brackets
    const auto port = port_number(text.substr(colon + 1));
    if (!port) {
        error = what + ": the port of '" + text + "' is not 1 to 65535";
        return std::nullopt;
    }
    auto address = resolve(host);
    if (!address) {
        error = what + ": cannot find the host '" + host + "'";
        return std::nullopt;
    }
    address->port = *port;
    error.clear();
    return address;
}

std::string listen_problem(const ListenAddress& address) {
    sockaddr_storage storage{};
    socklen_t length = 0;
    if (address.ipv6) {
        auto* a = reinterpret_cast<sockaddr_in6*>(&storage);
        a->sin6_family = AF_INET6;
        a->sin6_port = htons(static_cast<uint16_t>(address.port));
        inet_pton(AF_INET6, address.host.c_str(), &a->sin6_addr);
        length = sizeof *a;
    } else {
        auto* a = reinterpret_cast<sockaddr_in*>(&storage);
        a->sin_family = AF_INET;
        a->sin_port = htons(static_cast<uint16_t>(address.port));
        inet_pton(AF_INET, address.host.c_str(), &a->sin_addr);
        length = sizeof *a;
    }
    const int s = socket(storage.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    std::string problem;
    if (s < 0 || setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0 ||
        bind(s, reinterpret_cast<sockaddr*>(&storage), length) != 0 || listen(s, 1) != 0)
        problem = std::strerror(errno);
    if (s >= 0) ::close(s);
    return problem;
}

} // namespace selvane
