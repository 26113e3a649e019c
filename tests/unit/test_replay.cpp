// Replays: a solo game recorded frame by frame as the solo screen records it,
// played back through the real rules and physics, and files that no longer
// play back (another build, damage, a hostile edit).
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "core/command_line.h"
#include "core/piece_queue.h"
#include "core/replay_store.h"
#include "core/solo_replay.h"
#include "support/temp_dir.h"

using namespace wt;

namespace {

// A solo game driven like the solo screen drives it, recorded on the way; the
// world's checksum after every frame is kept to compare playback against.
struct RecordedGame {
  TowerPhysicsEngine engine;
  // Members are initialised in declaration order, so engine has to stay above tower, and recorder
  // above rules, whose initialiser already calls it.
  EngineTower tower{engine};
  SoloReplayRecorder recorder;
  // The comma operator runs recorder.start before yielding 4.5, the earlier best height that the
  // playback test finds again in the header. A braced list is evaluated left to right, so the
  // recorder has started by the time recorder.recording wraps the piece generator. With
  // parentheses instead of braces that order would not be guaranteed.
  SoloRules rules{(recorder.start("Anna", "2027-01-04 16:00"), 4.5), recorder.recording(uniform_piece_generator(7))};
  std::vector<std::uint64_t> checksums;
  HeldKeys held;

  // The order of calls matters for playback: open the recorder's frame with the held keys, step
  // the physics, begin the rules' frame, apply input, end the rules' frame, close the recorder's.
  // Input therefore lands between the two halves of the rules' frame, and the checksum is taken
  // once everything has moved. An empty function means a frame without commands.
  void frame(const std::function<void()>& input = {}) {
    recorder.begin_frame(held, rules);
    engine.step(FRAME_DT);
    rules.begin_frame(tower, held);
    if (input) input();
    (void)rules.end_frame();
    recorder.end_frame(engine, rules);
    checksums.push_back(solo_world_checksum(engine, rules));
  }
  void idle(int frames) {
    for (int i = 0; i < frames; ++i) frame();
  }
  // Commands go to the recorder and to the rules in the same frame. Calling just one of them would
  // make the file describe another game than the one played.
  void drop() {
    recorder.drop();
    rules.request_drop(tower);
  }
  // The recorder gets the raw pixel with its view while the rules get the converted offset, so
  // comparing playback with the game also covers the conversion behind the recorder. Pixel 700 in
  // a window 1280 wide at scale 1.25 without a shift gives (700 - 640) / 1.25 = 48.
  void pointer(int x, ReplayView view) {
    recorder.pointer({x, view});
    rules.aim(pointer_x_offset(x, view.window_width, view.scale, view.tower_shift));
  }
};

// Builds a little, steers every way the screen can (keys held, nudges, the
// pointer at two UI scales, turns), then throws pieces off the side until the
// last life is gone.
ReplayFile record_scripted_game(RecordedGame& g) {
  g.idle(3);
  g.frame([&] { g.drop(); });
  g.idle(90);
  // Held keys are a state, not a command: they count for the following frames until held is reset,
  // here for seven frames.
  g.held = {false, true};
  g.idle(7);
  g.held = {};
  g.frame([&] {
    g.recorder.nudge(-1);
    g.rules.nudge(-1);
    g.recorder.rotate(1);
    g.rules.rotate(1);
    g.drop();
  });
  g.idle(120);
  // Four frames in a row with the offsets 48, 50.4, 8 and -23.2, so whole and fractional aims both
  // pass through the recording.
  for (int x : {700, 703, 650, 611}) g.frame([&] { g.pointer(x, {1280, 1.25, 0.0}); });
  g.frame([&] {
    g.pointer(1000, {1600, 1.5, 0.0});
    g.recorder.rotate(-3);
    g.rules.rotate(-3);
    g.drop();
  });
  g.idle(700);  // an automatic drop comes meanwhile, and the tower is held
  // A round takes 75 frames (aim, 13 idle, drop, 60 idle) and the rounds alternate between the two
  // sides. The limit of twelve keeps the loop finite when lives are not lost; the playback test
  // then stops at its check of rules.done.
  for (int i = 0; i < 12 && !g.rules.done; ++i) {
    g.frame([&] {
      g.recorder.aim(i % 2 == 0 ? -165.0 : 165.0);
      g.rules.aim(i % 2 == 0 ? -165.0 : 165.0);
    });
    g.idle(13);
    g.frame([&] { g.drop(); });
    g.idle(60);
  }
  g.idle(120);
  // finish may return nothing; a default file then stands in, so that the empty optional is not
  // dereferenced.
  std::optional<ReplayFile> file = g.recorder.finish(g.rules);
  return file ? *file : ReplayFile{};
}

// Sends the file through its byte format, so what is played afterwards is what survived encoding
// and decoding. EXPECT_TRUE does not stop the test, hence the default file on failure.
ReplayFile reread(const ReplayFile& file) {
  ReplayReadResult read = decode_replay(encode_replay(file));
  EXPECT_TRUE(read.file) << read.message;
  return read.file ? *read.file : ReplayFile{};
}

}  // namespace

