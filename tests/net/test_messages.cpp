// Checked readers for untrusted peer messages, and the snapshot writer.
#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "game/battle_wire.h"
#include "net/messages.h"
#include "net/snapshot.h"
#include "support/net_scenes.h"

namespace wt {
namespace {

// Checks the writers and readers of peer messages against each other and against hand-written
// JSON. Snapshots are written by two routes that must agree byte for byte, then sent through text
// and read back with rounded values. The reader tests feed malformed members and look at what is
// dropped, replaced by a default or clamped. The lobby readers and the round result get the same
// treatment. Most input passes through parsed(), which throws on invalid JSON, so the bad data
// here is well-formed text with wrong content.
Message parsed(const std::string& text) { return Message::parse(text); }

TEST(StateUpdate, DirectWriterPutsOutTheMessageWritersBytes) {
  std::vector<TowerSnapshot> snapshots;
  snapshots.push_back(test::sample_tower_snapshot("Anna"));
  // A snapshot with nothing but default values must also come out the same by both routes.
  snapshots.push_back(TowerSnapshot{});
  // The name mixes two-byte and four-byte characters, a quote, a backslash, control bytes and the
  // invalid UTF-8 bytes ff fe, so both routes must escape and repair text alike. The assignments
  // below need at least three cubes.
  TowerSnapshot odd = test::sample_tower_snapshot("J\xc3\xb6rg \"\\\n\x01 \xf0\x9f\x8e\xb2 \xff\xfe", 6);
  odd.lost = true;
  odd.won = true;
  odd.height = -0.004;  // rounds to -0.0
  odd.hold_timer = 1e-7;
  odd.blocks_count = -3;
  // Values such as 2.675 and 1.005 have no exact binary form and lie next to a rounding boundary,
  // where two ways of rounding could easily differ in the last digit.
  odd.cubes[0] = {1e20, -1e-5, 0.0005, 'Z', 7, 0.125, 2.675, {}};
  odd.cubes[1] = {12345678901234567.0, 0.05, -3.14159, '\xc3', -1, 1.005, 0.995, {}};
  // JSON has no NaN or infinity, so both routes must put the same text in their place.
  odd.cubes[2] = {std::nan(""), std::numeric_limits<double>::infinity(), -0.0, 'T', 0, 1.0, 1.0, {}};
  snapshots.push_back(odd);
  for (const TowerSnapshot& snapshot : snapshots) {
    EXPECT_EQ(encode_state_update(snapshot), encode_line(make_state_update(snapshot))) << snapshot.name;
  }
}

TEST(StateUpdate, WriterRoundsAndReaderReadsBack) {
  TowerSnapshot sent;
  sent.name = "Anna";
  sent.height = 7.456;
  sent.blocks_count = 2;
  sent.hold_timer = 1.234;
  sent.has_cubes = true;
  // Places depend on the field: coordinates keep one (700.06 becomes 700.1), the angle three
  // (0.12345 becomes 0.123) and the squish factors two (0.876 becomes 0.88).
  sent.cubes = {{-12.34, 700.06, 0.12345, 'T', 3, 1.234, 0.876, {}}, {0.0, 690.0, -0.5, 'O', 0, 1.0, 1.0, {}}};
  const Message message = make_state_update(sent);

  // Comparing the keys as a list pins their order as well as their names; a sorted object would
  // put "blocks_count" first and fail.
  std::vector<std::string> keys;
  for (const auto& [key, value] : message.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"type", "name", "height", "blocks_count", "lost", "won", "hold_timer",
                                            "cubes"}));
  EXPECT_EQ(to_wire_json(message["cubes"][0]), R"([-12.3, 700.1, 0.123, "T", 3, 1.23, 0.88])");

  // Going through text makes the reader work on parsed numbers, so the checks below expect the
  // rounded values: 7.46, not 7.456.
  const auto read = read_state_update(Message::parse(to_wire_json(message)));
  ASSERT_TRUE(read);
  EXPECT_EQ(read->name, "Anna");
  EXPECT_DOUBLE_EQ(read->height, 7.46);
  EXPECT_DOUBLE_EQ(read->hold_timer, 1.23);
  EXPECT_EQ(read->blocks_count, 2);
  ASSERT_EQ(read->cubes.size(), 2u);
  EXPECT_EQ(read->cubes[0].letter, 'T');
  EXPECT_EQ(read->cubes[0].rotation, 3);
  EXPECT_DOUBLE_EQ(read->cubes[0].squish_y, 0.88);
  EXPECT_DOUBLE_EQ(read->cubes[1].y, 690.0);
}

