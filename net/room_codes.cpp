/*
 * Turns typed text into a server address through a chain of resolvers that return nullopt when the
 * text is not theirs, so decode_room_code takes the first answer and needs no error path. The text
 * is trimmed and upper-cased once at the start, and every resolver works on that form. An unusable
 * port in a direct address or legacy code becomes the configured default, while one in a registry
 * entry rejects the entry.
 */
#include "net/room_codes.h"

#include <charconv>
#include <random>

#include "core/config.h"
#include "core/utf8.h"
#include "net/protocol.h"
#include "net/socket.h"

namespace wt {
namespace {

constexpr std::string_view LOOPBACK = "127.0.0.1";
// A documentation address (never a real host): only the routing decision matters.
constexpr std::string_view OUTSIDE_ADDRESS = "198.51.100.1";

ServerAddress local_default() { return {std::string(LOOPBACK), env_settings().default_network_port}; }

// `part` must not be empty: find would match it at once and erase nothing, so the loop would never
// end. Each search restarts at the front, so a match formed by an erasure goes too.
std::string remove_all(std::string text, std::string_view part) {
  for (std::size_t at; (at = text.find(part)) != std::string::npos;) text.erase(at, part.size());
  return text;
}

std::optional<int> hex_value(std::string_view digits) {
  int value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
  // The whole text must be used up: "1G" stops at the G and is refused rather than read as 1.
  if (error != std::errc{} || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}

std::optional<ServerAddress> from_registry(const std::string& code, const RoomRegistry& registry) {
  const std::optional<RoomEntry> room = registry_lookup(registry, code);
  if (!room || room->port < 1 || room->port > 65535) return std::nullopt;
  const std::string host = utf8::trim(room->host_ip);
  if (host.empty()) return std::nullopt;
  // The room runs on this machine, so the player joins over loopback instead of the LAN address.
  if (host == get_local_ip()) return ServerAddress{std::string(LOOPBACK), room->port};
  return ServerAddress{host, room->port};
}

std::optional<ServerAddress> from_direct_address(const std::string& code) {
  // The dot alone marks an address, so a dotted text never reaches the legacy decoder.
  if (code.find('.') == std::string::npos) return std::nullopt;
  const int fallback = env_settings().default_network_port;
  const std::size_t colon = code.find(':');
  if (colon == std::string::npos) return ServerAddress{code, fallback};
  const std::string host = utf8::trim(std::string_view(code).substr(0, colon));
  return ServerAddress{host, parse_port(std::string_view(code).substr(colon + 1)).value_or(fallback)};
}

// "WZ-C0A8-0102-15B3": the bytes C0 A8 01 02 are the address, 15B3 the port.
std::optional<ServerAddress> from_legacy_code(const std::string& code) {
  const std::string digits = utf8::trim(remove_all(remove_all(code, "WZ-"), "-"));
  if (digits.size() != 12) return std::nullopt;
  std::string host;
  for (std::size_t i = 0; i < 8; i += 2) {
    const std::optional<int> byte = hex_value(std::string_view(digits).substr(i, 2));
    if (!byte) return std::nullopt;
    host += (i == 0 ? "" : ".") + std::to_string(*byte);
  }
  const std::optional<int> port = hex_value(std::string_view(digits).substr(8, 4));
  if (!port) return std::nullopt;
  // Four hex digits can't exceed 65535, so zero is the one port to replace.
  return ServerAddress{host, *port >= 1 ? *port : env_settings().default_network_port};
}

}  // namespace

std::string generate_room_code() {
  // One generator per thread, seeded on first use, so concurrent callers need no lock.
  static thread_local std::mt19937 generator{std::random_device{}()};
  return std::to_string(std::uniform_int_distribution<int>(100000, 999999)(generator));
}

std::string encode_room_code(std::string_view code) {
  if (code.size() == 6) return std::string(code);
  return generate_room_code();
}

std::string get_local_ip() {
  Socket socket = Socket::udp();
  // Connecting a datagram socket makes the system choose a route, which fixes the local address
  // read below.
  if (!socket.valid() || !socket.connect_datagram(std::string(OUTSIDE_ADDRESS), 80)) return std::string(LOOPBACK);
  const std::string address = socket.local_address();
  if (address.empty() || address == "0.0.0.0") return std::string(LOOPBACK);
  return address;
}

ServerAddress decode_room_code(std::string_view entered, const RoomRegistry& registry,
                               const DiscoveryOptions& discovery) {
  const std::string code = to_upper_ascii(utf8::trim(entered));
  if (code.empty() || code == "LOCAL" || code == "LOCALHOST" || code == LOOPBACK) return local_default();
  if (auto address = from_registry(code, registry)) return *address;
  if (auto found = discover_room(code, discovery)) return {found->host, found->port};
  if (auto address = from_direct_address(code)) return *address;
  if (auto address = from_legacy_code(code)) return *address;
  return local_default();
}

}  // namespace wt
