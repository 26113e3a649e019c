// wt-screens: runs the real game (the same run_application as wimzel-towers)
// headless with scripted input, at full speed.
//
//   wt-screens shots <folder>   PNGs of the sign-in dialog, the main menu, the
//                               leaderboard (both tabs), the settings, a solo game, the
//                               lobby (with the focus ring) and a battle
//                               against the computer, for the README
//   wt-screens flow             registers "Tester", starts solo, pauses it with
//                               Escape and leaves it with "Beenden", opens the
//                               leaderboard and quits
//   wt-screens settings         registers "Tester", renames the account and
//                               changes its password in the settings, turns the
//                               effects up and the music down, picks the 125 %
//                               scale and the 1024 window, signs out and signs in
//                               again with the new name and password, and quits
//   wt-screens settings-restart signs in as the renamed player (name remembered),
//                               prints the sound and display settings the game
//                               started with, turns the effects up once more, quits
//   wt-screens uninstall        registers, confirms the uninstall in the settings
//                               by holding the red button; the game ends
//   wt-screens gamepad          from start-up to a finished battle without a mouse:
//                               registers "Pad" by keyboard alone (Tab, Return),
//                               then only a virtual gamepad: main menu, lobby
//                               (computer, "Leicht", a race to 1 block), waiting
//                               room, the battle to its banner, the main menu
//                               again and "Spiel Beenden"; the game must end by
//                               itself, else the exit status is 3
//   wt-screens first-frame      quits right after the sign-in dialog's first frame
//   wt-screens fit-shots <folder>
//                               PNGs of the places where text meets its box: a
//                               player with a 32-character name, the settings'
//                               display tab at 1280 x 720 with 100 % and 150 %,
//                               a battle against the computer at 1280 x 720 and
//                               a solo game at 1024 x 600 with 200 % (on a
//                               pretended 1920 x 1080 desktop, so the window
//                               presets are not held to the dummy driver's)
//   wt-screens host             registers "Gastgeber", opens a room from the
//                               lobby and waits in it at the real frame rate
//                               until something else ends the program (a
//                               signal; the script gives up after some minutes)
//
// The game keeps its data beside the executable when that folder is writable,
// so run a copy in a fresh folder for a fresh database (tools/screenshots.sh).
// Exit status: the game's own, or 3 when the script did not finish in time.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "audio/sound_manager.h"
#include "core/config.h"
#include "core/translation.h"
#include "data/database.h"
#include "display/display_manager.h"
#include "game/app.h"
#include "core/banner_layout.h"
#include "render/frame_runner.h"
#include "render/hud.h"
#include "ui/layout.h"
#include "ui/lobby_layout.h"
#include "ui/settings_layout.h"
#include "virtual_pad.h"

using namespace wt;

namespace {

// Steps run from the frame hook: each waits some presented frames, then looks at
// the window's current size and queues input for the next frame.
class Driver {
 public:
  using Action = std::function<void(Canvas&, frames::ScriptedInput&)>;

  Driver& after(std::uint64_t frames, Action action) {
    steps_.push_back({frames, std::move(action)});
    return *this;
  }

  void install() {
    frames::set_frame_cap(false);
    frames::set_frame_hook([this](Canvas& canvas, std::uint64_t frame) { on_frame(canvas, frame); });
  }

  // The virtual gamepad, plugged in on first use (SDL runs by then: steps run
  // in the frame hook).
  tools::VirtualPad& pad() {
    if (!pad_) pad_.emplace();
    return *pad_;
  }

  // The game must end by itself within `frames` frames after the last step,
  // instead of being closed by the script.
  void must_end_by_itself(std::uint64_t frames) { end_within_ = frames; }

 private:
  struct Step {
    std::uint64_t wait;
    Action action;
  };

  // A script that went astray must not spin for ever.
  static constexpr std::uint64_t MAX_FRAMES = 20000;

  void on_frame(Canvas& canvas, std::uint64_t frame) {
    if (frame > MAX_FRAMES) {
      std::printf("wt-screens: script did not finish by frame %llu\n", static_cast<unsigned long long>(frame));
      std::_Exit(3);
    }
    if (next_ >= steps_.size()) {
      if (end_within_ > 0) {
        if (frame > due_ + end_within_) {
          std::printf("wt-screens: the game did not end by itself\n");
          std::_Exit(3);
        }
        return;
      }
      // Script done: close the window until the program has ended (once for a
      // game screen, once more for the main menu).
      if (frame % 10 == 0) frames::set_scripted_input(frames::ScriptedInput{}.quit(0));
      return;
    }
    if (frame < due_) return;
    frames::ScriptedInput input;
    steps_[next_].action(canvas, input);
    if (!input.entries().empty()) frames::set_scripted_input(std::move(input));
    ++next_;
    if (next_ < steps_.size()) due_ = frame + steps_[next_].wait;
  }

