#pragma once

// The address a server of ours listens on, given as HOST:PORT: an IPv4
// address (127.0.0.1:9100), an IPv6 address in brackets ([::1]:9100) or a
// host name, which is looked up once. It binds that address only;
// 0.0.0.0 asks for every interface.

#include <optional>
#include <string>

namespace selvane {

struct ListenAddress {
    std::string host; // numeric: "127.0.0.1", "::1"
    int port = 0;
    bool ipv6 = false;

    // "127.0.0.1:9100", "[::1]:9100".
    std::string text() const;
};

// Nothing, and why in error (naming what), for text that is not HOST:PORT
// with a port of 1 to 65535 and a host that resolves.
std::optional<ListenAddress> parse_listen_address(const std::string& what, const std::string& text,
                                                  std::string& error);

// Why a server cannot listen on the address ("Address already in use"), or
// empty when it can: tried with a socket of its own, which is closed again.
std::string listen_problem(const ListenAddress& address);

} // namespace selvane
