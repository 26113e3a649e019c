// The settings screen itself, headless: a real window of its own display
// manager, a sound manager and a SQLite database in temporary folders, and input
// queued frame by frame from the window as it is then (the window changes size
// with fullscreen and presets).
#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <vector>

#include "audio/sound_manager.h"
#include "core/clock.h"
#include "core/json_file.h"
#include "core/play_settings.h"
#include "data/database.h"
#include "display/controls.h"
#include "display/display_manager.h"
#include "game/solo_mode.h"
#include "render/frame_runner.h"
#include "support/temp_dir.h"
#include "ui/layout.h"
#include "ui/menu.h"
#include "ui/session.h"
#include "ui/settings.h"
#include "ui/settings_layout.h"
#include "ui/settings_model.h"
#include "ui/widgets.h"
#include "support/test_helpers.h"

using namespace wt;

namespace {

using test::centre;

EnvLookup no_env() {
  return [](const char*) { return std::optional<std::string>{}; };
}

class SettingsScreenTest : public ::testing::Test {
 protected:
  using Step = std::function<void(Canvas&, frames::ScriptedInput&)>;

  void SetUp() override {
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS), 0) << SDL_GetError();
    // The widgets' own hover and click sounds stay out of the process's sound manager.
    set_widget_sound([](std::string_view) {});
    dm = std::make_unique<DisplayManager>(data.file("display_settings.json"), "", no_env());
    ASSERT_NE(dm->init_display(), nullptr) << SDL_GetError();
    canvas = std::make_unique<Canvas>(dm->renderer());
    DatabaseSettings settings;
    settings.sqlite_path = data.file("wimzel_towers.db");
    settings.key_file = key_file_paths(data.path(), base.path());
    database = std::make_unique<DatabaseManager>(settings);
    menu = std::make_unique<MainMenu>(*canvas, *database, data.path(), base.path());
    frames::set_frame_cap(false);
    frames::install_fullscreen_filter([this] { dm->toggle_fullscreen(); });
  }

  void TearDown() override {
    frames::clear_scripted_input();
    frames::set_frame_hook(nullptr);
    frames::remove_fullscreen_filter();
    set_widget_sound({});
    menu.reset();
    canvas.reset();
    dm.reset();
  }

  // Runs the screen; after each shown frame the next step queues the input for
  // the frame after it. Steps past the end close the screen with Escape.
  bool run(std::vector<Step> steps) {
    std::size_t next = 0;
    frames::set_frame_hook([&](Canvas& c, std::uint64_t) {
      frames::ScriptedInput in;
      if (next < steps.size()) {
        steps[next++](c, in);
      } else {
        in.key(0, SDLK_ESCAPE);
      }
      frames::set_scripted_input(in);
    });
    const bool back = run_settings_screen(*menu, sound, *dm);
    frames::set_frame_hook(nullptr);
    EXPECT_EQ(next, steps.size()) << "the screen closed before the script ended";
    return back;
  }

  SettingsLayout layout(const Canvas& c) const { return settings_layout(c.width(), c.height(), dm->get_ui_scale()); }

  // A click on the control that `pick` chooses from the layout of the moment.
  Step click(std::function<SDL_Rect(const SettingsLayout&)> pick) {
    return [this, pick](Canvas& c, frames::ScriptedInput& in) {
      const SDL_Point p = centre(pick(layout(c)));
      in.click(0, p.x, p.y);
    };
  }
  // Replaces the text of the open input dialog and confirms it with Return.
  static Step answer(const std::string& text) {
    return [text](Canvas&, frames::ScriptedInput& in) { in.key(0, SDLK_a, KMOD_CTRL).text(0, text).key(0, SDLK_RETURN); };
  }
  void sign_in_as(const std::string& name, const std::string& password) {
    const LoginResult r = database->login_account(name, password);
    ASSERT_TRUE(r.account);
    menu->current_user = r.account;
    menu->player_name = r.account->username;
  }

  test::TempDir data, base;
  std::unique_ptr<DisplayManager> dm;
  SoundManager sound{{data.file("sound_settings.json"), base.file("sound_settings.json"), data.file("music")}};
  std::unique_ptr<Canvas> canvas;
  std::unique_ptr<DatabaseManager> database;
  std::unique_ptr<MainMenu> menu;
};

}  // namespace

