// The lobby rules without sockets: settings validation and the piece sequence.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/tetris_shapes.h"
#include "net/lobby.h"

namespace wt {
namespace {

// Sends messages straight into a MatchLobby and checks both what it returns and the settings it
// then holds. Each table row gets a fresh lobby in which player 1 has joined, so no row sees
// another's changes. A second test shows that the same message from player 2, or any message tried
// from an id that never joined, yields no deliveries. The last test needs no lobby: it draws piece
// sequences by seed and compares them.
struct SettingsCase {
  const char* name;
  std::string members;  // JSON members of UPDATE_HOST_SETTINGS
  // The complete settings after the message, so a row also pins the members that must keep their
  // old value.
  RoomSettings expected;
};

RoomSettings with(std::string name, std::string mode, double target, double drop) {
  return {std::move(name), std::move(mode), target, drop};
}

TEST(MatchLobby, HostSettingsApplyOnlyValidValues) {
  // Longer than the 32 characters kept. Trimming has to come first: cutting the padded text to 32
  // would leave two spaces and 30 letters.
  const std::string forty = std::string(40, 'r');
  const std::vector<SettingsCase> cases = {
      {"target too low", R"("target_height": 0.5)", with("Raum", "RACE", 15, 10)},
      {"target too high", R"("target_height": 150)", with("Raum", "RACE", 15, 10)},
      {"target integer", R"("target_height": 12)", with("Raum", "RACE", 12, 10)},
      {"target as text", R"("target_height": "12")", with("Raum", "RACE", 12, 10)},
      {"target bounds", R"("target_height": 100, "drop_seconds": 1)", with("Raum", "RACE", 100, 1)},
      {"target not a number", R"("target_height": "abc")", with("Raum", "RACE", 15, 10)},
      {"drop too short and too long", R"("drop_seconds": 0.5)", with("Raum", "RACE", 15, 10)},
      {"drop too long", R"("drop_seconds": 61)", with("Raum", "RACE", 15, 10)},
      {"drop as text", R"("drop_seconds": "5")", with("Raum", "RACE", 15, 5)},
      {"bad mode, other members still apply", R"("mode": "CHAOS", "target_height": 20)", with("Raum", "RACE", 20, 10)},
      {"survival", R"("mode": "SURVIVAL")", with("Raum", "SURVIVAL", 15, 10)},
      {"long room name cut after trimming", R"("server_name": "  )" + forty + R"(  ")",
       with(std::string(32, 'r'), "RACE", 15, 10)},
      {"room name not text", R"("server_name": 5)", with("Raum", "RACE", 15, 10)},
      {"all four", R"("mode": "SURVIVAL", "target_height": 30.5, "drop_seconds": 15, "server_name": "Neu")",
       with("Neu", "SURVIVAL", 30.5, 15)},
  };
  for (const SettingsCase& c : cases) {
    MatchLobby lobby(with("Raum", "RACE", 15, 10), 7);
    lobby.join(1);
    // The text before the row's members ends in a comma, so a row needs at least one member to
    // stay valid JSON.
    const Deliveries out =
        lobby.handle(1, Message::parse(R"({"type": "UPDATE_HOST_SETTINGS", )" + c.members + "}"));
    EXPECT_EQ(lobby.settings(), c.expected) << c.name;
    // A refused value is still answered with one LOBBY_STATE. The assertion also guards out[0]
    // below.
    ASSERT_EQ(out.size(), 1u) << c.name;
    EXPECT_EQ(message_type(out[0].message), msg::LOBBY_STATE) << c.name;
  }
}

TEST(MatchLobby, GuestSettingsChangeNothingAndSendNothing) {
  MatchLobby lobby(with("Raum", "RACE", 15, 10), 7);
  lobby.join(1);
  lobby.join(2);
  EXPECT_TRUE(lobby.handle(2, Message::parse(R"({"type": "UPDATE_HOST_SETTINGS", "mode": "SURVIVAL"})")).empty());
  EXPECT_EQ(lobby.settings().mode, "RACE");
  // Nobody outside the lobby gets anything relayed or changed either.
  EXPECT_TRUE(lobby.handle(99, Message::parse(R"({"type": "STATE_UPDATE"})")).empty());
  EXPECT_TRUE(lobby.handle(99, Message::parse(R"({"type": "SET_NAME", "name": "X"})")).empty());
}

TEST(MatchLobby, PieceSequenceIsSeededAndUsesTheCatalogue) {
  const std::vector<char> first = draw_piece_sequence(4242);
  ASSERT_EQ(first.size(), static_cast<std::size_t>(START_PIECE_COUNT));
  // The same seed must give the same sequence, and the neighbouring seed another one.
  EXPECT_EQ(first, draw_piece_sequence(4242));
  EXPECT_NE(first, draw_piece_sequence(4243));
  for (char letter : SHAPE_NAMES) EXPECT_NE(std::count(first.begin(), first.end(), letter), 0) << letter;
}

}  // namespace
}  // namespace wt
