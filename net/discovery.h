// LAN room discovery over UDP: a joining game asks "who holds room code X?" and
// the match server holding it answers with its TCP port.
//
// Request {"find_room": code} goes to the broadcast address on DISCOVERY_PORT;
// reply {"room_code": code, "port": tcp_port} goes back to the request's source.
// The joining side takes the first datagram within 0.4 s and no other.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "net/protocol.h"
#include "net/socket.h"

namespace wt {

inline constexpr std::string_view DEFAULT_DISCOVERY_TARGET = "255.255.255.255";
inline constexpr std::chrono::milliseconds DISCOVERY_WAIT{400};

// Where requests go: 255.255.255.255, or the IPv4 address in the environment
// variable DISCOVERY_BROADCAST_IP when it is set. A set but unusable value gives
// nullopt: nothing is sent rather than sending somewhere unintended.
std::optional<std::string> discovery_target();

struct DiscoveryOptions {
  int port = DISCOVERY_PORT;  // tests use a private port
  std::chrono::milliseconds wait = DISCOVERY_WAIT;
};

// Asks for the room and waits for the first reply: the replying server's
// address and TCP port, or nullopt (time-out, other code, unreadable reply).
std::optional<Endpoint> discover_room(std::string_view code, const DiscoveryOptions& options = {});

// The request datagram for a code (trimmed and upper-cased).
std::string discovery_request(std::string_view code);

// The responder's answer to one received datagram: the reply text when it asks
// for room_code, else nullopt.
std::optional<std::string> discovery_reply(std::string_view datagram, std::string_view room_code, int tcp_port);

// The TCP port of a reply for `code` (default_port when the reply names none);
// nullopt when it is unreadable, for another code or names no usable port.
std::optional<int> read_discovery_reply(std::string_view datagram, std::string_view code, int default_port);

}  // namespace wt
