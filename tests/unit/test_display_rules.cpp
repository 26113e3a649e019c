#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <vector>
#include <nlohmann/json.hpp>

#include "core/json_file.h"
#include "display/display_manager.h"
#include "support/temp_dir.h"

using namespace wt;

namespace {

EnvLookup env_of(std::map<std::string, std::string> vars) {
  return [vars](const char* name) -> std::optional<std::string> {
    auto it = vars.find(name);
    if (it == vars.end()) return std::nullopt;
    return it->second;
  };
}

void write_text(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

#ifndef _WIN32
// Puts a folder with a fake `xrdb` script first on PATH for the test's life.
class FakeXrdb {
 public:
  explicit FakeXrdb(const std::string& script_body) {
    const std::string path = dir_.file("xrdb");
    write_text(path, "#!/bin/sh\n" + script_body + "\n");
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    const char* old = std::getenv("PATH");
    // PATH is copied before it is changed, since setenv may invalidate the pointer that getenv
    // returned.
    old_path_ = old != nullptr ? old : "";
    ::setenv("PATH", (dir_.path() + ":" + old_path_).c_str(), 1);
  }
  // This body runs before dir_ is destroyed, so PATH no longer names the folder by then.
  ~FakeXrdb() { ::setenv("PATH", old_path_.c_str(), 1); }

 private:
  test::TempDir dir_;
  std::string old_path_;
};
#endif

}  // namespace

TEST(UiScale, PresetAndAutoRules) {
  struct Case {
    std::optional<WindowSize> window;
    const char* preset;
    double ratio;
    double expected;
  };
  // 40 px come off the height and the rest is measured against 580 px: (720 - 40) / 580 is about
  // 1.17.
  const double holds_720 = 680.0 / 580.0;  // what a 720 px high window holds (117 %)
  // A fixed preset asks for its own figure; auto asks for the larger of the density ratio and the
  // window's share of 1280 x 860. The result is then held to what the window allows, but never
  // goes below 1. At 3840 x 2160 the shares are 3.0 and about 2.51; the smaller one counts, and it
  // beats the ratio of 2.0.
  const Case cases[] = {
      {std::nullopt, "200", 2.0, 1.0},  // no window yet
      {WindowSize{1280, 860}, "auto", 1.0, 1.0},
      {WindowSize{1280, 860}, "125", 1.0, 1.25},
      {WindowSize{1280, 860}, "150", 1.0, 820.0 / 580.0},  // held to the window
      // A preset applies its own figure, not its share of the 1280 x 860 design.
      {WindowSize{1280, 720}, "100", 1.0, 1.0},
      {WindowSize{1280, 720}, "150", 1.0, holds_720},
      {WindowSize{1280, 720}, "auto", 2.0, holds_720},
      {WindowSize{1920, 1080}, "150", 1.0, 1.5},
      {WindowSize{1920, 1080}, "200", 1.0, 1040.0 / 580.0},
      {WindowSize{1024, 600}, "200", 1.0, 1.0},  // the smallest preset holds 100 %
      {WindowSize{3840, 2160}, "auto", 2.0, 2160.0 / 860.0},
      {WindowSize{3840, 2160}, "200", 2.0, 2.0},
      {WindowSize{640, 480}, "100", 1.0, 1.0},
      {WindowSize{640, 480}, "auto", 1.0, 1.0},
      {WindowSize{1280, 860}, "300", 1.35, 1.35},  // unknown preset: the ratio
      {WindowSize{2560, 860}, "125", 1.0, 1.25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.preset) + (c.window ? " " + std::to_string(c.window->w) + "x" +
                                                         std::to_string(c.window->h) : ""));
    EXPECT_NEAR(compute_ui_scale(c.window, c.preset, c.ratio), c.expected, 1e-9);
  }
  // "auto" at the detected ratio 1.0 is what it always was at every window preset:
  // the window's share of the design, never below 100 %.
  for (const WindowSize w : {WindowSize{1024, 600}, WindowSize{1280, 720}, WindowSize{1600, 900},
                             WindowSize{1920, 1080}, WindowSize{2200, 1240}, WindowSize{600, 450}}) {
    EXPECT_DOUBLE_EQ(compute_ui_scale(w, "auto", 1.0), std::max(1.0, std::min(w.w / 1280.0, w.h / 860.0)));
  }
  // This is the wish before the window limits it; compute_ui_scale gives about 1.17 for the same
  // input.
  EXPECT_DOUBLE_EQ(requested_ui_scale(WindowSize{1280, 720}, "150", 1.0), 1.5);
  // (450 - 40) / 580 would be about 0.71, so the floor of 1 applies.
  EXPECT_DOUBLE_EQ(max_ui_scale(WindowSize{600, 450}), 1.0);
  EXPECT_DOUBLE_EQ(ui_scale_multiplier("175", 1.0), 1.75);
  EXPECT_DOUBLE_EQ(ui_scale_multiplier("auto", 1.35), 1.35);
}

