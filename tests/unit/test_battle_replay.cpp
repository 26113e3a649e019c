// Battle replays: one side of a battle against the computer recorded as the
// battle screen records it (the opponent's state updates and end messages
// relayed as the match server would), played back through the real rules and
// physics; the opponent's snapshots as the file keeps them.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "core/battle_replay.h"
#include "core/computer_player.h"
#include "core/piece_queue.h"
#include "core/replay_store.h"
#include "support/temp_dir.h"

using namespace wt;

namespace {

// The generator starts from the same seed on each call, so both sides' settings hold the same 400
// letters.
std::string shared_sequence() {
  PieceGenerator g = uniform_piece_generator(11);
  std::string s;
  for (int i = 0; i < 400; ++i) s.push_back(g());
  return s;
}

BattleSettings settings_for(std::string player, std::string opponent, BattleMode mode, double target) {
  BattleSettings s;
  s.player_name = std::move(player);
  s.opponent_name = std::move(opponent);
  s.piece_sequence = shared_sequence();
  s.mode = mode;
  s.target_height = target;
  s.drop_seconds = 4.0;
  s.record_match = false;
  return s;
}

// Both sides on their own worlds, frame by frame; what one side sends reaches
// the other at its next frame.
struct RecordedBattle {
  // The two sides get mirrored names but the same mode and target. The recorder starts from the
  // finished rules' settings, before any frame is played.
  explicit RecordedBattle(BattleMode mode, double target = 3.0)
      : rules(settings_for("Anna", "Computer (Leicht)", mode, target)),
        computer_rules(settings_for("Computer (Leicht)", "Anna", mode, target)) {
    recorder.start(rules.settings, "2027-01-04 17:00");
  }

  TowerPhysicsEngine engine;
  EngineTower tower{engine};
  BattleRules rules;
  BattleReplayRecorder recorder;
  // One checksum per recorded frame, taken after the rules have ended it; expect_plays_back
  // compares them one by one.
  std::vector<std::uint64_t> checksums;

  TowerPhysicsEngine computer_engine;
  EngineTower computer_tower{computer_engine};
  BattleRules computer_rules;
  ComputerPilot pilot{ComputerStrength::Easy, 5, /*threaded=*/false};

  // The two kinds of traffic are kept differently: a state stays until a newer one replaces it and
  // is handed over again each frame, while an inbox is emptied when its side reads it.
  std::optional<StateUpdate> to_player, to_computer;
  std::vector<BattleMessage> player_inbox, computer_inbox;

