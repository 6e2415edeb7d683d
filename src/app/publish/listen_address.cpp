#include "app/publish/listen_address.h"

#include <arpa/inet.h>
#include <charconv>
#include <netdb.h>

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

} // namespace selvane
