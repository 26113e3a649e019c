// The match server's handling of what its two players send: each connection's
// bytes go through its own line framer into the lobby, and every delivery is
// encoded as the server writes it (WimzelServer::_client_handler and deliver,
// without the sockets, so each input replays exactly).
//
// Input: lines, each starting with one control byte:
//   'A' / 'B'  the rest of the line, line feed included, arrives from player A / B;
//   'a' / 'b'  player A / B disconnects, or when gone, connects again;
//   'c'        another connection knocks while both seats are taken: refused;
//   other      the whole line arrives from player A.
// Lines the server passes on as they came (relays_as_is) are checked against
// the lobby's own way of handling them.
// Properties: at most two seats with distinct slots, the host slot taken while
// anyone is seated; deliveries go to seated players only and read back as sent;
// the room settings and names stay within the server's limits; a game starts
// only with two ready players.
#include <algorithm>
#include <array>
#include <nlohmann/json.hpp>
#include <set>

#include "fuzz/net_checks.h"
#include "net/lobby.h"

namespace {

using wt::fuzz::check;

struct Connection {
  wt::PlayerKey key = 0;
  wt::LineFramer framer;
};

class ServerModel {
 public:
  ServerModel() : lobby_(wt::RoomSettings{}, /*random_seed=*/7) {
    for (Connection& c : players_) join(c);
  }

  void receive(Connection& from, std::string_view bytes) {
    if (from.key == 0) return;  // not connected
    const auto handle = [&](std::string_view line) {
      if (wt::relays_as_is(line)) {
        check_relayed_as_is(from, line);
        return;
      }
      if (std::optional<wt::Message> message = wt::parse_message(line)) {
        deliver(lobby_.handle(from.key, std::move(*message)));
      }
    };
    if (!from.framer.feed_lines(bytes, handle)) leave(from);  // the server closes an overflowing connection
  }

  void toggle(Connection& c) {
    if (c.key == 0) {
      join(c);
    } else {
      leave(c);
    }
  }

  void knock() {
    check(!lobby_.full() || !lobby_.join(next_key_++).has_value(), "a full lobby refuses a third player");
  }

  Connection& player(int index) { return players_[static_cast<std::size_t>(index)]; }

 private:
  void leave(Connection& c) {
    deliver(lobby_.leave(c.key));
    c = Connection{};
  }

  void join(Connection& c) {
    c = Connection{next_key_++, {}};
    const auto deliveries = lobby_.join(c.key);
    check(deliveries.has_value(), "a free seat admits a player");
    deliver(*deliveries);
  }

  void deliver(const wt::Deliveries& deliveries) {
    check_lobby();
    for (const wt::Delivery& delivery : deliveries) {
      for (wt::PlayerKey key : delivery.to) {
        check(std::any_of(lobby_.seats().begin(), lobby_.seats().end(),
                          [&](const wt::LobbySeat& s) { return s.key == key; }),
              "deliveries go to seated players");
      }
      if (wt::message_type(delivery.message) == wt::msg::START_GAME) {
        check(lobby_.seats().size() == 2, "a game starts with two players");
        for (const wt::LobbySeat& seat : lobby_.seats()) check(seat.player.ready, "a game starts with both ready");
        continue;  // its 400 drawn letters would cost most of the run; its names are in LOBBY_STATE too
      }
      wt::fuzz::check_wire_round_trip(delivery.message);
    }
  }

  // A line the server passes on as it came: the lobby's own way (parse,
  // handle, write) would send the very same bytes to the very same players.
  void check_relayed_as_is(const Connection& from, std::string_view line) {
    const std::optional<wt::Message> message = wt::parse_message(line);
    check(message.has_value(), "a line passed on as it came parses");
    const std::vector<wt::PlayerKey> targets = lobby_.relay_targets(from.key);
    const wt::Deliveries deliveries = lobby_.handle(from.key, *message);
    check(deliveries.size() == (targets.empty() ? 0u : 1u), "a relayed line is one delivery");
    if (deliveries.empty()) return;
    check(deliveries.front().to == targets, "it goes to the same players");
    check(wt::encode_line(deliveries.front().message) == std::string(line) + "\n", "with the same bytes");
    deliver(deliveries);
  }

  void check_lobby() const {
    const auto& seats = lobby_.seats();
    check(seats.size() <= 2, "at most two seats");
    std::set<int> slots;
    for (const wt::LobbySeat& seat : seats) {
      check(seat.slot == 0 || seat.slot == 1, "slots are 0 and 1");
      slots.insert(seat.slot);
      wt::fuzz::check_clean_text(seat.player.name, wt::MAX_PLAYER_NAME);
    }
    check(slots.size() == seats.size(), "slots are distinct");
    check(seats.empty() || seats.front().slot == 0, "the host slot is taken");
    wt::fuzz::check_room_settings(lobby_.settings());
    check(lobby_.seed() >= 1000 && lobby_.seed() <= 99999, "the seed is within its range");
  }

  wt::MatchLobby lobby_;
  wt::PlayerKey next_key_ = 1;
  std::array<Connection, 2> players_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ServerModel server;
  std::string_view rest = wt::fuzz::as_text(data, size);
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    const std::string_view line = rest.substr(0, end == std::string_view::npos ? rest.size() : end + 1);
    rest.remove_prefix(line.size());
    switch (line.front()) {
      case 'A': server.receive(server.player(0), line.substr(1)); break;
      case 'B': server.receive(server.player(1), line.substr(1)); break;
      case 'a': server.toggle(server.player(0)); break;
      case 'b': server.toggle(server.player(1)); break;
      case 'c': server.knock(); break;
      default: server.receive(server.player(0), line); break;
    }
  }
  return 0;
}