struct SnapshotCase {
  const char* name;
  std::string json;
  // How many entries survive the reader; bad ones are left out without costing their neighbours.
  std::size_t pieces;
};

TEST(StateUpdate, ReaderSkipsOrNeutralisesBadPeerData) {
  const std::vector<SnapshotCase> cases = {
      {"short entry", R"([[1, 2, 0.5, "T"]])", 1},
      {"too short entry", R"([[1, 2]])", 0},
      {"unknown letter", R"([[1, 2, 0, "X"], [1, 2, 0, "i"], [1, 2, 0, "IO"]])", 0},
      {"letter not text", R"([[1, 2, 0, 7]])", 0},
      {"number as text is a number", R"([["1.5", 2, 0, "I"]])", 1},
      {"non-finite", R"([["nan", 2, 0, "I"], [1, "inf", 0, "I"], [1, 2, "1e999", "I"]])", 0},
      {"absurd coordinate", R"([[1e7, 2, 0, "I"]])", 0},
      {"fractional rotation", R"([[1, 2, 0, "I", 1.5]])", 0},
      {"rotation not a number", R"([[1, 2, 0, "I", "left"]])", 0},
      {"entry not a list or record", R"(["I", 5, null, true])", 0},
      {"good entries survive bad neighbours", R"([[1, 2, 0, "X"], [1, 2, 0, "L", 1], "junk"])", 1},
  };
  for (const SnapshotCase& c : cases) {
    const auto read = read_state_update(parsed(R"({"type": "STATE_UPDATE", "cubes": )" + c.json + "}"));
    ASSERT_TRUE(read) << c.name;
    // A list whose entries were all dropped still counts as a list that was sent, unlike a missing
    // or mistyped one.
    EXPECT_TRUE(read->has_cubes) << c.name;
    EXPECT_EQ(read->cubes.size(), c.pieces) << c.name;
  }
}

TEST(StateUpdate, ReaderDefaultsClampsAndBounds) {
  // Two rules meet here: a member of the wrong kind falls back to its default, while a number out
  // of range is clamped. So a height of "nan" gives 0, but a hold timer of 1e9 gives
  // MAX_HOLD_SECONDS.
  const auto read = read_state_update(parsed(
      R"({"type": "STATE_UPDATE", "name": 42, "height": "nan", "blocks_count": 1.5, "lost": "yes", "won": 1,
          "hold_timer": 1e9, "cubes": [[1, 2, 0, "T", 5, 100, -3], [1, 2, 0, "J", -1]]})"));
  ASSERT_TRUE(read);
  EXPECT_EQ(read->name, "");
  EXPECT_EQ(read->height, 0.0);
  EXPECT_EQ(read->blocks_count, 0);
  EXPECT_FALSE(read->lost);
  EXPECT_FALSE(read->won);
  EXPECT_EQ(read->hold_timer, MAX_HOLD_SECONDS);
  ASSERT_EQ(read->cubes.size(), 2u);
  // Rotations wrap modulo four: 5 becomes 1, and -1 becomes 3 further down. A plain C++ remainder
  // would leave -1 negative.
  EXPECT_EQ(read->cubes[0].rotation, 1);
  EXPECT_EQ(read->cubes[0].squish_x, MAX_SQUISH);
  EXPECT_EQ(read->cubes[0].squish_y, MIN_SQUISH);
  EXPECT_EQ(read->cubes[1].rotation, 3);
  EXPECT_EQ(read->cubes[1].squish_x, 1.0);

  Message many = parsed(R"({"type": "STATE_UPDATE"})");
  many["cubes"] = Message::array();
  // Every entry is valid, so it is the count alone that cuts the list; the message itself is still
  // accepted.
  for (int i = 0; i < 600; ++i) many["cubes"].push_back(Message::array({0, 0, 0, "O"}));
  EXPECT_EQ(read_state_update(many)->cubes.size(), MAX_SNAPSHOT_PIECES);

  // An object in place of the list is treated as no cubes at all, but the rest of the snapshot is
  // still read.
  const auto without = read_state_update(parsed(R"({"type": "STATE_UPDATE", "cubes": {"a": 1}})"));
  EXPECT_FALSE(without->has_cubes);
  EXPECT_FALSE(read_state_update(parsed(R"({"type": "ROUND_OVER"})")));
  EXPECT_FALSE(read_state_update(parsed(R"([1])")));
}

