// The room registry as the network code sees it: where a room code's server
// listens. The game wires it to the database's room table; tests use a map.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace wt {

struct RoomEntry {
  std::string host_ip;
  int port = 0;
  std::string server_name;
  std::string mode;
  double target_height = 15.0;  // blocks
  double drop_seconds = 10.0;
};

// Each member may be left empty (no registry). The callers below never let a
// failure or exception of the registry escape.
struct RoomRegistry {
  std::function<bool(const std::string& room_code, const RoomEntry& entry)> register_room;
  std::function<std::optional<RoomEntry>(const std::string& room_code)> get_room;
  std::function<bool(const std::string& room_code)> unregister_room;
};

bool registry_register(const RoomRegistry& registry, const std::string& room_code, const RoomEntry& entry);
std::optional<RoomEntry> registry_lookup(const RoomRegistry& registry, const std::string& room_code);
bool registry_unregister(const RoomRegistry& registry, const std::string& room_code);

}  // namespace wt
