/*
 * Finds a room on the local network by its code, with one JSON datagram out and one back.
 * discover_room drives the asking side: it picks the target, sends discovery_request and hands
 * what arrives to read_discovery_reply. discovery_reply is the answering side's half. Codes are
 * compared exactly, so upper-casing is done where a request is built and where a search begins.
 */
#include "net/discovery.h"

#include <nlohmann/json.hpp>

#include "core/config.h"
#include "core/log.h"
#include "core/utf8.h"
#include "net/protocol.h"

namespace wt {

std::optional<std::string> discovery_target() {
  const std::optional<std::string> configured = process_env("DISCOVERY_BROADCAST_IP");
  if (!configured) return std::string(DEFAULT_DISCOVERY_TARGET);
  const std::string address = utf8::trim(*configured);
  if (is_ipv4_address(address)) return address;
  log_line("Raumsuche aus: DISCOVERY_BROADCAST_IP ist keine IPv4-Adresse");
  return std::nullopt;
}

std::string discovery_request(std::string_view code) {
  Message request = Message::object();
  request["find_room"] = to_upper_ascii(utf8::trim(code));
  return to_wire_json(request);
}

std::optional<std::string> discovery_reply(std::string_view datagram, std::string_view room_code, int tcp_port) {
  const std::optional<Message> request = parse_message(datagram);
  if (!request) return std::nullopt;
  const auto wanted = request->find("find_room");
  // get_ref throws on a JSON value of another type, so the is_string test must come first.
  // room_code is compared as given: one with lower-case letters would not match a request built by
  // discovery_request.
  if (wanted == request->end() || !wanted->is_string() || wanted->get_ref<const std::string&>() != room_code) {
    return std::nullopt;
  }
  Message reply = Message::object();
  reply["room_code"] = room_code;
  reply["port"] = tcp_port;
  return to_wire_json(reply);
}

std::optional<int> read_discovery_reply(std::string_view datagram, std::string_view code, int default_port) {
  const std::optional<Message> reply = parse_message(datagram);
  if (!reply) return std::nullopt;
  const auto room = reply->find("room_code");
  if (room == reply->end() || !room->is_string() || room->get_ref<const std::string&>() != code) return std::nullopt;
  const auto port = reply->find("port");
  if (port == reply->end()) return default_port;
  return as_port(*port);
}

std::optional<Endpoint> discover_room(std::string_view code, const DiscoveryOptions& options) {
  const std::optional<std::string> target = discovery_target();
  if (!target) return std::nullopt;
  Socket socket = Socket::udp();
  if (!socket.valid() || !socket.set_broadcast() || !socket.set_receive_timeout(options.wait)) return std::nullopt;
  const std::string wanted = to_upper_ascii(utf8::trim(code));
  if (!socket.send_to(discovery_request(wanted), {*target, options.port})) return std::nullopt;
  char buffer[MAX_DATAGRAM_BYTES];
  Endpoint from;
  const ReceiveResult got = socket.receive_from(buffer, sizeof buffer, &from);
  // Nothing to parse; a negative count would also become a huge length in the cast below.
  if (got.bytes <= 0) return std::nullopt;
  const std::optional<int> port = read_discovery_reply(std::string_view(buffer, static_cast<std::size_t>(got.bytes)),
                                                       wanted, env_settings().default_network_port);
  if (!port) return std::nullopt;
  // The host is the datagram's source address, so the reply need not name it; the port is the TCP
  // port from the reply, not the one the datagram came from.
  return Endpoint{from.host, *port};
}

}  // namespace wt