TEST_F(SettingsScreenTest, NameAndPasswordChangeThroughTheDialogs) {
  ASSERT_TRUE(database->register_account("Anna", "alt123").ok);
  ASSERT_TRUE(database->register_account("Bella", "b-pass").ok);
  ASSERT_TRUE(database->save_highscore("Anna", 900, 12.0, 20));
  sign_in_as("Anna", "alt123");

  const auto edit_name = click([](const SettingsLayout& l) { return l.profile.edit_name; });
  const auto edit_password = click([](const SettingsLayout& l) { return l.profile.edit_password; });
  EXPECT_TRUE(run({edit_name, answer("Bella")}));  // taken: refused
  EXPECT_TRUE(run({edit_name, answer("Anna")}));   // unchanged
  EXPECT_EQ(menu->player_name, "Anna");
  EXPECT_FALSE(session::load_name(data.path(), base.path()).has_value());  // nothing saved

  EXPECT_TRUE(run({edit_name, answer("Carla"), edit_password, answer("  neu456  ")}));
  EXPECT_EQ(menu->player_name, "Carla");
  EXPECT_EQ(session::load_name(data.path(), base.path()), "Carla");
  ASSERT_TRUE(menu->current_user);
  EXPECT_EQ(menu->current_user->username, "Carla");
  EXPECT_EQ(menu->current_user->password_plain, "neu456");
  EXPECT_TRUE(database->login_account("Carla", "neu456").ok);
  ASSERT_EQ(database->get_top_highscores().size(), 1u);
  EXPECT_EQ(database->get_top_highscores()[0].player_name, "Carla");
}

TEST_F(SettingsScreenTest, SignOutEndsInTheSignInDialog) {
  ASSERT_TRUE(database->register_account("Anna", "alt123").ok);
  sign_in_as("Anna", "alt123");
  menu->_save_session("Anna");
  const auto sign_out = click([](const SettingsLayout& l) { return l.profile.sign_out; });
  // The sign-in dialog opens; closing the window there ends the program.
  const auto close_window = [](Canvas&, frames::ScriptedInput& in) { in.quit(0); };
  EXPECT_FALSE(run({sign_out, close_window}));
  EXPECT_FALSE(menu->current_user.has_value());
  EXPECT_FALSE(session::load_name(data.path(), base.path()).has_value());
}

TEST_F(SettingsScreenTest, SoundAndDisplayControlsActAtOnceAndPersist) {
  const auto tab = [this](std::size_t i) { return click([i](const SettingsLayout& l) { return l.tabs[i]; }); };
  EXPECT_TRUE(run({
      tab(1),
      click([](const SettingsLayout& l) { return l.sound.effects.louder; }),
      click([](const SettingsLayout& l) { return l.sound.music.quieter; }),
      click([](const SettingsLayout& l) { return l.sound.effects.toggle; }),
      tab(2),
      click([](const SettingsLayout& l) { return l.display.fullscreen; }),
      click([](const SettingsLayout& l) { return l.display.window_presets[1]; }),  // 1280 × 720, leaves fullscreen
      click([](const SettingsLayout& l) { return l.display.scale_presets[3]; }),   // 150 %
  }));
  EXPECT_DOUBLE_EQ(sound.sfx_volume, 0.9);
  EXPECT_DOUBLE_EQ(sound.music_volume, 0.0);
  EXPECT_FALSE(sound.sfx_enabled);
  EXPECT_FALSE(dm->is_fullscreen);
  EXPECT_EQ(dm->scale_mode, "1280");
  EXPECT_EQ(dm->ui_scale_preset, "150");
  int w = 0, h = 0;
  SDL_GetWindowSize(dm->window(), &w, &h);
  EXPECT_EQ((WindowSize{w, h}), target_window_size("1280", dm->detect_desktop_size()));

  // What a restart reads back.
  const SoundManager restarted_sound({data.file("sound_settings.json"), "", data.file("music")});
  EXPECT_DOUBLE_EQ(restarted_sound.sfx_volume, 0.9);
  EXPECT_DOUBLE_EQ(restarted_sound.music_volume, 0.0);
  EXPECT_FALSE(restarted_sound.sfx_enabled);
  const DisplaySettings saved = read_display_settings(data.file("display_settings.json"), "");
  EXPECT_EQ(saved.scale_mode, "1280");
  EXPECT_FALSE(saved.is_fullscreen);
  EXPECT_EQ(saved.ui_scale_preset, "150");
}

