// The room registry's record: where the host of a six-digit room code listens.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "core/config.h"

namespace wt {

inline constexpr std::size_t MAX_ROOM_CODE_LENGTH = 16;
inline constexpr std::size_t MAX_ROOM_TEXT_LENGTH = 64;  // host address and server name
inline constexpr std::size_t MAX_ROOM_MODE_LENGTH = 16;
inline constexpr std::string_view DEFAULT_ROOM_HOST_IP = "127.0.0.1";
inline constexpr std::string_view DEFAULT_SERVER_NAME = "Wimzel Server";
inline constexpr std::string_view DEFAULT_ROOM_MODE = "RACE";

struct RoomRecord {
  std::string host_ip;  // IPv4 text as registered; not checked here
  int port = 0;         // as registered; callers check the range before connecting
  std::string server_name;
  std::string mode;            // "RACE" or "SURVIVAL"
  double target_height = 0.0;  // blocks, 1 to 100
  double drop_seconds = 0.0;   // seconds, 1 to 60
  bool operator==(const RoomRecord&) const = default;
};

}  // namespace wt