TEST(WindowPresets, SizesAndDesktopClamp) {
  struct Case {
    const char* mode;
    WindowSize desktop;
    WindowSize expected;
  };
  // The window stays 40 px narrower and 70 px lower than the desktop, so 1920 x 1080 leaves 1880 x
  // 1010. It does not shrink under 600 x 450, though a desktop of 620 x 480 would leave only 580 x
  // 410. An unknown mode such as 999 is sized like auto.
  const Case cases[] = {
      {"auto", {1366, 768}, {1024, 600}},  {"auto", {1920, 1080}, {1280, 720}},
      {"auto", {2560, 1440}, {1600, 900}}, {"auto", {3840, 2160}, {2200, 1240}},
      {"1920", {1920, 1080}, {1880, 1010}}, {"1280", {1024, 768}, {984, 698}},
      {"999", {1920, 1080}, {1280, 720}},  {"1600", {50, 50}, {1600, 900}},  // no usable desktop
      {"1024", {620, 480}, {600, 450}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.mode) + " " + std::to_string(c.desktop.w));
    EXPECT_EQ(target_window_size(c.mode, c.desktop), c.expected);
  }
}

TEST(DpiDetection, EnvironmentVariablesInOrder) {
  // GDK_SCALE is asked first, but 4 is out of range and is passed over for a later variable. Text
  // that is no number is passed over as well, and 1.254 is rounded to 1.25.
  EXPECT_EQ(dpi_ratio_from_env(env_of({{"GDK_SCALE", "4"}, {"QT_SCALE_FACTOR", "1.5"}})), 1.5);
  EXPECT_EQ(dpi_ratio_from_env(env_of({{"GDK_SCALE", "zwei"}, {"GDK_DPI_SCALE", "1.254"}})), 1.25);
  EXPECT_EQ(dpi_ratio_from_env(env_of({{"GDK_SCALE", "2"}, {"QT_SCALE_FACTOR", "1.5"}})), 2.0);
  EXPECT_EQ(dpi_ratio_from_env(env_of({{"GDK_SCALE", ""}, {"QT_SCALE_FACTOR", "0.5"}})), std::nullopt);
  // 1e400 is larger than a double can hold, and nan is no usable ratio, so nothing is left to
  // report.
  EXPECT_EQ(dpi_ratio_from_env(env_of({{"GDK_SCALE", "nan"}, {"QT_SCALE_FACTOR", "1e400"}})), std::nullopt);
}

TEST(DpiDetection, XResourcesAndDesktopSize) {
  // The ratio is the dpi over 96, so 144 gives 1.5 even after a line with 96. A plain 96 reports
  // nothing, and an unreadable value spoils the output although a usable line follows it.
  EXPECT_EQ(dpi_ratio_from_xrdb_output("Xft.antialias:\t1\nXft.dpi:\t96\nXft.dpi:\t144\n"), 1.5);
  EXPECT_EQ(dpi_ratio_from_xrdb_output("Xft.dpi:\t96\n"), std::nullopt);
  EXPECT_EQ(dpi_ratio_from_xrdb_output("Xft.dpi:\tviel\nXft.dpi:\t192\n"), std::nullopt);
  EXPECT_EQ(dpi_ratio_from_xrdb_output(""), std::nullopt);
#ifndef _WIN32  // X resources belong to Linux desktops
  {
    // Each fake sits in its own block, so that PATH is restored before the next one is set up. 120
    // / 96 gives 1.25.
    FakeXrdb fake("echo 'Xft.dpi:\t120'");
    EXPECT_EQ(dpi_ratio_from_xrdb(), 1.25);
  }
  {
    FakeXrdb fake("sleep 5");  // killed at the 0.6 s deadline
    EXPECT_EQ(dpi_ratio_from_xrdb(), std::nullopt);
  }
#endif
  // This desktop and the next are both 1440 px high, so the width makes the difference between
  // 1.35 and 2.0.
  EXPECT_EQ(dpi_ratio_from_desktop({2560, 1440}), 1.35);
  EXPECT_EQ(dpi_ratio_from_desktop({3440, 1440}), 2.0);
  EXPECT_EQ(dpi_ratio_from_desktop({1920, 1200}), 1.0);
}