TEST(StateUpdate, KeyedEntriesFollowTheirFallbacks) {
  // The second entry shows the precedence: shape_name wins over shape, and a null rot gives way to
  // rotation_idx. The third has only centres and reads as an 'I'. The fourth has a centre that is
  // not a number and the fifth an unknown letter, so three of five remain.
  const auto read = read_state_update(parsed(R"({"type": "STATE_UPDATE", "cubes": [
      {"x": 3, "y": 4, "shape": "Z", "rotation_idx": 2, "sx": 1.1},
      {"shape_name": "S", "shape": "Z", "rot": null, "rotation_idx": 1, "squish_y": 0.9},
      {"cube_centers": [[0, 0], [36, 0]]},
      {"cube_centers": [[0, "x"]]},
      {"shape_name": "Q"}]})"));
  ASSERT_TRUE(read);
  ASSERT_EQ(read->cubes.size(), 3u);
  EXPECT_EQ(read->cubes[0].letter, 'Z');
  EXPECT_EQ(read->cubes[0].rotation, 2);
  EXPECT_DOUBLE_EQ(read->cubes[0].squish_x, 1.1);
  EXPECT_EQ(read->cubes[1].letter, 'S');
  EXPECT_EQ(read->cubes[1].rotation, 1);
  EXPECT_DOUBLE_EQ(read->cubes[1].squish_y, 0.9);
  EXPECT_EQ(read->cubes[2].letter, 'I');
  EXPECT_EQ(read->cubes[2].cube_centers.size(), 2u);
  // The scene gets the sender's own centres to draw the piece from.
  const OpponentSnapshot scene = to_scene_snapshot(*read);
  ASSERT_TRUE(scene.cubes);
  EXPECT_EQ((*scene.cubes)[2].cube_centers.size(), 2u);
  EXPECT_DOUBLE_EQ((*scene.cubes)[2].cube_centers[1].x, 36.0);
  EXPECT_TRUE((*scene.cubes)[0].cube_centers.empty());
}

TEST(LobbyReaders, StartGameAndLobbyStateFromAnUntrustedServer) {
  // Bad pieces are skipped and the rest keep their order. An unknown mode becomes RACE, whereas a
  // target out of range is left empty.
  const StartGameView start = read_start_game(parsed(R"({"type": "START_GAME",
      "pieces": ["I", "x", "O", 5, "TT", "Z"], "mode": "CHAOS", "target_height": 500, "drop_seconds": "5",
      "p1_name": "  Anna\n", "p2_name": 7})"));
  EXPECT_EQ(start.pieces, (std::vector<char>{'I', 'O', 'Z'}));
  EXPECT_EQ(start.mode, "RACE");
  EXPECT_FALSE(start.target_height);
  EXPECT_EQ(start.drop_seconds, 5.0);
  EXPECT_EQ(start.p1_name, "Anna");
  EXPECT_EQ(start.p2_name, "");

  // Members that are absent or out of range stay empty, so a caller can tell them from a sent
  // value. The third player is cut off, and "yes" does not count as ready.
  const LobbyStateView lobby = read_lobby_state(parsed(R"({"type": "LOBBY_STATE",
      "players": ["A", "B", "C"], "ready": [true, "yes"], "mode": "SURVIVAL", "drop_seconds": 0.5})"));
  EXPECT_FALSE(lobby.server_name);
  EXPECT_EQ(*lobby.players, (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(*lobby.ready, (std::vector<bool>{true, false}));
  EXPECT_EQ(lobby.mode, "SURVIVAL");
  EXPECT_FALSE(lobby.target_height);
  EXPECT_FALSE(lobby.drop_seconds);
}

TEST(LobbyReaders, RoundOverDecidesByWinnerThenLoser) {
  // Each result is seen from Anna's side. A loser with another name means she won; with neither
  // name, or a winner that is not text, she did not.
  const std::vector<std::pair<std::string, bool>> cases = {
      {R"({"type": "ROUND_OVER", "winner": "Anna"})", true},
      {R"({"type": "ROUND_OVER", "winner": "Ben"})", false},
      {R"({"type": "ROUND_OVER", "loser": "Ben"})", true},
      {R"({"type": "ROUND_OVER", "loser": "Anna"})", false},
      {R"({"type": "ROUND_OVER"})", false},
      {R"({"type": "ROUND_OVER", "winner": 1})", false},
  };
  for (const auto& [json, won] : cases) EXPECT_EQ(round_over_means_won(parsed(json), "Anna"), won) << json;
}

}  // namespace
}  // namespace wt
