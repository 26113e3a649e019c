// Half-open TCP connections: ones whose other side has closed while this side
// still holds its socket (state CLOSE-WAIT). A program that forgets to close a
// connection its peer ended leaves one behind.
#pragma once

namespace wt::test {

// IPv4 connections on this machine in CLOSE-WAIT whose remote port is `port`,
// from Linux's /proc/net/tcp; 0 on a system without that table.
int half_open_connections_to(int port);

}  // namespace wt::test
