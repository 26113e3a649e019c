// Room codes and turning what a joining player typed into a server address.
//
// A room code is six decimal digits, 100000 to 999999. decode_room_code tries,
// in order: local names, the room registry, LAN discovery (0.4 s), a direct
// address "host[:port]", a legacy code "WZ-" + 12 hex digits (IPv4 address and
// port), and finally falls back to this machine. It never fails.
#pragma once

#include <string>
#include <string_view>

#include "net/discovery.h"
#include "net/room_registry.h"

namespace wt {

struct ServerAddress {
  std::string host;
  int port = 0;
  bool operator==(const ServerAddress&) const = default;
};

std::string generate_room_code();
// `code` when it is exactly six characters long, else a new room code.
std::string encode_room_code(std::string_view code = {});

// This machine's LAN address: the local side of a UDP socket aimed at an outside
// address (no packet is sent), or "127.0.0.1" when there is no route.
std::string get_local_ip();

ServerAddress decode_room_code(std::string_view entered, const RoomRegistry& registry,
                               const DiscoveryOptions& discovery = {});

}  // namespace wt
