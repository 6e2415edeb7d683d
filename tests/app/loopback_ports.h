#pragma once

// TCP on 127.0.0.1 for the tests that start real servers and clients.

namespace selvane::test {

// A TCP port on 127.0.0.1 that nobody listens on at the moment and that this
// process has not handed out before: servers started later in the same test
// must not be given the same one.
int free_loopback_port();
// A socket listening on 127.0.0.1:port, as another program holding it; -1 when it cannot.
int listen_on_loopback(int port);
// A connection to 127.0.0.1:port; -1 when it cannot.
int connect_to_loopback(int port);

} // namespace selvane::test
