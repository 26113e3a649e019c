// The game's handling of what a match server sends: a real NetworkClient,
// connected once per process over loopback to a socket this program holds,
// receives each input on its receive thread; then the messages go through what
// the waiting room and the battle do with them (lobby view, match start,
// battle messages, the opponent's snapshot for the rules and the scene).
//
// Input: the bytes the server side writes. A line feed and a numbered sync
// line follow each input, so everything the input caused has been handled
// before the next input starts.
// Properties: the client keeps reading; the mirrored settings are usable
// numbers; the waiting room's view and the match start stay within the
// game's limits; the opponent's snapshot is within its bounds.
#include <chrono>
#include <cmath>
#include <memory>
#include <nlohmann/json.hpp>
#include <vector>

#include "core/tetris_shapes.h"
#include "fuzz/net_checks.h"
#include "game/battle_wire.h"
#include "net/client.h"
#include "ui/match_start.h"

namespace {

using namespace std::chrono_literals;
using wt::fuzz::check;

constexpr std::string_view SYNC_TYPE = "FUZZ_SYNC";
// Generous on a loaded machine; a client that takes longer has stopped reading.
constexpr auto SYNC_TIMEOUT = 10s;

class LoopbackServer {
 public:
  LoopbackServer() : listener_(wt::Socket::tcp()) {
    check(listener_.bind("127.0.0.1", 0) && listener_.listen(1), "a loopback listener");
  }

  // The client of the last exchange (it may have ended since).
  wt::NetworkClient& client() { return *client_; }

  // Writes the input and a sync line; returns what the client received before it.
  std::vector<wt::Message> exchange(std::string_view input) {
    wt::NetworkClient& c = connected_client();
    wt::Message sync = wt::Message::object();
    sync["type"] = SYNC_TYPE;
    sync["n"] = ++sync_count_;
    std::string bytes(input);
    bytes += '\n';
    bytes += wt::encode_line(sync);
    check(peer_.send_all(bytes, SYNC_TIMEOUT), "the client takes the bytes");

    std::vector<wt::Message> received;
    const auto deadline = std::chrono::steady_clock::now() + SYNC_TIMEOUT;
    while (c.connected()) {
      check(std::chrono::steady_clock::now() < deadline, "the client handles its input in time");
      c.wait_for_messages(100ms);
      for (wt::Message& m : c.get_messages()) {
        if (m == sync) return received;
        received.push_back(std::move(m));
      }
    }
    return received;  // ended: the next input connects a new client
  }

 private:
  // The connected client, connecting a new one after the last one ended.
  wt::NetworkClient& connected_client() {
    if (!client_ || !client_->connected()) {
      peer_ = wt::Socket{};
      client_ = std::make_unique<wt::NetworkClient>();
      check(client_->connect("127.0.0.1", listener_.local_port(), "Fuzz"), "the client connects");
      peer_ = listener_.accept();
      check(peer_.valid(), "the loopback connection is accepted");
    }
    return *client_;
  }

  wt::Socket listener_;
  wt::Socket peer_;
  std::unique_ptr<wt::NetworkClient> client_;
  long long sync_count_ = 0;
};

// What the waiting room does with its messages (ui/waiting_room.cpp).
void waiting_room(const std::vector<wt::Message>& messages) {
  wt::LobbyView lobby;
  for (const wt::Message& m : messages) {
    const std::string type = wt::message_type(m);
    if (type == wt::msg::LOBBY_STATE) {
      wt::apply_lobby_state(m, lobby);
      wt::fuzz::check_room_settings(lobby.settings);
      check(lobby.players.size() <= 2 && lobby.ready.size() == lobby.players.size(), "two players at most");
      for (const std::string& name : lobby.players) wt::fuzz::check_clean_text(name, wt::MAX_PLAYER_NAME);
    } else if (type == wt::msg::START_GAME) {
      for (bool is_host : {false, true}) {
        const wt::MatchStart start = wt::match_start_from(m, lobby, is_host, is_host ? 0 : 1, "Fuzz", "123456");
        check(start.piece_sequence.size() <= wt::MAX_START_PIECES, "the piece sequence is within its length");
        for (char letter : start.piece_sequence) {
          check(wt::is_shape_name(letter) || letter == wt::UNKNOWN_PIECE, "pieces are letters or unknown");
        }
        check(!start.opponent_name.empty(), "the opponent has a name");
        wt::fuzz::check_room_settings({start.server_name, std::string(wt::battle_mode_name(start.mode)),
                                       start.target_height, start.drop_seconds});
      }
    }
  }
}

// What the battle does with the inbox and the opponent's snapshot.
void battle(wt::NetworkClient& client, const std::vector<wt::Message>& messages) {
  (void)wt::battle_messages(messages);
  if (const std::optional<wt::TowerSnapshot> snapshot = client.opponent_snapshot()) {
    wt::fuzz::check_snapshot(*snapshot);
    const wt::StateUpdate update = wt::to_state_update(*snapshot);
    const wt::OpponentSnapshot scene = wt::to_scene_snapshot(*snapshot);
    check(update.cubes.size() == snapshot->cubes.size(), "the rules see every piece");
    check(scene.cubes.has_value() == snapshot->has_cubes, "the scene keeps or clears as told");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static LoopbackServer server;
  const std::vector<wt::Message> messages = server.exchange(wt::fuzz::as_text(data, size));
  wt::NetworkClient& client = server.client();
  const wt::ClientMirror mirror = client.mirror();
  check(mirror.player_id == 0 || mirror.player_id == 1, "the slot is 0 or 1");
  wt::fuzz::check_clean_text(mirror.server_name, wt::MAX_ROOM_NAME);
  check(std::isfinite(mirror.target_height) && std::isfinite(mirror.drop_seconds), "mirrored numbers are finite");
  waiting_room(messages);
  battle(client, messages);
  return 0;
}