  std::vector<Step> steps_;
  std::size_t next_ = 0;
  std::uint64_t due_ = 0;
  std::optional<tools::VirtualPad> pad_;
  std::uint64_t end_within_ = 0;
};

double scale() { return display_mgr().get_ui_scale(); }
int mid_x(const SDL_Rect& r) { return r.x + r.w / 2; }
int mid_y(const SDL_Rect& r) { return r.y + r.h / 2; }
void click(frames::ScriptedInput& in, const SDL_Rect& r) { in.click(0, mid_x(r), mid_y(r)); }

AuthLayout auth(const Canvas& c, bool registering) { return auth_layout(registering, c.width(), c.height(), scale()); }
MainMenuLayout menu(const Canvas& c) { return main_menu_layout(c.width(), c.height(), scale()); }

// Fills the sign-in form (switching to registration first when asked) and submits.
void sign_in_steps(Driver& d, const std::string& name, const std::string& password, bool registering,
                   const std::string& shot = {}) {
  if (registering) d.after(2, [](Canvas& c, auto& in) { click(in, auth(c, false).switch_button); });
  d.after(3, [=](Canvas& c, auto& in) {
    const AuthLayout l = auth(c, registering);
    click(in, l.user);
    in.text(0, name);
    click(in, l.password);
    in.text(0, password);
    if (registering) {
      click(in, l.confirm);
      in.text(0, password);
    }
  });
  if (!shot.empty()) d.after(3, [=](Canvas& c, auto&) { c.save_png(shot); });
  d.after(2, [=](Canvas& c, auto& in) { click(in, auth(c, registering).submit); });
}

void menu_click(Driver& d, std::uint64_t wait, std::size_t button) {
  d.after(wait, [=](Canvas& c, auto& in) { click(in, menu(c).buttons[button]); });
}

void key(Driver& d, std::uint64_t wait, SDL_Keycode k) {
  d.after(wait, [=](Canvas&, auto& in) { in.key(0, k); });
}

void shot(Driver& d, std::uint64_t wait, const std::string& path) {
  d.after(wait, [=](Canvas& c, auto&) {
    if (!c.save_png(path)) std::printf("wt-screens: %s not written\n", path.c_str());
  });
}

constexpr std::size_t SOLO = 0, MULTI = 1, LEADERBOARD = 2, SETTINGS = 3, EXIT = 4;
constexpr std::size_t PROFILE_TAB = 0, SOUND_TAB = 1, DISPLAY_TAB = 2, CONTROLS_TAB = 3;

// A click on a control of the settings screen, placed for the window as it is then.
void settings_click(Driver& d, std::uint64_t wait, std::function<SDL_Rect(const SettingsLayout&)> pick) {
  d.after(wait, [=](Canvas& c, auto& in) { click(in, pick(settings_layout(c.width(), c.height(), scale()))); });
}

void settings_tab(Driver& d, std::uint64_t wait, std::size_t tab) {
  settings_click(d, wait, [=](const SettingsLayout& l) { return l.tabs[tab]; });
}

// Replaces the text of the open input dialog and confirms it with Return.
void answer_dialog(Driver& d, std::uint64_t wait, const std::string& text) {
  d.after(wait, [=](Canvas&, auto& in) {
    in.key(0, SDLK_a, KMOD_CTRL);
    in.text(0, text);
    in.key(0, SDLK_RETURN);
  });
}

void settings_steps(Driver& d) {
  sign_in_steps(d, "Tester", "geheim1", /*registering=*/true);
  menu_click(d, 10, SETTINGS);
  settings_click(d, 3, [](const SettingsLayout& l) { return l.profile.edit_name; });
  answer_dialog(d, 3, "Turmbauer");
  settings_click(d, 3, [](const SettingsLayout& l) { return l.profile.edit_password; });
  answer_dialog(d, 3, "  neu456  ");  // stored without the blanks
  settings_tab(d, 3, SOUND_TAB);
  settings_click(d, 3, [](const SettingsLayout& l) { return l.sound.effects.louder; });
  settings_click(d, 3, [](const SettingsLayout& l) { return l.sound.music.quieter; });
  settings_tab(d, 3, DISPLAY_TAB);
  settings_click(d, 3, [](const SettingsLayout& l) { return l.display.scale_presets[2]; });   // 125 %
  settings_click(d, 3, [](const SettingsLayout& l) { return l.display.window_presets[0]; });  // 1024 × 600
  settings_tab(d, 3, PROFILE_TAB);
  settings_click(d, 3, [](const SettingsLayout& l) { return l.profile.sign_out; });
  // The sign-in dialog, with an empty name field.
  sign_in_steps(d, "Turmbauer", "neu456", /*registering=*/false);
  menu_click(d, 10, EXIT);
}

void settings_restart_steps(Driver& d) {
  // The remembered name fills the name field; only the password is typed.
  d.after(3, [](Canvas& c, auto& in) {
    click(in, auth(c, false).password);
    in.text(0, "neu456");
    click(in, auth(c, false).submit);
  });
  menu_click(d, 10, SETTINGS);
  d.after(3, [](Canvas&, auto&) {
    const SoundManager& s = sound_mgr();
    const DisplayManager& dm = display_mgr();
    std::printf("settings: sfx_volume=%.2f music_volume=%.2f ui_scale_preset=%s scale_mode=%s\n", s.sfx_volume,
                s.music_volume, dm.ui_scale_preset.c_str(), dm.scale_mode.c_str());
  });
  settings_tab(d, 1, SOUND_TAB);
  settings_click(d, 3, [](const SettingsLayout& l) { return l.sound.effects.louder; });
  key(d, 3, SDLK_ESCAPE);
  menu_click(d, 10, EXIT);
}

void uninstall_steps(Driver& d) {
  sign_in_steps(d, "Tester", "geheim1", /*registering=*/true);
  menu_click(d, 10, SETTINGS);
  settings_click(d, 3, [](const SettingsLayout& l) { return l.profile.uninstall; });
  // Onto the red button and down, never up: the dialog confirms after 2 seconds.
  d.after(3, [](Canvas& c, auto& in) {
    const SDL_Rect hold = confirm_dialog_layout(c.width(), c.height(), scale()).hold;
    in.mouse_move(0, mid_x(hold), mid_y(hold));
    SDL_Event press{};
    press.type = SDL_MOUSEBUTTONDOWN;
    press.button.button = SDL_BUTTON_LEFT;
    press.button.state = SDL_PRESSED;
    press.button.x = mid_x(hold);
    press.button.y = mid_y(hold);
    in.at(0, press);
  });
  // The game ends by itself long before this step; until then the script holds.
  d.after(15000, [](Canvas&, auto&) {});
}

// Escape pauses a running solo game (or asks before a running battle is left);
// the choice card's right button then leaves.
void leave_running_game(Driver& d, std::uint64_t wait) {
  key(d, wait, SDLK_ESCAPE);
  d.after(2, [](Canvas& c, auto& in) {
    click(in, to_sdl(layout::choice_card_layout(c.width(), c.height(), scale()).right_button));
  });
}

void flow_steps(Driver& d) {
  sign_in_steps(d, "Tester", "geheim1", /*registering=*/true);
  menu_click(d, 10, SOLO);
  key(d, 60, SDLK_SPACE);  // one piece dropped
  leave_running_game(d, 60);
  menu_click(d, 10, LEADERBOARD);
  key(d, 10, SDLK_ESCAPE);
  menu_click(d, 10, EXIT);
}

// A battle against the computer ("Mittel", a race to 15 blocks) from the lobby's
// computer tab: ready in the waiting room, a few pieces dropped, then the shot,
// and Escape and "Verlassen" back to the main menu. The computer plays on the wall clock in a
// thread of its own, so the battle runs at the real 60 frames per second.
// An empty lobby_path takes no picture of the lobby.
void battle_shot_steps(Driver& d, const std::string& lobby_path, const std::string& path) {
  menu_click(d, 10, MULTI);
  const auto lobby = [](const Canvas& c) { return lobby_layout(c.width(), c.height(), scale()); };
  if (!lobby_path.empty()) {
    // The lobby with the keyboard's focus ring on "Server erstellen" (arrow down
    // shows it on the first tab, Tab goes on in screen order).
    key(d, 5, SDLK_DOWN);
    d.after(1, [](Canvas&, auto& in) {
      for (int i = 0; i < 10; ++i) in.key(0, SDLK_TAB);
    });
    shot(d, 5, lobby_path);
  }
  d.after(5, [=](Canvas& c, auto& in) { click(in, lobby(c).computer_tab); });
  d.after(5, [=](Canvas& c, auto& in) { click(in, lobby(c).create); });
  d.after(20, [](Canvas& c, auto& in) {
    frames::set_frame_cap(true);
    click(in, waiting_room_layout(c.width(), c.height(), scale()).ready);
  });
  const SDL_Keycode moves[] = {SDLK_SPACE, SDLK_UP, SDLK_SPACE, SDLK_LEFT, SDLK_SPACE, SDLK_SPACE};
  for (SDL_Keycode k : moves) key(d, 60, k);
  shot(d, 120, path);
  d.after(1, [](Canvas&, auto&) { frames::set_frame_cap(false); });
  leave_running_game(d, 1);
}

void shot_steps(Driver& d, const std::string& folder) {
  sign_in_steps(d, "Wimzel", "turm123", /*registering=*/true, folder + "/sign-in.png");
  shot(d, 30, folder + "/main-menu.png");
  menu_click(d, 1, LEADERBOARD);
  shot(d, 10, folder + "/leaderboard.png");
  d.after(1, [](Canvas& c, auto& in) { click(in, leaderboard_layout(c.width(), c.height(), scale()).ratings_tab); });
  shot(d, 10, folder + "/leaderboard-ratings.png");  // without a game server: the line that says so
  key(d, 1, SDLK_ESCAPE);
  menu_click(d, 10, SETTINGS);
  shot(d, 10, folder + "/settings-profile.png");
  settings_tab(d, 1, SOUND_TAB);
  shot(d, 10, folder + "/settings-sound.png");
  settings_tab(d, 1, DISPLAY_TAB);
  shot(d, 10, folder + "/settings-display.png");
  settings_tab(d, 1, CONTROLS_TAB);
  shot(d, 10, folder + "/settings-controls.png");
  key(d, 1, SDLK_ESCAPE);
  menu_click(d, 10, SOLO);
  for (int i = 0; i < 6; ++i) key(d, 70, i % 2 == 0 ? SDLK_UP : SDLK_SPACE);
  shot(d, 90, folder + "/solo.png");
  leave_running_game(d, 1);
  battle_shot_steps(d, folder + "/lobby.png", folder + "/battle.png");
  menu_click(d, 10, EXIT);
}

// Window preset (0: 1024, 1: 1280, ...) and UI scale preset (0: auto, 1: 100,
// ... 5: 200) picked in the settings' display tab, which stays open.
void display_presets(Driver& d, std::size_t window, std::size_t ui_scale) {
  menu_click(d, 10, SETTINGS);
  settings_tab(d, 3, DISPLAY_TAB);
  settings_click(d, 3, [=](const SettingsLayout& l) { return l.display.window_presets[window]; });
  settings_click(d, 3, [=](const SettingsLayout& l) { return l.display.scale_presets[ui_scale]; });
}

void fit_shot_steps(Driver& d, const std::string& folder) {
  d.after(0, [](Canvas&, auto&) {
    display_mgr().desktop_width = 1920;
    display_mgr().desktop_height = 1080;
  });
  sign_in_steps(d, "Maximilian-Alexander Wimzelbauer", "turm123", /*registering=*/true);
  display_presets(d, 1, 1);
  shot(d, 5, folder + "/settings-1280x720-100.png");
  settings_click(d, 1, [](const SettingsLayout& l) { return l.display.scale_presets[3]; });
  shot(d, 5, folder + "/settings-1280x720-150.png");
  settings_click(d, 1, [](const SettingsLayout& l) { return l.display.scale_presets[0]; });
  key(d, 3, SDLK_ESCAPE);
  battle_shot_steps(d, "", folder + "/battle-1280x720.png");
  display_presets(d, 0, 5);
  key(d, 3, SDLK_ESCAPE);
  menu_click(d, 10, SOLO);
  for (int i = 0; i < 8; ++i) key(d, 50, i % 2 == 0 ? SDLK_UP : SDLK_SPACE);
  d.after(40, [](Canvas&, auto& in) {
    for (int i = 0; i < 4; ++i) in.key(i, SDLK_LEFT);
  });
  shot(d, 30, folder + "/solo-1024x600-200.png");
  key(d, 1, SDLK_ESCAPE);
  menu_click(d, 10, EXIT);
}

// Gamepad buttons tapped `wait` frames from now and then every 3 frames: down
// for one frame, then up.
void pad_taps(Driver& d, std::uint64_t wait, std::initializer_list<SDL_GameControllerButton> buttons) {
  for (SDL_GameControllerButton b : buttons) {
    d.after(wait, [&d, b](Canvas&, auto&) { d.pad().button(b, true); });
    d.after(1, [&d, b](Canvas&, auto&) { d.pad().button(b, false); });
    wait = 2;
  }
}

void gamepad_steps(Driver& d) {
  // The real frame rate: the computer plays on the wall clock.
  d.after(0, [&d](Canvas&, auto&) {
    frames::set_frame_cap(true);
    if (!d.pad().ok()) std::printf("wt-screens: no virtual gamepad: %s\n", SDL_GetError());
  });
  // Sign-in by keyboard: Shift+Tab to the mode switch and Return (registration),
  // then Tab through name, password and its repetition to the submit button.
  d.after(3, [](Canvas&, auto& in) { in.key(0, SDLK_TAB, KMOD_LSHIFT); });
  key(d, 1, SDLK_RETURN);
  for (const char* text : {"Pad", "geheim1", "geheim1"}) {
    key(d, 1, SDLK_TAB);
    d.after(1, [=](Canvas&, auto& in) { in.text(0, text); });
  }
  key(d, 1, SDLK_TAB);
  key(d, 1, SDLK_RETURN);
  // From here on only the gamepad.
  using B = SDL_GameControllerButton;
  const B up = SDL_CONTROLLER_BUTTON_DPAD_UP, down = SDL_CONTROLLER_BUTTON_DPAD_DOWN,
          right = SDL_CONTROLLER_BUTTON_DPAD_RIGHT, a = SDL_CONTROLLER_BUTTON_A;
  pad_taps(d, 20, {down, down, a});  // "Online Multiplayer"
  // The lobby: the computer tab, strength down to "Leicht", target 15 -> 1, start.
  pad_taps(d, 20, {up, up, a, down, down, a, a, down, down, right, a, a, a, down, a});
  pad_taps(d, 40, {a});  // ready in the waiting room: the focus starts there
  pad_taps(d, 60, {a});                                   // one piece: a race to 1 block
  pad_taps(d, 420, {SDL_CONTROLLER_BUTTON_B});            // the banner: to the main menu
  pad_taps(d, 30, {down, down, down, down, down, a});     // "Spiel Beenden"
  d.must_end_by_itself(300);
}

void host_steps(Driver& d) {
  sign_in_steps(d, "Gastgeber", "geheim1", /*registering=*/true);
  menu_click(d, 10, MULTI);
  d.after(5, [](Canvas& c, auto& in) {
    frames::set_frame_cap(true);  // waiting costs little
    click(in, lobby_layout(c.width(), c.height(), scale()).create);
  });
  d.after(15000, [](Canvas&, auto&) {});
}

// A few finished solo games of other players, so the leaderboard has rows.
void seed_leaderboard() {
  struct Game {
    const char* name;
    int score;
    double height;
    int pieces;
  };
  for (const Game& g : {Game{"Jule", 1830, 12.4, 23}, Game{"Mats", 1415, 9.8, 19}, Game{"Ayşe", 990, 7.0, 14},
                        Game{"Konstantin der Große", 760, 5.6, 12}, Game{"Pia", 420, 3.5, 8}}) {
    (void)db().save_highscore(g.name, g.score, g.height, g.pieces);
  }
}

int usage() {
  std::printf(
      "usage: wt-screens shots <folder> [de|en] | fit-shots <folder> | flow | settings | settings-restart | uninstall "
      "| "
      "gamepad | first-frame | host\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) return usage();
  load_env_settings_or_exit();
  start_logging();

  Driver driver;
  if (args[0] == "shots" && (args.size() == 2 || (args.size() == 3 && parse_language(args[2])))) {
    if (args.size() == 3) use_language(*parse_language(args[2]));
    seed_leaderboard();
    shot_steps(driver, args[1]);
  } else if (args[0] == "fit-shots" && args.size() == 2) {
    fit_shot_steps(driver, args[1]);
  } else if (args[0] == "flow") {
    flow_steps(driver);
  } else if (args[0] == "settings") {
    settings_steps(driver);
  } else if (args[0] == "settings-restart") {
    settings_restart_steps(driver);
  } else if (args[0] == "uninstall") {
    uninstall_steps(driver);
  } else if (args[0] == "gamepad") {
    // The headless window never has the input focus (see tools/virtual_pad.h).
    SDL_setenv("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1", 1);
    gamepad_steps(driver);
  } else if (args[0] == "host") {
    host_steps(driver);
  } else if (args[0] == "first-frame") {
    driver.after(0, [](Canvas&, auto& in) { in.quit(0); });
  } else {
    return usage();
  }
  driver.install();
  return run_application();
}