TEST(Replay, RecordedSoloGamePlaysBackExactly) {
  RecordedGame game;
  const ReplayFile file = reread(record_scripted_game(game));
  ASSERT_TRUE(game.rules.done) << "the script loses every life";
  EXPECT_EQ(file.header.frames, game.checksums.size());
  EXPECT_EQ(file.header.player, "Anna");
  EXPECT_EQ(file.header.prev_best_height, 4.5);
  // One checksum is stored per 60 frames, and the integer division drops an unfinished stretch at
  // the end: 150 frames store two.
  EXPECT_EQ(file.checksums.size(), game.checksums.size() / 60);
  EXPECT_LT(encode_replay(file).size(), 4'000u);

  SoloReplayPlayer player(file);
  for (std::size_t i = 0; i < game.checksums.size(); ++i) {
    // The player has to be Playing before each step, so Ended may come with the last frame and no
    // earlier. Comparing with the live checksum of every frame names the first frame that differs,
    // where the stored ones could narrow it down to 60.
    ASSERT_EQ(player.status(), ReplayStatus::Playing) << "frame " << i;
    player.step();
    ASSERT_EQ(solo_world_checksum(player.engine(), player.rules()), game.checksums[i]) << "frame " << i;
  }
  EXPECT_EQ(player.status(), ReplayStatus::Ended);
  const SoloRules& r = player.rules();
  EXPECT_TRUE(r.done);
  EXPECT_EQ(r.lives, game.rules.lives);
  EXPECT_EQ(r.score, game.rules.score);
  EXPECT_EQ(r.verified_height, game.rules.verified_height);
  EXPECT_EQ(player.engine().get_height_in_blocks(), game.engine.get_height_in_blocks());
  // Without a banked height the comparison of verified_height above would hold with 0 on both
  // sides and prove little.
  EXPECT_GT(r.verified_height, 0.0) << "the script banks a height";

  // Played again from the start, and on past the end: the tower settles.
  player.restart();
  while (player.status() == ReplayStatus::Playing) player.step();
  EXPECT_EQ(player.frame(), file.header.frames);
  for (int i = 0; i < 60; ++i) player.step();
  EXPECT_EQ(player.status(), ReplayStatus::Ended);
}

TEST(Replay, InputStreamKeepsFramesHeldKeysAndCommandsApart) {
  ReplayInputWriter w;
  const ReplayView view{1000, 2.0, 0.0};
  w.begin_frame({});
  w.begin_frame({});
  // A command belongs to the frame begun last, so this drop is expected in the second frame, index
  // 1.
  w.drop();
  w.begin_frame({true, false});
  w.begin_frame({true, false});
  w.begin_frame({});
  w.pointer(700, view);
  w.pointer(100, view);
  w.rotate(2);
  w.begin_frame({});
  const std::string stream = w.finish();

  ReplayInputReader r(stream);
  std::vector<ReplayFrameInput> frames;
  // The same f is handed to next in each pass, so commands of the frame before must not linger in
  // it. Frame 5, empty after the three commands of frame 4, checks that.
  for (ReplayFrameInput f; r.next(f);) frames.push_back(f);
  ASSERT_FALSE(r.failed());
  ASSERT_EQ(frames.size(), 6u);
  using K = ReplayCommand::Kind;
  EXPECT_TRUE(frames[0].commands.empty());
  EXPECT_EQ(frames[1].commands, (std::vector<ReplayCommand>{{K::Drop}}));
  EXPECT_TRUE(frames[2].held.left && frames[3].held.left && !frames[4].held.left);
  EXPECT_TRUE(frames[3].commands.empty());
  // Pixels come back as aims: (700 - 500) / 2 = 100, and (100 - 500) / 2 = -200, which is limited
  // to -165. Both pointer moves of the one frame are kept, in their order.
  EXPECT_EQ(frames[4].commands, (std::vector<ReplayCommand>{{K::Aim, 0, 100.0}, {K::Aim, 0, -165.0}, {K::Rotate, 2}}));
  EXPECT_TRUE(frames[5].commands.empty() && !frames[5].held.left);
}

TEST(Replay, AReplayThatPlaysDifferentlyIsStoppedWithAGermanMessage) {
  RecordedGame game;
  const ReplayFile good = reread(record_scripted_game(game));
  struct Case {
    const char* what;
    std::function<void(ReplayFile&)> change;
    // An upper bound, not the exact frame, because a difference may show earlier.
    std::uint32_t stops_by;  // frame
  };
  // With a checksum every 60 frames, checksums[5] belongs to frame 6 * 60 = 360. A changed score
  // shows when the results are compared, so that replay may run to its last frame. The piece swap
  // turns 'O' into 'I' and any other piece into 'O', so the piece does change.
  const std::vector<Case> cases = {
      {"a world checksum of another build", [](ReplayFile& f) { f.checksums[5] ^= 1; }, 6 * 60},
      {"another piece", [](ReplayFile& f) { f.header.pieces[1] = f.header.pieces[1] == 'O' ? 'I' : 'O'; }, 4 * 60},
      {"too few pieces", [](ReplayFile& f) { f.header.pieces.resize(3); }, 16 * 60},
      {"another result", [](ReplayFile& f) { f.header.result.score += 1; }, good.header.frames},
      {"another start of the ghost", [](ReplayFile& f) { f.header.start_x_offset = 12.0; }, 60},
  };
  for (const Case& c : cases) {
    ReplayFile changed = good;
    c.change(changed);
    // Encoding the changed file anew gives it a matching hash, so it still decodes and the
    // difference is left for the player to find.
    SoloReplayPlayer player(reread(changed));
    while (player.status() == ReplayStatus::Playing) player.step();
    EXPECT_EQ(player.status(), ReplayStatus::Differs) << c.what;
    EXPECT_LE(player.frame(), c.stops_by) << c.what;
    EXPECT_EQ(player.message(), REPLAY_DIFFERS_MESSAGE) << c.what;
    const std::uint32_t stopped = player.frame();
    player.step();
    EXPECT_EQ(player.frame(), stopped) << c.what << ": a differing replay plays no further";
  }
}

TEST(Replay, BrokenFilesAreRefusedWithAGermanMessage) {
  RecordedGame game;
  const ReplayFile good = record_scripted_game(game);
  const std::string bytes = encode_replay(good);
  // Replaces the last 8 bytes with a fresh FNV-1a hash of the rest, lowest byte first, so that an
  // edited file is refused for the edit and not for its hash. The body must hold at least 8 bytes,
  // or the unsigned subtraction would wrap around.
  const auto rehashed = [](std::string body) {
    body.resize(body.size() - 8);
    Fnv1a h;
    h.add(body);
    for (int i = 0; i < 8; ++i) body.push_back(static_cast<char>((h.value >> (8 * i)) & 0xFF));
    return body;
  };
  // The header stays that of the good game and encode_replay writes a fitting hash, which leaves
  // the input stream as the one thing wrong.
  const auto with_input = [&](std::string input) {
    ReplayFile f = good;
    f.input = std::move(input);
    return encode_replay(f);
  };
  const std::string broken = "Die Wiederholung ist beschädigt und kann nicht abgespielt werden.";
  struct Case {
    const char* what;
    std::string bytes;
    std::string message;
  };
  std::string newer = bytes;
  newer[4] = 3;
  // No new hash is computed for this one, so the flipped bit has to be noticed through the hash.
  std::string flipped = bytes;
  flipped[bytes.size() / 2] ^= 0x10;
  std::string bad_header = bytes;
  bad_header[10] = '[';
  // Cutting 20 bytes off takes the 8 of the hash along. The sixteen zero bytes need the fill
  // constructor, since a string made from a plain literal would end at the first of them.
  const std::vector<Case> cases = {
      {"empty", "", "Diese Datei ist keine Wiederholung von Wimzel Towers."},
      {"another file", "\x89PNG\r\n\x1a\n", "Diese Datei ist keine Wiederholung von Wimzel Towers."},
      {"a newer format", rehashed(newer), "Diese Wiederholung braucht eine neuere Version von Wimzel Towers."},
      {"cut short", bytes.substr(0, bytes.size() - 20), broken},
      {"one bit flipped", flipped, broken},
      {"a header that is no object", rehashed(bad_header), broken},
      {"an unknown input token", with_input(std::string("\x09", 1)), broken},
      {"fewer frames than the header says", with_input(std::string("\x01\x05", 2)), broken},
      {"a runaway varint", with_input(std::string("\x01\xff\xff\xff\xff\xff\x01", 7)), broken},
      {"a pointer view with scale 0", with_input(std::string("\x07\x10", 2) + std::string(16, '\0')), broken},
  };
  for (const Case& c : cases) {
    const ReplayReadResult read = decode_replay(c.bytes);
    EXPECT_FALSE(read.file) << c.what;
    EXPECT_EQ(read.message, c.message) << c.what;
  }
  EXPECT_EQ(read_replay_file("/no/such/replay.wtr").message,
            "Die Wiederholung wurde nicht gefunden oder kann nicht gelesen werden.");
}

TEST(ReplayStore, KeepsTheNewestFiftyAndEveryBestAndPinnedOne) {
  test::TempDir dir;
  const std::string folder = dir.file("replays");  // made by the first save
  RecordedGame game;
  const ReplayFile file = record_scripted_game(game);
  const std::time_t start = 1'800'000'000;
  ASSERT_TRUE(save_replay(folder, file, /*personal_best=*/true, start));
  for (int i = 1; i <= 10; ++i) ASSERT_TRUE(save_replay(folder, file, false, start + i));
  // The saves lie one second apart and the best one has the earliest time, so index 1 is the
  // oldest plain replay, the next that pruning would take.
  const std::string oldest = list_replays(folder)[1];  // [0] is the best
  // The first 20 characters of the name are kept and the ending becomes -pin.wtr. The new name
  // alone has to protect the file, as no call tells the store about it.
  std::filesystem::rename(folder + "/" + oldest, folder + "/" + oldest.substr(0, 20) + "-pin.wtr");
  for (int i = 11; i <= 60; ++i) ASSERT_TRUE(save_replay(folder, file, false, start + i));
  const std::optional<std::string> same_second = save_replay(folder, file, false, start + 60);
  ASSERT_TRUE(same_second);

  const std::vector<std::string> names = list_replays(folder);
  // The plain saves are 10 less the pinned one, then 50, then one more in a second already used:
  // 60 in all, of which ten must be gone.
  EXPECT_EQ(names.size(), 52u);  // 50 newest, the best and the pinned one
  // save_replay returns a path but list_replays bare names, so the comparison needs the file name.
  EXPECT_NE(std::find(names.begin(), names.end(), std::filesystem::path(*same_second).filename().string()),
            names.end());
  EXPECT_EQ(std::count_if(names.begin(), names.end(), [](const std::string& n) { return n.ends_with("-best.wtr"); }),
            1);
  EXPECT_EQ(std::count_if(names.begin(), names.end(), [](const std::string& n) { return n.ends_with("-pin.wtr"); }),
            1);
  EXPECT_TRUE(read_replay_file(*same_second).file);
}

// The pointer moving in every frame at a UI scale that makes no round aims, keys
// held on and off and a drop a second: about the most input three minutes of
// play can give.
TEST(Replay, ThreeMinutesOfConstantSteeringStayWellUnder100KB) {
  RecordedGame game;
  for (int f = 0; f < 3 * 60 * FPS; ++f) {
    // In every 90 frames the first key is down for frames 0 to 19 and the second for 71 to 89, so
    // the held state keeps changing.
    game.held = {f % 90 < 20, f % 90 > 70};
    game.frame([&] {
      // The pointer runs through 540 to 740 in steps of 7 pixels with wrap-around. Frame 0 gives
      // 540, an offset of (540 - 640) / 1.25 = -80.
      game.pointer(640 + (f * 7) % 201 - 100, {1280, 1.25, 0.0});
      if (f % 60 == 0) game.drop();
    });
  }
  const std::optional<ReplayFile> file = game.recorder.finish(game.rules);
  ASSERT_TRUE(file);
  const std::size_t bytes = encode_replay(*file).size();
  std::printf("3 min of constant steering: %zu bytes (%zu input, %zu pieces)\n", bytes, file->input.size(),
              file->header.pieces.size());
  EXPECT_LT(bytes, 50'000u);
  // The size means something if the file also plays through, so it is played to its end as well.
  SoloReplayPlayer player(*file);
  while (player.status() == ReplayStatus::Playing) player.step();
  EXPECT_EQ(player.status(), ReplayStatus::Ended);
}

TEST(Replay, CommandLineOpensAReplay) {
  struct Case {
    std::vector<std::string_view> args;
    bool run_game;
    std::string replay_file;
    int exit_code;
  };
  // A missing file name and a second one are both wrong usage: exit code 2, and the game does not
  // start.
  const std::vector<Case> cases = {
      {{"--replay", "/tmp/a game.wtr"}, true, "/tmp/a game.wtr", 0},
      {{"--replay=spiel.wtr"}, true, "spiel.wtr", 0},
      {{"--replay"}, false, "", 2},
      {{"--replay", "a.wtr", "b.wtr"}, false, "", 2},
  };
  for (const Case& c : cases) {
    const CommandLineResult r = parse_command_line(c.args, "2.0.0");
    EXPECT_EQ(r.run_game, c.run_game) << c.args[0];
    EXPECT_EQ(r.replay_file, c.replay_file) << c.args[0];
    EXPECT_EQ(r.exit_code, c.exit_code) << c.args[0];
  }
  EXPECT_NE(parse_command_line(std::vector<std::string_view>{"--help"}, "2.0.0").text.find("--replay DATEI"),
            std::string::npos);
}