TEST(DisplaySettingsFile, DefaultsRoundTripAndBrokenFiles) {
  test::TempDir dir;
  const std::string primary = dir.file("data.json"), alt = dir.file("base.json");
  DisplaySettings d = read_display_settings(primary, alt);
  EXPECT_EQ(d.scale_mode, "auto");
  EXPECT_FALSE(d.is_fullscreen);
  EXPECT_EQ(d.ui_scale_preset, "auto");

  write_text(alt, R"({"scale_mode": "1600"})");
  EXPECT_EQ(read_display_settings(primary, alt).scale_mode, "1600");  // the program's own folder

  ASSERT_TRUE(write_display_settings(primary, {"1920", true, "150", {}, {}, false, false, {}}));
  std::ifstream in(primary);
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(text, "{\n  \"scale_mode\": \"1920\",\n  \"is_fullscreen\": true,\n  \"ui_scale_preset\": \"150\"\n}\n");
  d = read_display_settings(primary, alt);
  EXPECT_EQ(d.scale_mode, "1920");
  EXPECT_TRUE(d.is_fullscreen);
  EXPECT_EQ(d.ui_scale_preset, "150");

  for (const char* broken : {"{kaputt", "[1, 2]", "", R"({"is_fullscreen": "ja", "scale_mode": null})"}) {
    SCOPED_TRACE(broken);
    write_text(primary, broken);
    d = read_display_settings(primary, alt);
    EXPECT_EQ(d.scale_mode, "auto");
    EXPECT_FALSE(d.is_fullscreen);
    EXPECT_EQ(d.ui_scale_preset, "auto");
  }
  write_text(primary, R"({"scale_mode": 999, "ui_scale_preset": "300"})");
  d = read_display_settings(primary, alt);
  EXPECT_EQ(d.scale_mode, "999");  // sized like "auto" by the preset table
  EXPECT_EQ(d.ui_scale_preset, "300");
}

// The window members come after the three older ones and only when known; a file
// without them reads as before, and members out of range or of the wrong kind are
// ignored pairwise.
TEST(DisplaySettingsFile, RememberedWindowMembers) {
  test::TempDir dir;
  const std::string path = dir.file("d.json");
  DisplaySettings s{"auto", false, "auto", WindowSize{1100, 780}, WindowPosition{-20, 35}, false, false, {}};
  ASSERT_TRUE(write_display_settings(path, s));
  std::ifstream in(path);
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(text,
            "{\n  \"scale_mode\": \"auto\",\n  \"is_fullscreen\": false,\n  \"ui_scale_preset\": \"auto\",\n"
            "  \"window_width\": 1100,\n  \"window_height\": 780,\n  \"window_x\": -20,\n  \"window_y\": 35\n}\n");
  const DisplaySettings back = read_display_settings(path, "");
  EXPECT_EQ(back.window_size, (WindowSize{1100, 780}));
  EXPECT_EQ(back.window_position, (WindowPosition{-20, 35}));

  const struct {
    const char* json;
    std::optional<WindowSize> size;
    std::optional<WindowPosition> pos;
  } cases[] = {
      {R"({"scale_mode": "1280", "is_fullscreen": false, "ui_scale_preset": "auto"})", {}, {}},
      {R"({"window_width": 599, "window_height": 700, "window_x": 0, "window_y": 0})", {}, WindowPosition{0, 0}},
      {R"({"window_width": 800, "window_height": 600.5})", {}, {}},
      {R"({"window_width": 800})", {}, {}},
      {R"({"window_width": "800", "window_height": 600})", {}, {}},
      {R"({"window_width": 99999999999, "window_height": 600})", {}, {}},
      {R"({"window_width": 800, "window_height": 600, "window_x": 40000, "window_y": 0})", WindowSize{800, 600}, {}},
      {R"({"window_width": 800, "window_height": 600, "window_x": null, "window_y": 5})", WindowSize{800, 600}, {}},
  };
  for (const auto& c : cases) {
    write_text(path, c.json);
    const DisplaySettings d = read_display_settings(path, "");
    EXPECT_EQ(d.window_size, c.size) << c.json;
    EXPECT_EQ(d.window_position, c.pos) << c.json;
  }
}