  // Plays the player's side, then the computer's. The recorder gets the same state and messages as
  // the rules, and gets them first; `input` runs between the rules' begin and end. Because the
  // computer plays second, it sees the player's output within this call, while its own output
  // waits for the next one.
  void frame(const std::function<void()>& input = {}) {
    // Taking the inbox out whole delivers each message once, including those a test put there by
    // hand before the call.
    const std::vector<BattleMessage> inbox = std::exchange(player_inbox, {});
    recorder.begin_frame({}, to_player, inbox);
    engine.step(FRAME_DT);
    rules.begin_frame(tower, {}, to_player, inbox);
    if (input) input();
    relay(rules.end_frame(tower), to_computer, computer_inbox);
    recorder.end_frame(engine, rules);
    checksums.push_back(battle_world_checksum(engine, rules));

    const std::vector<BattleMessage> computer_in = std::exchange(computer_inbox, {});
    computer_engine.step(FRAME_DT);
    computer_rules.begin_frame(computer_tower, {}, to_computer, computer_in);
    pilot.play_frame(computer_rules, computer_engine);
    relay(computer_rules.end_frame(computer_tower), to_player, player_inbox);
  }
  static void relay(const BattleFrame& f, std::optional<StateUpdate>& state, std::vector<BattleMessage>& inbox) {
    if (f.round_over) inbox.emplace_back(*f.round_over);
    if (f.state_update) state = f.state_update;
  }
  void idle(int frames) {
    for (int i = 0; i < frames; ++i) frame();
  }
  // Takes two frames, the aim and turns in the first and the drop in the second. Each input goes
  // to the recorder as well as to the rules; one given to the rules alone would be missing on
  // playback and change the checksums.
  void aim_and_drop(double x, int turns) {
    frame([&] {
      recorder.aim(x);
      rules.aim(x);
      recorder.rotate(turns);
      rules.rotate(turns);
    });
    frame([&] {
      recorder.drop();
      rules.request_drop(tower);
    });
  }
};

// Lays pieces near the middle until the battle is decided (or a minute is up),
// then a second of the banner.
ReplayFile record_battle(RecordedBattle& b) {
  // Offsets run -12, 0, 12 and turns 0, 1. Each pass takes 2 + 90 frames, so 40 passes end after
  // 3680 frames even if nobody has won; callers therefore check `done` themselves.
  for (int i = 0; i < 40 && !b.rules.done; ++i) {
    b.aim_and_drop((i % 3 - 1) * 12.0, i % 2);
    b.idle(90);
  }
  b.idle(60);
  std::optional<ReplayFile> file = b.recorder.finish(b.rules);
  return file ? *file : ReplayFile{};
}

// Sends the recording through the file format and back, so the tests play what a file would hold.
// A failed read is reported here and gives an empty replay.
ReplayFile reread(const ReplayFile& file) {
  ReplayReadResult read = decode_replay(encode_replay(file));
  EXPECT_TRUE(read.file) << read.message;
  return read.file ? *read.file : ReplayFile{};
}

// Replays the file in a fresh world and compares it with the live battle after every frame. The
// ASSERT leaves at the first difference, which names the frame where the two parted, counted from
// 1.
void expect_plays_back(const ReplayFile& file, const RecordedBattle& b) {
  BattleReplayPlayer player(file);
  for (std::size_t i = 0; i < b.checksums.size(); ++i) {
    player.step();
    ASSERT_EQ(battle_world_checksum(player.engine(), player.rules()), b.checksums[i]) << "frame " << i + 1;
  }
  // The player has taken exactly as many steps as frames were recorded, so it must have reached
  // the end by now.
  EXPECT_EQ(player.status(), ReplayStatus::Ended) << player.message();
  EXPECT_EQ(player.rules().max_height, b.rules.max_height);
  EXPECT_EQ(player.rules().multi_lives, b.rules.multi_lives);
  EXPECT_EQ(player.rules().won, b.rules.won);
  EXPECT_EQ(player.rules().score, b.rules.score);
  // The file ends with the state given to the last recorded frame; a different one relayed after
  // that frame would make this comparison fail.
  EXPECT_EQ(player.opponent(), b.to_player) << "the opponent's tower as it was last shown";
  player.restart();
  EXPECT_EQ(player.frame(), 0u);
  EXPECT_EQ(player.engine().placed_blocks().size(), 0u);
}

}  // namespace

TEST(BattleReplay, BattleAgainstTheComputerPlaysBackExactly) {
  for (BattleMode mode : {BattleMode::Race, BattleMode::Survival}) {
    SCOPED_TRACE(std::string(battle_mode_name(mode)));
    RecordedBattle battle(mode);
    const ReplayFile file = reread(record_battle(battle));
    // An undecided battle would leave the end of the round untested, so the test stops here
    // instead of comparing less than it claims.
    ASSERT_TRUE(battle.rules.done) << "the battle is decided";
    ASSERT_TRUE(battle.to_player) << "the computer's snapshots reached the player";
    EXPECT_TRUE(file.header.battle());
    EXPECT_EQ(file.header.opponent, "Computer (Leicht)");
    EXPECT_EQ(file.header.mode, mode);
    EXPECT_EQ(file.header.target_height, 3.0);
    EXPECT_EQ(file.header.drop_seconds, 4.0);
    EXPECT_EQ(file.header.frames, battle.checksums.size());
    EXPECT_EQ(file.header.result, battle_result(battle.rules));
    expect_plays_back(file, battle);
  }
}

