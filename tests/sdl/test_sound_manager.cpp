/*
 * Runs the sound manager against the real mixer and checks its settings file, its effects and its
 * music playlist. The fixture supplies a temporary folder and pins two clocks, so rate limits and
 * the pause between tracks pass only when a test moves the time. Playback itself still runs in
 * real time, so a test that needs a track to end polls for it before it moves the wall clock.
 * Tests that start from given files write them before they build the manager.
 */
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "audio/sound_manager.h"
#include "audio/synth.h"
#include "core/clock.h"
#include "core/physics_engine.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace wt {
namespace {

// Binary mode keeps line ends as they are, so a whole file can be compared byte for byte. A file
// that cannot be opened gives an empty string.
std::string read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The temporary stream closes at the end of the statement, so the text is on disk before a manager
// is built. Existing content is replaced.
void write_text(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// A quiet tone of the given length as a WAV file the music stream can play.
void write_tone(const std::string& path, double seconds) {
  const auto wav = synth::wav_image(
      synth::render([](double t, double) { return std::sin(2 * 3.14159265 * 330 * t); }, seconds, 0.1));
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(wav.data()), static_cast<std::streamsize>(wav.size()));
}

// Waits (up to a deadline) until the condition holds; the mixer runs in real time.
template <typename Condition>
bool eventually(Condition condition, std::chrono::milliseconds limit = std::chrono::seconds(5)) {
  // The deadline uses the real steady clock; a pinned test clock would never reach it and the loop
  // could run forever.
  const auto deadline = std::chrono::steady_clock::now() + limit;
  // The condition is checked before the deadline, so a state that already holds returns true
  // without a sleep.
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

class SoundManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Effects are limited by the tick clock and music by the wall clock, so a test can move either
    // one alone.
    clock::set_ticks_ms(10'000);
    clock::set_wall_seconds(1'000.0);
  }
  void TearDown() override {
    // The pinned times are global state and would otherwise carry over into later tests of the
    // same process.
    clock::set_ticks_ms(std::nullopt);
    clock::set_wall_seconds(std::nullopt);
  }
  // The first path is the settings file that gets written, the second is only read, and the third
  // is the music folder. That folder does not exist until add_music creates it.
  SoundPaths paths() const { return {dir.file("sound_settings.json"), dir.file("alt.json"), dir.file("music")}; }
  void add_music(const std::vector<std::pair<std::string, double>>& files) const {
    std::filesystem::create_directories(dir.file("music"));
    for (const auto& [name, seconds] : files) write_tone(dir.file("music/" + name), seconds);
  }

  test::TempDir dir;
};

// ---- settings file ----------------------------------------------------------

TEST_F(SoundManagerTest, SettingsRoundTripInFixedFormat) {
  {
    SoundManager mgr(paths());
    EXPECT_EQ(mgr.sfx_volume, 0.8);
    EXPECT_TRUE(mgr.sfx_enabled);
    EXPECT_EQ(mgr.music_volume, 0.06);
    EXPECT_TRUE(mgr.music_enabled);
    mgr.set_sfx_volume(0.25);
    mgr.set_music_enabled(false);
    mgr.set_music_volume(7.0);  // clamped by the setter
  }
  // Comparing the whole text fixes the member order, the indent, the last newline and the form 1.0
  // for a whole number.
  EXPECT_EQ(read_text(dir.file("sound_settings.json")),
            "{\n  \"sfx_volume\": 0.25,\n  \"sfx_enabled\": true,\n  \"music_volume\": 1.0,\n"
            "  \"music_enabled\": false\n}\n");
  SoundManager again(paths());
  EXPECT_EQ(again.sfx_volume, 0.25);
  EXPECT_EQ(again.music_volume, 1.0);
  EXPECT_FALSE(again.music_enabled);
}

TEST_F(SoundManagerTest, SettingsFileReadingRules) {
  struct Case {
    const char* what;
    std::string text;
    double sfx_volume;
    bool sfx_enabled;
    double music_volume;
    bool music_enabled;
  };
  // In the row that stops at a bad member, 0.3 and the switched-off effects are taken, then "laut"
  // does not convert. Music volume therefore stays 0.06, and music stays on although the file says
  // false after it.
  const std::vector<Case> cases{
      {"broken JSON keeps the defaults", "{\"sfx_volume\": 0.1,", 0.8, true, 0.06, true},
      {"not an object", "[1, 2]", 0.8, true, 0.06, true},
      {"missing members take defaults", "{\"music_enabled\": false}", 0.8, true, 0.06, false},
      {"values are not clamped", "{\"sfx_volume\": -1, \"music_volume\": 2.5}", -1.0, true, 2.5, true},
      {"false, 0, null and empty are off", "{\"sfx_enabled\": 0, \"music_enabled\": \"\"}", 0.8, false, 0.06, false},
      {"null switch is off", "{\"sfx_enabled\": null, \"music_enabled\": []}", 0.8, false, 0.06, false},
      {"a non-empty text switch is on", "{\"sfx_enabled\": \"nein\"}", 0.8, true, 0.06, true},
      {"numeric text converts", "{\"sfx_volume\": \" 0.5 \"}", 0.5, true, 0.06, true},
      {"reading stops at a bad member",
       "{\"sfx_volume\": 0.3, \"sfx_enabled\": false, \"music_volume\": \"laut\", \"music_enabled\": false}", 0.3, false,
       0.06, true},
      {"a number too large for a real is refused", "{\"sfx_volume\": 1e999}", 0.8, true, 0.06, true},
  };
  for (const Case& c : cases) {
    write_text(dir.file("sound_settings.json"), c.text);
    // Each row overwrites the same file and needs a new manager to have it read.
    SoundManager mgr(paths());
    EXPECT_EQ(mgr.sfx_volume, c.sfx_volume) << c.what;
    EXPECT_EQ(mgr.sfx_enabled, c.sfx_enabled) << c.what;
    EXPECT_EQ(mgr.enabled, c.sfx_enabled) << c.what;
    EXPECT_EQ(mgr.music_volume, c.music_volume) << c.what;
    EXPECT_EQ(mgr.music_enabled, c.music_enabled) << c.what;
  }
}

// With no first file the settings come from the second place, and a save goes to the first place.
TEST_F(SoundManagerTest, SecondPlaceIsReadButNeverWritten) {
  write_text(dir.file("alt.json"), "{\"sfx_volume\": 0.4}");
  SoundManager mgr(paths());
  EXPECT_EQ(mgr.sfx_volume, 0.4);
  mgr.set_sfx_enabled(false);
  EXPECT_EQ(read_text(dir.file("alt.json")), "{\"sfx_volume\": 0.4}");
  // The manager is still alive here, so the setter itself must have saved the file, not the
  // destructor.
  EXPECT_NE(read_text(dir.file("sound_settings.json")).find("\"sfx_enabled\": false"), std::string::npos);
}

// ---- effects ------------------------------------------------------------------

TEST_F(SoundManagerTest, AllEffectsAreLoadedAtTheEffectVolume) {
  SoundManager mgr(paths());
  ASSERT_TRUE(mgr.enabled);
  ASSERT_EQ(mgr.sounds.size(), 10u);
  // A volume of -1 only queries the chunk. 0.8 * 128 is 102.4, which is cut to 102.
  EXPECT_EQ(Mix_VolumeChunk(mgr.sounds.at("bling").get(), -1), 102);  // 0.8 of 128
  // Switching effects off mutes the loaded chunks as well as making play return an empty name;
  // switching on lets them play again.
  mgr.set_sfx_enabled(false);
  EXPECT_EQ(Mix_VolumeChunk(mgr.sounds.at("bling").get(), -1), 0);
  EXPECT_EQ(mgr.play("bling"), "");
  mgr.set_sfx_enabled(true);
  EXPECT_EQ(mgr.play("bling"), "bling");
  EXPECT_EQ(mgr.play("no_such_sound"), "");
}

// Each step: clock time in ms, the call, and what it must play ("" silent,
// "jelly_*" any jelly sound, or a set of allowed names).
TEST_F(SoundManagerTest, RateLimitsFollowTheTickClock) {
  SoundManager mgr(paths());
  struct Step {
    std::uint64_t at_ms;
    std::string call;  // "hover", "jelly" or "impact <impulse> <first>"
    std::set<std::string> allowed;
  };
  const std::set<std::string> silent{""};
  const std::set<std::string> any_jelly{"jelly_1", "jelly_2", "jelly_3", "jelly_4"};
  // A refused call does not restart the wait: hover at 20'075 plays because the last one heard was
  // at 20'000. An impact needs longer than a plain jelly call, so 110 ms after 30'000 is still
  // silent and 115 ms is enough.
  const std::vector<Step> steps{
      {20'000, "hover", {"hover"}},
      {20'030, "hover", silent},  // pointer crossing several buttons within 75 ms
      {20'074, "hover", silent},
      {20'075, "hover", {"hover"}},
      {30'000, "jelly", any_jelly},
      {30'100, "jelly", silent},  // 110 ms apart at least
      {30'110, "impact 200 0", silent},  // impacts share the jelly time stamp
      {30'115, "impact 200 0", {"jelly_1", "jelly_2", "jelly_4"}},
      {30'205, "impact 200 1", {"jelly_1", "jelly_2"}},  // a first landing needs only 90 ms
      {30'295, "impact 50 0", silent},
      {30'320, "impact 50 0", {"jelly_4"}},  // light impact
      {30'500, "impact 500 0", {"jelly_3"}},  // heavy impact
      {30'700, "impact 350 0", {"jelly_1", "jelly_2"}},
      {30'900, "impact 30 1", {"jelly_1", "jelly_2"}},  // first landings are never the light sound
  };
  for (const Step& step : steps) {
    clock::set_ticks_ms(step.at_ms);
    Mix_HaltChannel(-1);  // free every channel, so only the rules decide
    std::string played;
    if (step.call == "hover" || step.call == "jelly") {
      played = mgr.play(step.call);
    } else {
      // "impact " is 7 characters long, so "impact 200 0" leaves "200 0" to be read as impulse and
      // first-landing flag.
      std::istringstream args(step.call.substr(7));
      double impulse = 0;
      int first = 0;
      args >> impulse >> first;
      played = mgr.play_jelly_impact(impulse, first != 0);
    }
    EXPECT_TRUE(step.allowed.count(played)) << step.at_ms << " " << step.call << " played '" << played << "'";
  }
}

TEST_F(SoundManagerTest, WithoutAudioDeviceEverythingIsSilent) {
  add_music({{"a.wav", 0.2}});
  // Must be set before the manager is built, since SDL picks the audio driver when audio is
  // opened. The inner block destroys the manager before the variable is restored.
  const test::ScopedEnv driver("SDL_AUDIODRIVER", "no_such_driver");
  testing::internal::CaptureStderr();
  {
    SoundManager mgr(paths());
    const std::string out = testing::internal::GetCapturedStderr();
    // rfind with position 0 can match only at the start, so this tests the prefix and leaves the
    // rest of the message open.
    EXPECT_EQ(out.rfind("Sound-System konnte nicht initialisiert werden: ", 0), 0u) << out;
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1);
    EXPECT_FALSE(mgr.enabled);
    EXPECT_EQ(mgr.play("click"), "");
    EXPECT_EQ(mgr.play_jelly_impact(500, true), "");
    // A second capture begins here, so that later calls are shown to add nothing to the one line
    // already printed.
    testing::internal::CaptureStderr();
    mgr.start_music();
    mgr.next_track();
    clock::set_wall_seconds(2'000.0);
    mgr.update_music();
    mgr.set_music_volume(0.5);
    mgr.set_music_enabled(false);
    mgr.set_music_enabled(true);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_FALSE(mgr.music_busy());
    // The playlist is filled even without a device. With a single track, next_track wraps round to
    // the same title.
    EXPECT_EQ(mgr.current_track_title, "a");
  }
}

// ---- music ------------------------------------------------------------------------

TEST(MusicFolder, PlaylistSortsByCharacterCodeAndKeepsOnlyMusic) {
  test::TempDir dir;
  for (const char* name : {"b_song.mp3", "A_Song.ogg", "notes.txt", "C_.WAV", "d.Ogg", "mp3", "e.ogg.txt"}) {
    write_text(dir.file(name), "x");
  }
  std::filesystem::create_directories(dir.file("folder.ogg"));
  const auto tracks = scan_music_folder(dir.path());
  std::vector<std::string> titles;
  for (const Track& t : tracks) titles.push_back(t.title);
  // Capitals have lower codes than small letters, so "C " comes before "b song". Underscores
  // become blanks, even at the end, and the case of the extension does not matter. The folder
  // named folder.ogg is left out, as are names whose last extension is not a music one.
  EXPECT_EQ(titles, (std::vector<std::string>{"A Song", "C ", "b song", "d"}));
  EXPECT_EQ(tracks[0].path, dir.file("A_Song.ogg"));
  EXPECT_TRUE(scan_music_folder(dir.file("missing")).empty());
}

TEST_F(SoundManagerTest, NoMusicFolderMeansNoMusic) {
  SoundManager mgr(paths());
  mgr.start_music();
  EXPECT_TRUE(mgr.playlist.empty());
  EXPECT_EQ(mgr.current_track_title, "Keine Musik");
  EXPECT_FALSE(mgr.music_busy());
}

TEST_F(SoundManagerTest, PlaylistAdvancesTwoSecondsAfterATrackEndsAndWraps) {
  add_music({{"one.wav", 0.05}, {"two.wav", 0.05}});
  SoundManager mgr(paths());
  mgr.start_music();
  EXPECT_EQ(mgr.current_track_title, "one");
  EXPECT_EQ(mgr.last_track_switch_time, 1'000.0);
  // The track must really have ended before the clock moves, because a busy mixer would hold back
  // the advance.
  ASSERT_TRUE(eventually([&] { return !mgr.music_busy(); }));

  // The pause counts from the last switch at 1'000.0: 1.9 s is too early, and exactly 2.0 s is
  // enough.
  clock::set_wall_seconds(1'001.9);
  mgr.update_music();
  EXPECT_EQ(mgr.current_track_idx, 0);
  clock::set_wall_seconds(1'002.0);
  mgr.update_music();
  EXPECT_EQ(mgr.current_track_idx, 1);
  EXPECT_EQ(mgr.current_track_title, "two");

  ASSERT_TRUE(eventually([&] { return !mgr.music_busy(); }));
  // The second switch was at 1'002.0, so this is again exactly two seconds later and index 1 wraps
  // to 0.
  clock::set_wall_seconds(1'004.0);
  mgr.update_music();
  EXPECT_EQ(mgr.current_track_idx, 0);
  // Stepping back from index 0 wraps to the last track, index 1.
  mgr.prev_track();
  EXPECT_EQ(mgr.current_track_idx, 1);
}

TEST_F(SoundManagerTest, UnplayableTrackIsReportedAndSkipped) {
  add_music({{"good.wav", 5.0}});
  // The name sorts before good.wav, so the broken file is the first one tried.
  write_text(dir.file("music/a_broken.ogg"), "not music");
  SoundManager mgr(paths());
  testing::internal::CaptureStderr();
  mgr.start_music();
  const std::string out = testing::internal::GetCapturedStderr();
  EXPECT_EQ(out.rfind("Fehler beim Abspielen von Musik: ", 0), 0u) << out;
  clock::set_wall_seconds(1'002.0);
  mgr.update_music();
  EXPECT_EQ(mgr.current_track_title, "good");
  EXPECT_TRUE(mgr.music_busy());
}

TEST_F(SoundManagerTest, SwitchingMusicOffAndOnRestartsTheTrack) {
  // Five seconds is long enough for a track to be still playing when the test checks it, so
  // music_busy turns false only by a switch.
  add_music({{"first.wav", 5.0}, {"second.wav", 5.0}});
  SoundManager mgr(paths());
  mgr.start_music();
  mgr.next_track();
  ASSERT_TRUE(mgr.music_busy());

  mgr.set_music_enabled(false);
  EXPECT_TRUE(mgr.is_paused);
  EXPECT_FALSE(mgr.music_busy());
  // The pause between tracks is long over and the mixer is idle, so only is_paused keeps
  // update_music from starting a track.
  clock::set_wall_seconds(1'500.0);
  mgr.update_music();  // paused music stays paused
  EXPECT_FALSE(mgr.music_busy());

  mgr.set_music_enabled(true);
  EXPECT_FALSE(mgr.is_paused);
  EXPECT_TRUE(mgr.music_busy());
  EXPECT_EQ(mgr.current_track_title, "second");
  EXPECT_EQ(mgr.last_track_switch_time, 1'500.0);  // started again from its beginning
}

TEST_F(SoundManagerTest, MusicOffInSettingsStartsSilentAndSwitchingOnPlaysTheFirstTrack) {
  add_music({{"first.wav", 5.0}, {"second.wav", 5.0}});
  write_text(dir.file("sound_settings.json"), "{\"music_enabled\": false}");
  SoundManager mgr(paths());
  mgr.start_music();
  EXPECT_FALSE(mgr.music_busy());
  // start_music played nothing while music was off, so switching it on has to start the first
  // track itself.
  mgr.set_music_enabled(true);
  EXPECT_TRUE(mgr.music_busy());
  EXPECT_EQ(mgr.current_track_title, "first");
}

TEST_F(SoundManagerTest, VolumeZeroKeepsTheTrackRunning) {
  add_music({{"first.wav", 5.0}});
  SoundManager mgr(paths());
  mgr.start_music();
  // Moves the clock away from the start time, so a restart by a volume change would show as
  // 1'010.0 in last_track_switch_time.
  clock::set_wall_seconds(1'010.0);
  mgr.set_music_volume(0.0);
  EXPECT_TRUE(mgr.music_busy());
  EXPECT_EQ(Mix_VolumeMusic(-1), 0);
  mgr.set_music_volume(0.5);
  // Half of the mixer's full volume of 128; -1 again only queries.
  EXPECT_EQ(Mix_VolumeMusic(-1), 64);
  EXPECT_EQ(mgr.last_track_switch_time, 1'000.0);  // not restarted
}

TEST_F(SoundManagerTest, TheProcessInstanceHearsPhysicsImpacts) {
  // This is the shared instance and does not use the fixture's paths. The fields are set directly
  // because the setters would save the settings.
  SoundManager& mgr = sound_mgr();
  ASSERT_TRUE(mgr.enabled);
  mgr.sfx_enabled = true;  // whatever the data folder's settings say (not written back)
  mgr.sfx_volume = 0.8;
  TowerPhysicsEngine engine;
  // Nothing in the test installs the callback, so a new engine must come with it already
  // connected.
  ASSERT_TRUE(engine.on_jelly_impact);
  engine.on_jelly_impact(500.0, true);
  // The stamp equals the pinned tick time, which shows that the impact reached this manager.
  EXPECT_EQ(mgr.last_plop_time, 10'000u);
}

}  // namespace
}  // namespace wt