// The language is written only once the player has chosen one, after the other
// members; only "de" and "en" are read back (anything else: no choice).
TEST(DisplaySettingsFile, LanguageOnlyOnceChosen) {
  test::TempDir dir;
  const std::string path = dir.file("d.json");
  ASSERT_TRUE(write_display_settings(path, {"auto", false, "auto", {}, {}, false, false, "en"}));
  std::ifstream in(path);
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(text,
            "{\n  \"scale_mode\": \"auto\",\n  \"is_fullscreen\": false,\n  \"ui_scale_preset\": \"auto\",\n"
            "  \"language\": \"en\"\n}\n");
  EXPECT_EQ(read_display_settings(path, "").language, "en");
  for (const char* json : {R"({"language": "fr"})", R"({"language": 1})", R"({"scale_mode": "auto"})"}) {
    write_text(path, json);
    EXPECT_EQ(read_display_settings(path, "").language, "") << json;
  }
}

TEST(WindowPlacement, StartSizeAndUsablePositions) {
  // A dragged size wins over the preset but stays within the desktop.
  EXPECT_EQ(start_window_size(std::nullopt, "1280", {1920, 1080}), (WindowSize{1280, 720}));
  EXPECT_EQ(start_window_size(WindowSize{1000, 800}, "1280", {1920, 1080}), (WindowSize{1000, 800}));
  EXPECT_EQ(start_window_size(WindowSize{3000, 2000}, "1280", {1920, 1080}), (WindowSize{1880, 1010}));

  const std::vector<SDL_Rect> two_screens{{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}};
  const WindowSize w{1000, 700};
  // The window is 1000 px wide: at x = -900 it reaches 100 px into the first screen, at -950 only
  // 50. At y = 1030 there are 50 px left for the title strip, at 1050 only 30. The second screen
  // ends at x = 3200, so 3300 misses both.
  const struct {
    WindowPosition pos;
    bool usable;
  } cases[] = {
      {{100, 100}, true},     {{2000, 50}, true},     // either screen
      {{-900, 10}, true},     {{-950, 10}, false},    // 100 px of the title strip still show, 50 do not
      {{100, -5}, false},     {{100, 1050}, false},   // title bar above or below the screen
      {{3300, 10}, false},    {{100, 1030}, true},    // right of everything; the strip just fits
  };
  for (const auto& c : cases) {
    EXPECT_EQ(window_position_usable(c.pos, w, two_screens), c.usable) << c.pos.x << "," << c.pos.y;
  }
  // Without a known screen even the origin counts as unusable.
  EXPECT_FALSE(window_position_usable({0, 0}, w, {}));
}

TEST(DisplayManagerSetup, ConstructionReadsSettingsAndEnvironment) {
  test::TempDir dir;
  write_text(dir.file("d.json"), R"({"ui_scale_preset": "175"})");
  DisplayManager dm(dir.file("d.json"), "", env_of({{"GDK_SCALE", "2"}}));
  EXPECT_EQ(dm.detected_dpi_ratio, 2.0);
  EXPECT_EQ(dm.ui_scale_preset, "175");
  EXPECT_DOUBLE_EQ(dm.get_ui_scale(), 1.0);  // no window yet
  // Setting the preset writes the file at once, so a separate read already sees 125.
  dm.set_ui_scale_preset("125");
  EXPECT_EQ(read_display_settings(dir.file("d.json"), "").ui_scale_preset, "125");
}

// Colour-blind mode and calmer motion are written only while switched on, so the
// file of a player who never chose them keeps its old members and nothing more;
// a file without them (every older one) means both off.
TEST(DisplaySettingsFile, LookMembersOnlyWhileOn) {
  test::TempDir dir;
  const std::string path = dir.file("d.json");
  DisplaySettings s{"1280", false, "auto", {}, {}, true, true, {}};
  ASSERT_TRUE(write_display_settings(path, s));
  std::ifstream in(path);
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(text,
            "{\n  \"scale_mode\": \"1280\",\n  \"is_fullscreen\": false,\n  \"ui_scale_preset\": \"auto\",\n"
            "  \"color_blind_mode\": true,\n  \"reduce_motion\": true\n}\n");
  DisplaySettings back = read_display_settings(path, "");
  EXPECT_TRUE(back.color_blind_mode);
  EXPECT_TRUE(back.reduce_motion);

  const struct {
    const char* json;
    bool color_blind, calm;
  } cases[] = {
      {R"({"scale_mode": "1280", "is_fullscreen": false, "ui_scale_preset": "auto"})", false, false},
      {R"({"color_blind_mode": true})", true, false},
      {R"({"reduce_motion": "ja", "color_blind_mode": 1})", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    write_text(path, c.json);
    back = read_display_settings(path, "");
    EXPECT_EQ(back.color_blind_mode, c.color_blind);
    EXPECT_EQ(back.reduce_motion, c.calm);
  }
}
