/*
 * Wraps the optional registry callbacks so that a missing one, or one that throws a
 * std::exception, gives the same result as a plain refusal or an unknown room.
 */
#include "net/room_registry.h"

#include <exception>

namespace wt {

bool registry_register(const RoomRegistry& registry, const std::string& room_code, const RoomEntry& entry) {
  if (!registry.register_room) return false;
  try {
    // The server's start ignores this result, so a room opens even when it could not be
    // registered.
    return registry.register_room(room_code, entry);
  } catch (const std::exception&) {
    return false;
  }
}

std::optional<RoomEntry> registry_lookup(const RoomRegistry& registry, const std::string& room_code) {
  if (!registry.get_room) return std::nullopt;
  try {
    return registry.get_room(room_code);
  } catch (const std::exception&) {
    // For decode_room_code this equals an unknown code, so it goes on to LAN discovery.
    return std::nullopt;
  }
}

bool registry_unregister(const RoomRegistry& registry, const std::string& room_code) {
  if (!registry.unregister_room) return false;
  try {
    return registry.unregister_room(room_code);
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace wt