SDL_Event pad_press(Uint8 button) {
  SDL_Event e{};
  e.type = SDL_CONTROLLERBUTTONDOWN;
  e.cbutton.button = button;
  return e;
}

// The controls tab by mouse, by keyboard focus alone and by gamepad focus; the
// keys it stores steer a solo game started afterwards (a restart reads the file).
TEST_F(SettingsScreenTest, ControlsTabRebindsByMouseKeyboardAndGamepad) {
  const auto slot = [this](std::size_t row, std::size_t col) {
    return click([row, col](const SettingsLayout& l) { return l.controls.slots[row][col]; });
  };
  const auto keys = [](std::vector<SDL_Keycode> list) {
    return [list](Canvas&, frames::ScriptedInput& in) {
      for (const SDL_Keycode k : list) in.key(0, k);
    };
  };
  const auto pad = [](Uint8 button) {
    return [button](Canvas&, frames::ScriptedInput& in) { in.at(0, pad_press(button)); };
  };
  std::vector<SDL_Keycode> to_gamepad_drop(15, SDLK_TAB);  // Gamepad button to the drop row's second slot
  to_gamepad_drop.push_back(SDLK_RETURN);
  EXPECT_TRUE(run({
      keys({SDLK_TAB, SDLK_TAB, SDLK_TAB, SDLK_TAB, SDLK_RETURN}),  // the ring onto "Steuerung", pressed
      slot(0, 0), keys({SDLK_j}),       // "Nach links": J instead of ←
      slot(0, 1), keys({SDLK_d, SDLK_ESCAPE}),  // D belongs to "Nach rechts": refused; Escape keeps A
      keys({SDLK_TAB, SDLK_TAB, SDLK_RETURN}),  // from "Steuerung" on to "Gamepad", pressed
      keys(to_gamepad_drop), pad(SDL_CONTROLLER_BUTTON_B),  // B drops too
      pad(SDL_CONTROLLER_BUTTON_DPAD_RIGHT), pad(SDL_CONTROLLER_BUTTON_A),  // the third slot, by the pad
      pad(SDL_CONTROLLER_BUTTON_X),     // taken by "Zurückdrehen": still waiting
      pad(SDL_CONTROLLER_BUTTON_LEFTSTICK),
      click([](const SettingsLayout& l) { return l.controls.color_blind; }),
  }));
  const KeyBindings saved = read_key_bindings(menu->controls_file(), "");
  EXPECT_EQ(saved.slots(InputDevice::Keyboard, PlayAction::MoveLeft), (KeyBindings::Slots{SDLK_j, SDLK_a, NO_BINDING}));
  EXPECT_EQ(saved.slots(InputDevice::Gamepad, PlayAction::Drop),
            (KeyBindings::Slots{SDL_CONTROLLER_BUTTON_A, SDL_CONTROLLER_BUTTON_B, SDL_CONTROLLER_BUTTON_LEFTSTICK}));
  EXPECT_TRUE(dm->color_blind_mode);
  EXPECT_TRUE(read_display_settings(data.file("display_settings.json"), "").color_blind_mode);

  SoloModeOptions options;
  options.database = database.get();
  options.scale = [] { return 1.0; };
  options.controls = saved;
  SoloMode solo(*canvas, "Anna", options);
  const auto nudged_by = [&solo](SDL_Keycode key) {
    const double before = solo.rules().control.target_x_offset;
    SDL_Event down{};
    down.type = SDL_KEYDOWN;
    down.key.keysym.sym = key;
    SDL_Event up = down;
    up.type = SDL_KEYUP;
    const SDL_Event events[] = {down, up};
    solo.frame(events);
    return solo.rules().control.target_x_offset - before;
  };
  EXPECT_LT(nudged_by(SDLK_j), 0.0);
  EXPECT_EQ(nudged_by(SDLK_LEFT), 0.0);  // given away
  EXPECT_LT(nudged_by(SDLK_a), 0.0);
}

