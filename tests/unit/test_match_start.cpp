/*
 * Checks how a START_GAME message and the lobby's current view combine into the record a match
 * starts from, and how LOBBY_STATE messages update that view in place. Settings from a message
 * count only with the right type and range; otherwise the view's value stands. The two helpers
 * differ in mode, target height and drop time, so each expected value shows which source it came
 * from. Most tests spoil a fresh message and check that the other values still come through.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "ui/match_start.h"

using namespace wt;

namespace {

Message start_game() {
  Message m = Message::object();
  m["type"] = "START_GAME";
  m["pieces"] = Message::array({"I", "O", "T"});
  m["server_name"] = "Ignored";
  m["mode"] = "SURVIVAL";
  m["target_height"] = 20.0;
  m["drop_seconds"] = 5.0;
  m["p1_name"] = "Hosti";
  m["p2_name"] = "Gasti";
  return m;
}

// The settings are server name, mode, target height and drop seconds, in that order.
LobbyView lobby() {
  LobbyView view;
  view.settings = {"Burg", "RACE", 12.0, 15.0};
  return view;
}

}  // namespace

TEST(MatchStartRecord, BuiltFromStartMessage) {
  // Slot 0 reads its opponent from p2_name and slot 1 from p1_name, as the guest's call at the end
  // of this test shows.
  const MatchStart host = match_start_from(start_game(), lobby(), true, 0, "Hosti", "123456");
  EXPECT_EQ(host.opponent_name, "Gasti");
  EXPECT_EQ(host.player_name, "Hosti");
  EXPECT_EQ(host.piece_sequence, "IOT");
  EXPECT_EQ(host.mode, BattleMode::Survival);
  EXPECT_EQ(host.target_height, 20.0);
  EXPECT_EQ(host.drop_seconds, 5.0);
  EXPECT_TRUE(host.is_host);
  EXPECT_EQ(host.room_code, "123456");
  EXPECT_EQ(host.server_name, "Burg");  // the lobby's, not the start message's
  EXPECT_EQ(match_start_from(start_game(), lobby(), false, 1, "Gasti", "123456").opponent_name, "Hosti");
}

// The opponent is the other slot's name, even when the host flag and the slot
// disagree (a peer took slot 0 before the host's own client was seated): the
// flag only decides who records the match.
TEST(MatchStartRecord, OpponentFollowsTheSlotNotTheHostFlag) {
  Message m = start_game();
  m["p1_name"] = "Eindringling";
  m["p2_name"] = "Hosti";
  // Choosing by the host flag would read p2_name here and name the player as their own opponent.
  const MatchStart s = match_start_from(m, lobby(), true, 1, "Hosti", "123456");
  EXPECT_EQ(s.opponent_name, "Eindringling");
  EXPECT_TRUE(s.is_host);
}

TEST(MatchStartRecord, MissingKeysFallBack) {
  // Each pass removes one key from a fresh message, so the other four must keep the message's
  // values: one missing key must not push the rest back to their fallbacks. Mode, target and drop
  // fall back to the lobby, the name to "Gegner" and the pieces to an empty sequence.
  for (const char* key : {"p2_name", "pieces", "mode", "target_height", "drop_seconds"}) {
    SCOPED_TRACE(key);
    Message m = start_game();
    m.erase(key);
    const MatchStart s = match_start_from(m, lobby(), true, 0, "Hosti", "WZ-LOCAL");
    EXPECT_EQ(s.opponent_name, std::string(key) == "p2_name" ? "Gegner" : "Gasti");
    EXPECT_EQ(s.piece_sequence, std::string(key) == "pieces" ? "" : "IOT");
    EXPECT_EQ(s.mode, std::string(key) == "mode" ? BattleMode::Race : BattleMode::Survival);
    EXPECT_EQ(s.target_height, std::string(key) == "target_height" ? 12.0 : 20.0);
    EXPECT_EQ(s.drop_seconds, std::string(key) == "drop_seconds" ? 15.0 : 5.0);
  }
  // An empty name counts like a missing one.
  Message empty_name = start_game();
  empty_name["p1_name"] = "";
  EXPECT_EQ(match_start_from(empty_name, lobby(), false, 1, "Gasti", "1").opponent_name, "Gegner");
}

// What a guest takes from a host it cannot trust.
TEST(MatchStartRecord, HostilesValuesKeepTheCurrentSettings) {
  struct Case {
    const char* name;
    const char* key;
    Message value;
    BattleMode mode;
    double target;
    double drop;
  };
  // NaN compares false with every bound, so a check that only rejects values below 1 or above 100
  // would let it through. The message is never turned into text here, which would make NaN and
  // infinity null; they arrive as real numbers.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // Each row spoils one key. The spoiled setting shows the lobby's value (Race, 12 or 15) and the
  // others the message's (Survival, 20 and 5). The row with target 100 is the exception: it pins
  // the upper bound as inclusive.
  const Case cases[] = {
      {"unknown mode keeps the lobby's", "mode", "CHAOS", BattleMode::Race, 20.0, 5.0},
      {"mode of the wrong type", "mode", 7, BattleMode::Race, 20.0, 5.0},
      {"target below 1", "target_height", 0.5, BattleMode::Survival, 12.0, 5.0},
      {"target above 100", "target_height", 150, BattleMode::Survival, 12.0, 5.0},
      {"target NaN", "target_height", nan, BattleMode::Survival, 12.0, 5.0},
      {"target infinite", "target_height", inf, BattleMode::Survival, 12.0, 5.0},
      {"target 100 is allowed", "target_height", 100, BattleMode::Survival, 100.0, 5.0},
      {"drop 0", "drop_seconds", 0.0, BattleMode::Survival, 20.0, 15.0},
      {"drop above 60", "drop_seconds", 61.0, BattleMode::Survival, 20.0, 15.0},
      {"drop a list", "drop_seconds", Message::array({5}), BattleMode::Survival, 20.0, 15.0},
  };
  for (const Case& c : cases) {
    Message m = start_game();
    m[c.key] = c.value;
    const MatchStart s = match_start_from(m, lobby(), false, 1, "Gasti", "1");
    EXPECT_EQ(s.mode, c.mode) << c.name;
    EXPECT_EQ(s.target_height, c.target) << c.name;
    EXPECT_EQ(s.drop_seconds, c.drop) << c.name;
  }
}

TEST(MatchStartRecord, UnknownPiecesKeepTheirPlace) {
  Message m = start_game();
  // Every entry that is not a known single letter becomes one "?": "X", 5, "OO", null and "" each
  // fill a place, so seven entries give seven characters and Z stays sixth. Dropping them would
  // shift all later pieces.
  m["pieces"] = Message::array({"I", "X", 5, "OO", nullptr, "Z", ""});
  EXPECT_EQ(match_start_from(m, lobby(), false, 1, "Gasti", "1").piece_sequence, "I????Z?");
  // A plain string is not a list, so it gives an empty sequence although its letters are valid
  // pieces.
  m["pieces"] = "IOT";
  EXPECT_EQ(match_start_from(m, lobby(), false, 1, "Gasti", "1").piece_sequence, "");
  m["pieces"] = Message::array();
  // However long the host's list is, the sequence stops at MAX_START_PIECES.
  for (int i = 0; i < 5000; ++i) m["pieces"].push_back("T");
  EXPECT_EQ(match_start_from(m, lobby(), false, 1, "Gasti", "1").piece_sequence.size(), MAX_START_PIECES);
}

TEST(LobbyState, TakesValidMembersOnly) {
  LobbyView view = lobby();
  Message m = Message::object();
  m["type"] = "LOBBY_STATE";
  m["players"] = Message::array({"Hosti", "Gasti"});
  m["ready"] = Message::array({true});
  m["mode"] = "SURVIVAL";
  m["target_height"] = 30;
  m["drop_seconds"] = 5.0;
  apply_lobby_state(m, view);
  EXPECT_EQ(view.players, (std::vector<std::string>{"Hosti", "Gasti"}));
  EXPECT_EQ(view.ready, (std::vector<bool>{true, false}));  // a short list: the rest are unready
  // The message carries no server_name, so "Burg" stays from the lobby.
  EXPECT_EQ(view.settings, (RoomSettings{"Burg", "SURVIVAL", 30.0, 5.0}));

  // This message is applied on top of the first one's result, so the rejected mode, target and
  // drop must leave SURVIVAL, 30 and 5, not the lobby's original values. The ready list is
  // different: it is present, so it is rebuilt for both players, and Hosti's earlier true is lost.
  // The number 1 does not count as true.
  Message bad = Message::object();
  bad["type"] = "LOBBY_STATE";
  bad["ready"] = Message::array({"yes", 1});
  bad["mode"] = "RACE!";
  bad["target_height"] = -3;
  bad["drop_seconds"] = "lots";
  bad["server_name"] = "Neue Burg";
  apply_lobby_state(bad, view);
  EXPECT_EQ(view.players.size(), 2u);                        // missing: unchanged
  EXPECT_EQ(view.ready, (std::vector<bool>{false, false}));  // not booleans: unready
  EXPECT_EQ(view.settings, (RoomSettings{"Neue Burg", "SURVIVAL", 30.0, 5.0}));
}

// A game server's LOBBY_STATE names each seat's rating; a guest's is null, a
// broken entry counts as a guest's, and a room without them shows none.
TEST(LobbyState, SeatRatingsFromAGameServer) {
  LobbyView view = lobby();
  Message m = with_seat_ratings(make_lobby_state({}, {{"Anna", true}, {"Gast", false}}),
                                {RatingRow{"Anna", 1712.6, 60, 14, false}, std::nullopt});
  apply_lobby_state(m, view);
  ASSERT_EQ(view.ratings.size(), 2u);
  ASSERT_TRUE(view.ratings[0]);
  // The rating is rounded to a whole number: 1712.6 becomes 1713.
  EXPECT_EQ(view.ratings[0]->rating, 1713);
  EXPECT_FALSE(view.ratings[0]->provisional);
  EXPECT_FALSE(view.ratings[1]);

  // Two players are seated, so the third entry is dropped. A rating that is text leaves its seat
  // empty, while the number 1e12 is kept but limited to 10000.
  m["ratings"] = Message::array({Message{{"rating", "viel"}}, Message{{"rating", 1e12}}, 5});
  apply_lobby_state(m, view);
  ASSERT_EQ(view.ratings.size(), 2u);
  EXPECT_FALSE(view.ratings[0]);
  EXPECT_EQ(view.ratings[1]->rating, 10000);
  EXPECT_TRUE(view.ratings[1]->provisional);  // unsaid: provisional

  // Without ratings in the message the old ones are cleared, not kept: one player gives one empty
  // entry, so the list still matches the seats.
  apply_lobby_state(make_lobby_state({}, {{"Hosti", false}}), view);  // a room a game hosts
  ASSERT_EQ(view.ratings.size(), 1u);
  EXPECT_FALSE(view.ratings[0]);
}