TEST(BattleReplay, MessagesAndLeavingArePartOfTheRecording) {
  // With a target of 50 blocks the single piece dropped below cannot decide the race, so the
  // result comes from the message put in by hand.
  RecordedBattle battle(BattleMode::Race, 50.0);
  battle.aim_and_drop(0.0, 0);
  battle.idle(30);
  battle.player_inbox.emplace_back(RoundOver{std::nullopt, "Computer (Leicht)"});  // the computer lost
  battle.idle(30);
  ASSERT_TRUE(battle.rules.won);
  // The connection cuts, then the player leaves.
  battle.player_inbox.emplace_back(ConnectionLost{});
  battle.idle(3);
  // The last frame is written out because leave() takes the place of the rules' end_frame and the
  // computer's side no longer plays. Its checksum must be added by hand too, making 2 + 30 + 30 +
  // 3 + 1 = 66 frames.
  battle.recorder.begin_frame({}, battle.to_player, {});
  battle.engine.step(FRAME_DT);
  battle.rules.begin_frame(battle.tower, {}, battle.to_player, {});
  battle.recorder.leave();
  (void)battle.rules.leave();
  battle.recorder.end_frame(battle.engine, battle.rules);
  battle.checksums.push_back(battle_world_checksum(battle.engine, battle.rules));
  std::optional<ReplayFile> file = battle.recorder.finish(battle.rules);
  ASSERT_TRUE(file);
  expect_plays_back(reread(*file), battle);

  // Nothing may follow the frame the player left in.
  ReplayFile longer = *file;
  longer.input += std::string("\x01\x01", 2);
  ++longer.header.frames;
  EXPECT_FALSE(decode_replay(encode_replay(longer)).file);
}

TEST(BattleReplay, SnapshotsComeBackOnTheWiresGrid) {
  const auto cube = [](double x, double y, double angle, char letter, int rotation, double sx, double sy) {
    return CubeEntry{x, y, angle, letter, rotation, sx, sy};
  };
  StateUpdate first{"Bob", 2.37, 2, false, false, 0.5, {cube(1.2, 330.4, -0.012, 'T', 3, 1.02, 0.97),
                                                      cube(-14.9, 290.0, 1.571, 'Z', 0, 1.0, 1.0)}};
  StateUpdate second = first;  // one piece moved, one more, a flag and the hold
  second.cubes[1].y = 291.3;
  second.cubes.push_back(cube(3.0, 250.0, 0.0, 'I', 1, 0.5, 2.0));
  second.blocks_count = 3;
  second.won = true;
  second.hold_timer = 1.25;
  // Erasing the first cube moves the other two down one place, so the remaining pieces no longer
  // sit at their earlier indexes. blocks_count stays 3.
  StateUpdate third = second;  // a piece lost off the plate
  third.cubes.erase(third.cubes.begin());
  StateUpdate off_grid = third;  // what the rules take from a peer that rounds otherwise
  off_grid.height = 2.3749;
  StateUpdate on_grid = third;
  on_grid.height = 2.37;

  // The order covers a first snapshot, an unchanged repeat, a change, a frame with no opponent, a
  // return after that gap and a value off the grid. Only the last entry differs in `expected`:
  // 2.3749 comes back as 2.37.
  const std::vector<std::optional<StateUpdate>> frames = {std::nullopt, first, first, second, std::nullopt,
                                                          third, off_grid};
  const std::vector<std::optional<StateUpdate>> expected = {std::nullopt, first, first, second, std::nullopt,
                                                            third, on_grid};
  ReplayInputWriter writer;
  for (const auto& f : frames) {
    writer.begin_frame({});
    writer.opponent(f);
  }
  const std::string stream = writer.finish();
  ReplayInputReader reader(stream, /*battle=*/true);
  ReplayFrameInput in;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    ASSERT_TRUE(reader.next(in)) << i;
    EXPECT_EQ(in.opponent, expected[i]) << "frame " << i;
  }
  // next() returns false both at the end and on an error; failed() tells the two apart.
  EXPECT_FALSE(reader.next(in));
  EXPECT_FALSE(reader.failed());
  // The same bytes read without the battle flag must end in an error, so the loop runs until
  // next() gives up.
  ReplayInputReader solo(stream);
  while (solo.next(in)) {
  }
  EXPECT_TRUE(solo.failed()) << "no snapshots in a solo stream";
}