// Escape only stops the waiting (the screen stays); the defaults come back whole.
TEST_F(SettingsScreenTest, ControlsTabEscapeStopsWaitingAndDefaultsComeBack) {
  const auto at = [this](std::function<SDL_Rect(const ControlsTabLayout&)> pick) {
    return click([pick](const SettingsLayout& l) { return pick(l.controls); });
  };
  EXPECT_TRUE(run({
      click([](const SettingsLayout& l) { return l.tabs[3]; }),
      at([](const ControlsTabLayout& t) { return t.slots[4][0]; }),
      [](Canvas&, frames::ScriptedInput& in) { in.key(0, SDLK_ESCAPE); },
      at([](const ControlsTabLayout& t) { return t.slots[4][0]; }),
      [](Canvas&, frames::ScriptedInput& in) { in.key(0, SDLK_DELETE); },  // "Drop" without a key
  }));
  EXPECT_FALSE(read_key_bindings(menu->controls_file(), "").action_for_key(SDLK_SPACE));
  EXPECT_TRUE(run({
      click([](const SettingsLayout& l) { return l.tabs[3]; }),
      at([](const ControlsTabLayout& t) { return t.restore; }),
  }));
  EXPECT_EQ(read_key_bindings(menu->controls_file(), ""), KeyBindings::standard());
}

TEST_F(SettingsScreenTest, F11RecoloursTheFullscreenButtonAtOnce) {
  // A spot of the button's fill left of its icon and caption.
  const auto fill_of_button = [this](Canvas& c) {
    const SDL_Rect b = layout(c).display.fullscreen;
    return c.read_pixel(b.x + 4, b.y + b.h / 2);
  };
  Color before, after;
  EXPECT_TRUE(run({
      click([](const SettingsLayout& l) { return l.tabs[2]; }),
      [&](Canvas& c, frames::ScriptedInput& in) {
        before = fill_of_button(c);
        in.key(0, SDLK_F11);  // the application's key, not the button
      },
      [&](Canvas& c, frames::ScriptedInput&) { after = fill_of_button(c); },
  }));
  EXPECT_TRUE(dm->is_fullscreen);
  EXPECT_EQ(before, Color(PANEL_BG));
  EXPECT_EQ(after, Color(235, 250, 242));
}

// The sound controls on a sound manager of their own: the steps, the silence
// while effects are off, and what each click sounds like.
TEST(SettingsSoundActions, VolumeStepsAndSilenceWhileEffectsAreOff) {
  test::TempDir dir;
  clock::set_ticks_ms(100'000);
  SoundManager sound({dir.file("sound_settings.json"), "", dir.file("music")});
  ASSERT_TRUE(sound.enabled) << "no mixer under the dummy audio driver";

  EXPECT_EQ(apply_sound_action(sound, SoundAction::EffectsLouder), "click");
  EXPECT_DOUBLE_EQ(sound.sfx_volume, 0.9);
  apply_sound_action(sound, SoundAction::EffectsLouder);
  apply_sound_action(sound, SoundAction::EffectsLouder);
  EXPECT_EQ(sound.sfx_volume, 1.0);
  apply_sound_action(sound, SoundAction::MusicQuieter);
  EXPECT_EQ(sound.music_volume, 0.0);
  apply_sound_action(sound, SoundAction::MusicLouder);
  EXPECT_EQ(sound.music_volume, 0.1);

  // Effects off: no sound for the switch itself, silent tests, 0 % shown, volume kept.
  EXPECT_EQ(apply_sound_action(sound, SoundAction::ToggleEffects), "");
  for (SoundAction test : {SoundAction::TestJelly, SoundAction::TestBling, SoundAction::TestWhoosh}) {
    clock::advance_ms(500);
    EXPECT_EQ(apply_sound_action(sound, test), "");
  }
  EXPECT_EQ(volume_percent(sound.sfx_volume, sound.sfx_enabled), 0);
  EXPECT_EQ(sound.sfx_volume, 1.0);
  // On again: "click", and the tests sound.
  EXPECT_EQ(apply_sound_action(sound, SoundAction::ToggleEffects), "click");
  EXPECT_EQ(apply_sound_action(sound, SoundAction::TestBling), "bling");
  EXPECT_EQ(apply_sound_action(sound, SoundAction::TestWhoosh), "drop");
  EXPECT_TRUE(apply_sound_action(sound, SoundAction::TestJelly).starts_with("jelly_"));
  clock::set_ticks_ms(std::nullopt);
}

TEST(SettingsDisplayActions, WindowPresetWhileFullscreenReturnsToAWindow) {
  ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
  test::TempDir dir;
  DisplayManager display(dir.file("display_settings.json"), "", no_env());
  ASSERT_NE(display.init_display(), nullptr) << SDL_GetError();
  bool caption = false;
  EXPECT_EQ(apply_fullscreen_toggle(display, caption).text, "Vollbildmodus aktiviert!");
  ASSERT_TRUE(caption);
  ASSERT_TRUE(display.is_fullscreen);

  const Feedback f = apply_window_preset(display, WINDOW_PRESETS[0], caption);
  EXPECT_EQ(f.text, "Fenstergröße auf 1024 × 600 gesetzt!");
  EXPECT_FALSE(caption);
  EXPECT_FALSE(display.is_fullscreen);
  EXPECT_EQ(fullscreen_look(caption, display.is_fullscreen).caption, "Vollbild: AUS");
  int w = 0, h = 0;
  SDL_GetWindowSize(display.window(), &w, &h);
  EXPECT_EQ((WindowSize{w, h}), target_window_size("1024", display.detect_desktop_size()));
  EXPECT_FALSE((SDL_GetWindowFlags(display.window()) & SDL_WINDOW_FULLSCREEN) != 0);

  EXPECT_EQ(apply_scale_preset(display, SCALE_PRESETS[4]).text, "GUI-Skalierung auf 175% (Sehr Groß) gesetzt!");
  // The small window holds 100 %: the line says so, and "Auto" shows what it would apply.
  EXPECT_DOUBLE_EQ(display.get_requested_ui_scale(), 1.75);
  EXPECT_DOUBLE_EQ(display.get_ui_scale(), 1.0);
  EXPECT_EQ(current_scale_line(display.get_ui_scale(), display.get_requested_ui_scale()),
            "Aktuell: 100% (175% passt nicht ins Fenster):");
  EXPECT_EQ(auto_scale_caption(display.get_auto_ui_scale()), "Auto (100%)");
  display.close_display();
}

// "Geist anzeigen" sits in the statistics box's corner clear of its lines, and
// is remembered in the play settings of the data folder.
TEST_F(SettingsScreenTest, GhostSwitchIsRememberedInThePlaySettings) {
  const SettingsLayout l = layout(*canvas);
  const SDL_Rect& g = l.profile.ghost, &box = l.profile.stats_box;
  const SDL_Rect& german = l.profile.languages[0];
  EXPECT_TRUE(g.x >= box.x + static_cast<int>(300 * l.c) && g.x + g.w <= box.x + box.w && g.y >= box.y &&
              g.y + g.h <= box.y + box.h)
      << "right of the statistics, inside their box";
  EXPECT_GE(g.y, german.y + german.h) << "under the language buttons";
  EXPECT_FALSE(read_play_settings(data.path()).show_ghost);
  const auto ghost = click([](const SettingsLayout& s) { return s.profile.ghost; });
  EXPECT_TRUE(run({ghost}));
  EXPECT_TRUE(read_play_settings(data.path()).show_ghost);
  EXPECT_TRUE(run({ghost}));
  EXPECT_FALSE(read_play_settings(data.path()).show_ghost);
}

// The language buttons switch at once: the screen goes on (made anew in the new
// language) and the choice is in the display settings; the other language's
// button switches back.
TEST_F(SettingsScreenTest, LanguageSwitchesAtOnceAndIsRemembered) {
  const auto language_in_file = [this] {
    const auto obj = read_json_object(data.file("display_settings.json"), 64 * 1024);
    return obj && obj->contains("language") ? (*obj)["language"].get<std::string>() : std::string();
  };
  EXPECT_TRUE(run({click([](const SettingsLayout& l) { return l.profile.languages[1]; }),
                   [&](Canvas&, frames::ScriptedInput&) {
                     EXPECT_EQ(current_language(), Language::English);
                     EXPECT_EQ(language_in_file(), "en");
                   },
                   click([](const SettingsLayout& l) { return l.profile.languages[0]; })}));
  EXPECT_EQ(current_language(), Language::German);
  EXPECT_EQ(language_in_file(), "de");
  EXPECT_EQ(dm->language, "de");
  set_language(Language::German);
}