TEST(BattleReplay, BrokenBattleFilesAreRefusedWithAGermanMessage) {
  RecordedBattle battle(BattleMode::Race, 50.0);
  battle.idle(2);
  const ReplayFile good = reread(*battle.recorder.finish(battle.rules));
  // Puts the given bytes in front of a one-frame input in an otherwise good file. The checksums
  // belong to the old frames and are dropped.
  const auto with_input = [&](std::string tokens) {
    ReplayFile f = good;
    f.input = std::move(tokens) + std::string("\x01\x01", 2);
    f.header.frames = 1;
    f.checksums.clear();
    return encode_replay(f);
  };
  const auto with_header = [&](const std::function<void(ReplayHeader&)>& change) {
    ReplayFile f = good;
    change(f.header);
    return encode_replay(f);
  };
  // Turns a good battle file into one marked with version 1. The last 8 bytes are a checksum over
  // everything before them, so they are cut off and computed again; otherwise the changed byte
  // alone would get the file refused.
  std::string as_version_1 = encode_replay(good);
  as_version_1[4] = 1;
  as_version_1.resize(as_version_1.size() - 8);
  Fnv1a h;
  h.add(as_version_1);
  // Appends the lowest byte first: 0x0123456789ABCDEF would be written as EF CD AB 89 67 45 23 01.
  for (int i = 0; i < 8; ++i) as_version_1.push_back(static_cast<char>((h.value >> (8 * i)) & 0xFF));
  const std::string broken = "Die Wiederholung ist beschädigt und kann nicht abgespielt werden.";
  struct Case {
    const char* what;
    std::string bytes;
    std::string message;
  };
  // Damaged content shares one message, while a readable file of another kind of game gets its
  // own, so the two reasons stay distinct for the player.
  const std::vector<Case> cases = {
      {"a battle in the solo-only version", as_version_1, broken},
      {"a piece letter outside the catalogue", with_input(std::string("\x0a\x20\x01\x01\x20\x1c", 6)), broken},
      {"a new piece without its shape", with_input(std::string("\x0a\x20\x01\x01\x01\x02", 6)), broken},
      {"a snapshot member that does not exist", with_input(std::string("\x0a\x40", 2)), broken},
      {"a snapshot cut short", with_input(std::string("\x0a\x02", 2)), broken},
      {"a message of no known kind", with_input(std::string("\x0b\x07", 2)), broken},
      {"a winner's name longer than any", with_input(std::string("\x0b\x02\x01\xff\xff\x03", 6)), broken},
      {"another kind of game", with_header([](ReplayHeader& x) { x.game = "puzzle"; }),
       "Diese Art von Wiederholung kann diese Version nicht abspielen."},
  };
  for (const Case& c : cases) {
    const ReplayReadResult read = decode_replay(c.bytes);
    EXPECT_FALSE(read.file) << c.what;
    EXPECT_EQ(read.message, c.message) << c.what;
  }
}


// The leaderboard opens solo games only, even where a battle's numbers match.
TEST(BattleReplay, KeptBesideSoloGamesButNeverTakenForOne) {
  test::TempDir dir;
  RecordedBattle battle(BattleMode::Survival);
  const ReplayFile file = reread(record_battle(battle));
  // The result must be a finished one, so that being unfinished cannot be the reason the lookups
  // below find nothing.
  ASSERT_TRUE(file.header.result.finished);
  const std::optional<std::string> path = save_replay(dir.path(), file, false, 1'800'000'000);
  ASSERT_TRUE(path);
  EXPECT_TRUE(std::filesystem::path(*path).filename().string().starts_with("battle-"));
  // The search uses the battle's own player, score and height, so only its being a battle can keep
  // it out. Not found is an empty path here and an empty optional from best_replay.
  EXPECT_EQ(find_replay(dir.path(), "Anna", file.header.result.score, file.header.result.height), "");
  EXPECT_FALSE(best_replay(dir.path(), "Anna"));
}
