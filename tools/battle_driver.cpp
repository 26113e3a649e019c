// Runs the real battle screens straight away, without sign-in: the main menu's
// lobby menu, the waiting room and the battle loop.
// Interactive by default, so two windows on one machine (or two machines) can
// host, join and play; with --script it plays one side of the end-to-end test by
// itself, reading its frames back to see which screen is showing.
//
// Usage: battle_driver [--name NAME] [--password PASSWORD] [--set VAR=VALUE]...
//                      [--script host|guest|computer|couch
//                       --join registry|discovery|address|server|quick
//                       --exchange DIR [--rounds N] [--strength Leicht|Mittel|Schwer]
//                       [--no-frame-cap] [--input pad]]
// The computer script plays against the computer (strength "Leicht" unless
// --strength says otherwise) from the lobby's computer tab, alone, with no
// exchange folder; after the last battle it goes back to the waiting room, cancels
// there and leaves the lobby's computer tab that follows (reporting
// "LOBBY computer tab after round N"). With --input pad it uses no mouse and no keyboard: a virtual
// gamepad (SDL's virtual joystick, plugged in after start-up) moves the focus
// through the lobby and the waiting room, presses the buttons, steers, turns
// and drops in the battle and leaves the banners.
// The host script writes "CODE PORT" to DIR/room once its room is open; the guest
// script waits for that file. With a game server (WT_GAME_SERVER), "--join server"
// opens the room there: the host copies the code with the waiting room's copy
// button and passes on what the clipboard holds (port 0); "--join quick" has
// both search a quick match from the start (no exchange). In a quick match
// whichever side holds the first seat (its setting buttons are live) sets the
// target to 1 block and the drop time to 15 s before it readies; the host script
// drops, the guest script does not, as in a room of either.
// The couch script plays a battle of two on this machine from the lobby's
// "Zu zweit" tab (a race to 1 block), the left player by keyboard, the right one
// by a virtual gamepad: in odd rounds only the keyboard drops (the pad steers),
// in even rounds only the pad (the keyboard steers); Space on the banner goes back
// to the lobby's tab for the rematch, the pad's B after the last round to the
// main menu. It reports "RESULT <round> left|right" and "LOBBY couch tab after
// round N".
// With --password the player signs in as NAME first, on the records the game
// picks at start (a game server when WT_GAME_SERVER names one, which opens no
// database), registering the name when it is unknown; then rooms and quick
// matches go out with the sign-in. Without it the player is a guest on the
// process's database.
// Results go to standard output, one line each:
//   SIGNED_IN yes|no <message> | DATABASE_VARIABLES <DB_* names in the environment, or none> |
//   ROOM <code> <port> | REGISTERED yes|no | RESULT <round> won|lost |
//   LISTENING <screen> <count> (Linux: this process's listening TCP and unconnected UDP sockets) | DONE
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>
#ifdef __linux__
#include <unistd.h>  // environ
#endif

#include "audio/sound_manager.h"
#include "core/atomic_file.h"
#include "core/banner_layout.h"
#include "core/battle_layout.h"
#include "core/config.h"
#include "data/database.h"
#include "display/display_manager.h"
#include "display/game_controllers.h"
#include "game/battle_loop.h"
#include "net/clipboard/clipboard.h"
#include "net/computer_opponent.h"
#include "net/server.h"
#include "render/frame_runner.h"
#include "ui/lobby.h"
#include "ui/lobby_layout.h"
#include "ui/main_menu_host.h"
#include "ui/menu.h"
#include "ui/player_services.h"
#include "ui/waiting_room.h"
#include "virtual_pad.h"

using namespace wt;
using wt::tools::VirtualPad;

namespace {

// Which screen a frame shows, told from a few pixels at places the layouts fix.
enum class Seen { Other, WaitingRoom, Battle, Won, Lost, ComputerTab, LeftWon, RightWon, CouchTab };

constexpr Rgb INERT_FACE{244, 247, 252};  // a setting button that only the room's host may press

constexpr Rgb ACTIVE_TAB_FILL{235, 245, 255};

Seen look_at(Canvas& c, double s) {
  const layout::BannerLayout banner = layout::battle_banner_layout(c.width(), c.height(), s);
  const layout::BattleHudLayout hud = layout::battle_hud_layout(c.width(), s);
  auto white = [&c](const layout::Rect& card) {
    return c.read_pixel(card.x + 4, card.center_y()) == Color(PANEL_BG);
  };
  if (white(hud.player_card) && white(hud.opponent_card)) {
    const Color edge = c.read_pixel(banner.card.x + banner.border / 2, banner.card.center_y());
    if (edge == Color(SUCCESS_COLOR)) return Seen::Won;
    if (edge == Color(DANGER_COLOR)) return Seen::Lost;
    if (edge == Color(ACCENT_COLOR)) return Seen::LeftWon;  // a couch battle's banner, in the winner's colour
    if (edge == Color(ACCENT_PINK)) return Seen::RightWon;
    return Seen::Battle;
  }
  const WaitingRoomLayout room = waiting_room_layout(c.width(), c.height(), s);
  if (c.read_pixel(room.code_box.x + 4, room.code_box.y + room.code_box.h / 2) == Color(Rgb{240, 246, 255})) {
    return Seen::WaitingRoom;
  }
  const LobbyLayout lobby = lobby_layout(c.width(), c.height(), s);
  if (c.read_pixel(lobby.computer_tab.x + 4, lobby.computer_tab.y + lobby.computer_tab.h / 2) ==
      Color(ACTIVE_TAB_FILL)) {
    return Seen::ComputerTab;
  }
  if (c.read_pixel(lobby.couch_tab.x + 4, lobby.couch_tab.y + lobby.couch_tab.h / 2) == Color(ACTIVE_TAB_FILL)) {
    return Seen::CouchTab;
  }
  return Seen::Other;
}

SDL_Point centre(const SDL_Rect& r) { return {r.x + r.w / 2, r.y + r.h / 2}; }

// This process's sockets that wait for others: TCP ones listening and UDP ones
// bound without a peer, found by matching its descriptors' socket inodes in the
// kernel's tables. -1 where there are no such tables.
int listening_sockets() {
#ifdef __linux__
  std::set<std::string> inodes;
  std::error_code error;
  for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd", error)) {
    const std::string target = std::filesystem::read_symlink(fd.path(), error).string();
    if (!error && target.rfind("socket:[", 0) == 0) inodes.insert(target.substr(8, target.size() - 9));
  }
  int count = 0;
  for (const std::string table : {"tcp", "tcp6", "udp", "udp6"}) {
    std::ifstream in("/proc/net/" + table);
    std::string line;
    std::getline(in, line);  // the column heads
    while (std::getline(in, line)) {
      std::istringstream fields(line);
      std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
      fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode;
      const bool waits = table.starts_with("tcp") ? state == "0A" : remote.ends_with(":0000");
      if (waits && inodes.count(inode) != 0) ++count;
    }
  }
  return count;
#else
  return -1;
#endif
}

// One change of the virtual pad at an absolute frame.
struct PadStep {
  std::uint64_t frame;
  bool is_axis;
  int which;
  int value;  // button: 1 down, 0 up; axis: position
};

struct Options {
  std::string name = "Spieler";
  std::optional<std::string> password;  // --password: signed in as `name`
  std::string script;  // "", "host" or "guest"
  std::string join = "registry";
  std::string exchange;
  int rounds = 3;
  ComputerStrength strength = ComputerStrength::Easy;  // the computer script's opponent
  bool frame_cap = true;
  bool pad = false;  // --input pad: nothing but the pad
};

// Clicks on the lobby's strength button from its first choice, Mittel, to `s`
// (Mittel -> Schwer -> Leicht).
int strength_clicks(ComputerStrength s) {
  switch (s) {
    case ComputerStrength::Medium: return 0;
    case ComputerStrength::Hard: return 1;
    case ComputerStrength::Easy: return 2;
  }
  return 0;
}

// One side of the end-to-end run. Each frame it looks at the picture and, on
// entering a screen, queues that screen's input a few frames later.
class Script {
 public:
  Script(Options options, MenuHost& menu, VirtualPad* pad) : o_(std::move(options)), menu_(menu), pad_(pad) {}

  void on_frame(Canvas& c) {
    ++frame_;
    apply_pad_steps();
    const Seen seen = look_at(c, menu_.ui_scale());
    if (seen != last_) entered(seen);
    last_ = seen;
    if (o_.script == "guest" && !joined_) try_join();
    pass_on_copied_code();
    // Hand the events due at the next poll to the frame runner.
    frames::ScriptedInput next;
    std::erase_if(pending_, [&](const frames::ScriptedInput::Entry& entry) {
      if (entry.frame > frame_ + 1) return false;
      next.at(0, entry.event);
      return true;
    });
    if (!next.entries().empty()) frames::set_scripted_input(std::move(next));
  }

  void start() {
    if (o_.pad) {
      // The lobby by D-pad (the focus rule picks the nearest widget that way):
      // up twice to the computer tab and into it; down over the join tab to the
      // strength, Mittel -> Schwer -> Leicht; down to the mode, down to the
      // target field, right to "-5", 15 -> 10 -> 5 -> 1 block; down to the start.
      // The pad is plugged in at start-up; the game opens it in its first frames.
      using B = SDL_GameControllerButton;
      const B up = SDL_CONTROLLER_BUTTON_DPAD_UP, down = SDL_CONTROLLER_BUTTON_DPAD_DOWN,
              right = SDL_CONTROLLER_BUTTON_DPAD_RIGHT, a = SDL_CONTROLLER_BUTTON_A;
      pad_presses(5, {up, up, a, down, down, a, a, down, down, right, a, a, a, down, a});
      return;
    }
    const LobbyLayout l = lobby_layout(menu_.screen().width(), menu_.screen().height(), menu_.ui_scale());
    frames::ScriptedInput in;
    if (o_.join == "quick") {
      search_quick_match(in, 2);
      joined_ = true;
    } else if (o_.script == "host") {
      // Target 15 -> 10 -> 5 -> 1 block; drop time 10 -> 15 s (the guest never drops).
      for (int i = 0; i < 3; ++i) in.click(2 + 3 * i, centre(l.minus).x, centre(l.minus).y);
      in.click(12, centre(l.drop_time).x, centre(l.drop_time).y);
      in.click(15, centre(l.create).x, centre(l.create).y);
    } else if (o_.script == "couch") {
      // The couch tab, target 15 -> 10 -> 5 -> 1 block, start.
      in.click(2, centre(l.couch_tab).x, centre(l.couch_tab).y);
      for (int i = 0; i < 3; ++i) in.click(5 + 3 * i, centre(l.minus).x, centre(l.minus).y);
      in.click(15, centre(l.create).x, centre(l.create).y);
    } else if (o_.script == "computer") {
      // The computer tab, the strength, target 15 -> 10 -> 5 -> 1 block.
      in.click(2, centre(l.computer_tab).x, centre(l.computer_tab).y);
      for (int i = 0; i < strength_clicks(o_.strength); ++i) {
        in.click(5 + 3 * i, centre(l.strength).x, centre(l.strength).y);
      }
      for (int i = 0; i < 3; ++i) in.click(12 + 3 * i, centre(l.minus).x, centre(l.minus).y);
      in.click(22, centre(l.create).x, centre(l.create).y);
    } else {
      in.click(2, centre(l.join_tab).x, centre(l.join_tab).y);
    }
    queue(0, in);
  }

 private:
  // Button taps `delay` frames from now, three frames apart, each held for one frame.
  void pad_presses(std::uint64_t delay, std::initializer_list<SDL_GameControllerButton> buttons) {
    std::uint64_t at = frame_ + 1 + delay;
    for (SDL_GameControllerButton b : buttons) {
      pad_steps_.push_back({at, false, b, 1});
      pad_steps_.push_back({at + 1, false, b, 0});
      at += 3;
    }
  }

  void pad_stick_x(std::uint64_t delay, int value) { pad_steps_.push_back({frame_ + 1 + delay, true, 0, value}); }

  void apply_pad_steps() {
    if (pad_ == nullptr) return;
    std::erase_if(pad_steps_, [&](const PadStep& step) {
      if (step.frame > frame_) return false;
      if (step.is_axis) {
        pad_->axis(step.which, step.value);
      } else {
        pad_->button(step.which, step.value != 0);
      }
      return true;
    });
  }

  // The waiting room against the computer: the focus starts on ready, A presses
  // it; after the last battle left to cancel and A, back to the lobby's computer
  // tab, which B leaves.
  // A battle: a turn with the right shoulder, the stick pushed right for two
  // frames, and A drops. A banner: A back to the waiting room.
  void entered_by_pad(Seen seen) {
    switch (seen) {
      case Seen::WaitingRoom:
        if (round_ >= o_.rounds) {
          pad_presses(20, {SDL_CONTROLLER_BUTTON_DPAD_LEFT, SDL_CONTROLLER_BUTTON_A});
        } else {
          pad_presses(20, {SDL_CONTROLLER_BUTTON_A});
        }
        break;
      case Seen::ComputerTab:
        if (round_ >= o_.rounds) pad_presses(20, {SDL_CONTROLLER_BUTTON_B});
        break;
      case Seen::Battle:
        pad_presses(5, {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER});
        pad_stick_x(8, 30000);
        pad_stick_x(10, 0);
        pad_presses(14, {SDL_CONTROLLER_BUTTON_A});
        break;
      case Seen::Won:
      case Seen::Lost:
        pad_presses(30, {SDL_CONTROLLER_BUTTON_A});
        break;
      default: break;
    }
  }

  // A battle of two: the side that may drop this round, and the other steering.
  void entered_as_couple(Seen seen) {
    const bool keyboard_round = round_ % 2 == 1;
    const SDL_Point plate{menu_.screen().width() / 2, menu_.screen().height() / 2};
    switch (seen) {
      case Seen::CouchTab:
        report(seen);
        if (round_ > 0 && round_ < o_.rounds) {
          const LobbyLayout l = lobby_layout(menu_.screen().width(), menu_.screen().height(), menu_.ui_scale());
          queue(20, frames::ScriptedInput().click(0, centre(l.create).x, centre(l.create).y));
        }
        break;
      case Seen::Battle:
        if (keyboard_round) {
          queue(5, frames::ScriptedInput().mouse_move(0, plate.x - 240, plate.y).key(2, SDLK_RIGHT).key(6, SDLK_SPACE));
          pad_presses(5, {SDL_CONTROLLER_BUTTON_DPAD_LEFT, SDL_CONTROLLER_BUTTON_Y});
        } else {
          queue(5, frames::ScriptedInput().key(0, SDLK_LEFT).key(3, SDLK_r));
          pad_presses(5, {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER});
          pad_stick_x(8, 30000);
          pad_stick_x(10, 0);
          pad_presses(14, {SDL_CONTROLLER_BUTTON_A});
        }
        break;
      case Seen::LeftWon:
      case Seen::RightWon:
        report(seen);
        if (round_ < o_.rounds) {
          queue(30, frames::ScriptedInput().key(0, SDLK_SPACE));
        } else {
          pad_presses(30, {SDL_CONTROLLER_BUTTON_B});
        }
        break;
      default: break;
    }
  }

  // Events `delay` frames from now, each at its own frame of `in`.
  void queue(std::uint64_t delay, const frames::ScriptedInput& in) {
    for (const frames::ScriptedInput::Entry& entry : in.entries()) {
      pending_.push_back({frame_ + 1 + delay + entry.frame, entry.event});
    }
  }

  // The lobby's quick match tab and its search button, `at` frames in.
  void search_quick_match(frames::ScriptedInput& in, std::uint64_t at) {
    const LobbyLayout l = lobby_layout(menu_.screen().width(), menu_.screen().height(), menu_.ui_scale());
    in.click(at, centre(l.quick_tab).x, centre(l.quick_tab).y);
    in.click(at + 3, centre(l.create).x, centre(l.create).y);
  }

  // A quick match's first seat: target 1 block (the dialog's 15 taken back),
  // drop time 10 -> 15 s, then ready.
  void set_up_quick_room(const WaitingRoomLayout& l) {
    queue(20, frames::ScriptedInput()
                  .click(0, centre(l.target).x, centre(l.target).y)
                  .key(5, SDLK_BACKSPACE)
                  .key(6, SDLK_BACKSPACE)
                  .text(7, "1")
                  .key(8, SDLK_RETURN)
                  .click(14, centre(l.drop_time).x, centre(l.drop_time).y)
                  .click(20, centre(l.ready).x, centre(l.ready).y));
  }

  void entered(Seen seen) {
    Canvas& c = menu_.screen();
    if (seen == Seen::Battle) ++round_;
    if (seen == Seen::WaitingRoom || seen == Seen::Battle) {
      std::printf("LISTENING %s %d\n", seen == Seen::Battle ? "battle" : "room", listening_sockets());
      std::fflush(stdout);
    }
    if (o_.pad) {
      report(seen);
      return entered_by_pad(seen);
    }
    if (o_.script == "couch") return entered_as_couple(seen);
    switch (seen) {
      case Seen::WaitingRoom: {
        if (o_.script == "host" && menu_.active_server()) write_room();
        report(seen);
        const WaitingRoomLayout l = waiting_room_layout(c.width(), c.height(), menu_.ui_scale());
        if (o_.script == "host" && o_.join == "server" && !room_written_) {
          // The code as a player passes it on: the copy button, then the clipboard.
          queue(10, frames::ScriptedInput().click(0, centre(l.copy).x, centre(l.copy).y));
          copy_clicked_at_ = frame_ + 11;
        }
        if (o_.join == "quick" && round_ == 0) {
          const Color face = c.read_pixel(l.mode.x + 6, l.mode.y + l.mode.h / 2);
          if (face != Color(INERT_FACE)) {
            set_up_quick_room(l);
            break;
          }
        }
        // Against the computer, after the last battle: "Abbrechen", back to the lobby.
        const SDL_Rect& button = o_.script == "computer" && round_ >= o_.rounds ? l.cancel : l.ready;
        queue(20, frames::ScriptedInput().click(0, centre(button).x, centre(button).y));
        break;
      }
      case Seen::ComputerTab:
        report(seen);
        if (round_ >= o_.rounds) queue(20, frames::ScriptedInput().key(0, SDLK_ESCAPE));
        break;
      case Seen::Battle:
        if (o_.script != "guest") queue(5, frames::ScriptedInput().key(0, SDLK_SPACE));
        // Escape asks first; the focus goes right to "Verlassen" and Return leaves.
        if (o_.script == "guest" && round_ >= o_.rounds) {
          queue(60, frames::ScriptedInput().key(0, SDLK_ESCAPE).key(1, SDLK_RIGHT).key(2, SDLK_RETURN));
        }
        break;
      case Seen::Won:
      case Seen::Lost:
        report(seen);
        {
          // The computer's room is left from its waiting room, a person's from the banner.
          const bool leave = round_ >= o_.rounds && o_.script != "computer";
          queue(30, frames::ScriptedInput().key(0, leave ? SDLK_ESCAPE : SDLK_SPACE));
        }
        break;
      default: break;
    }
  }

  // The lines the end-to-end tests read: the opponent on entering the waiting
  // room against the computer, the result on a banner.
  void report(Seen seen) {
    if (seen == Seen::WaitingRoom && o_.script == "computer" && menu_.active_computer()) {
      std::printf("OPPONENT %s\n", menu_.active_computer()->name().c_str());
    } else if (seen == Seen::ComputerTab && round_ > 0) {
      std::printf("LOBBY computer tab after round %d\n", round_);
    } else if (seen == Seen::Won || seen == Seen::Lost) {
      std::printf("RESULT %d %s\n", round_, seen == Seen::Won ? "won" : "lost");
    } else if (seen == Seen::LeftWon || seen == Seen::RightWon) {
      std::printf("RESULT %d %s\n", round_, seen == Seen::LeftWon ? "left" : "right");
    } else if (seen == Seen::CouchTab && round_ > 0) {
      std::printf("LOBBY couch tab after round %d\n", round_);
    }
    std::fflush(stdout);
  }

  void write_room() {
    if (room_written_) return;
    const WimzelServer& server = *menu_.active_server();
    const std::string line = server.room_code() + " " + std::to_string(server.port());
    std::printf("ROOM %s\nREGISTERED %s\n", line.c_str(), db().get_room(server.room_code()) ? "yes" : "no");
    std::fflush(stdout);
    write_exchange(line);
  }

  // The code of a room on the game server, from the clipboard once the copy
  // button has had its frame.
  void pass_on_copied_code() {
    if (copy_clicked_at_ == 0 || room_written_ || frame_ < copy_clicked_at_ + 2) return;
    const std::string code = get_from_clipboard();
    std::printf("ROOM %s 0\n", code.c_str());
    std::fflush(stdout);
    write_exchange(code + " 0");
  }

  void write_exchange(const std::string& line) {
    room_written_ = true;
    const std::filesystem::path path = std::filesystem::path(o_.exchange) / "room";
    write_file_atomically(path.string(), line + "\n");  // the other driver never reads half a line
  }

  void try_join() {
    std::ifstream in(std::filesystem::path(o_.exchange) / "room");
    std::string code;
    int port = 0;
    if (!(in >> code >> port)) return;
    joined_ = true;
    const std::string typed = o_.join == "address" ? "127.0.0.1:" + std::to_string(port) : code;
    Canvas& c = menu_.screen();
    const LobbyLayout l = lobby_layout(c.width(), c.height(), menu_.ui_scale());
    queue(2, frames::ScriptedInput()
                 .click(0, centre(l.room_code).x, centre(l.room_code).y)
                 .text(1, typed)
                 .click(3, centre(l.join).x, centre(l.join).y));
  }

  Options o_;
  MenuHost& menu_;
  std::uint64_t frame_ = 0;
  Seen last_ = Seen::Other;
  int round_ = 0;
  bool joined_ = false;
  bool room_written_ = false;
  std::uint64_t copy_clicked_at_ = 0;  // the frame the copy button was pressed
  std::vector<frames::ScriptedInput::Entry> pending_;  // absolute frame numbers
  VirtualPad* pad_ = nullptr;                           // --input pad
  std::vector<PadStep> pad_steps_;
};

// The DB_* variables of this process's environment, for the tests that check
// a game with a game server never had the database's settings.
std::string database_variables() {
#ifdef __linux__
  std::string names;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string_view entry(*e);
    if (!entry.starts_with("DB_")) continue;
    if (!names.empty()) names += ',';
    names += entry.substr(0, entry.find('='));
  }
  return names.empty() ? "none" : names;
#else
  return "unknown";
#endif
}

// Registers `name`, or signs it in when it exists already.
void sign_in(MainMenu& menu, const std::string& name, const std::string& password) {
  PlayerServices& services = menu.services;
  const AccountResult registered = services.register_account(name, password);
  LoginResult login = services.login_account(name, password);
  if (login.ok && login.account) {
    menu.current_user = login.account;
    menu.player_name = login.account->username;
  }
  std::printf("SIGNED_IN %s %s\n", login.ok ? "yes" : "no", (login.ok ? registered.message : login.message).c_str());
  std::fflush(stdout);
}

std::optional<Options> parse(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool has_value = i + 1 < argc;
    if (arg == "--no-frame-cap") {
      o.frame_cap = false;
    } else if (has_value && arg == "--name") {
      o.name = argv[++i];
    } else if (has_value && arg == "--password") {
      o.password = argv[++i];
    } else if (has_value && arg == "--script") {
      o.script = argv[++i];
    } else if (has_value && arg == "--join") {
      o.join = argv[++i];
    } else if (has_value && arg == "--exchange") {
      o.exchange = argv[++i];
    } else if (has_value && arg == "--input") {
      const std::string input = argv[++i];
      if (input != "pad") return std::nullopt;
      o.pad = true;
    } else if (has_value && arg == "--rounds") {
      o.rounds = std::max(1, std::atoi(argv[++i]));
    } else if (has_value && arg == "--strength") {
      const auto strength = parse_strength(argv[++i]);
      if (!strength) return std::nullopt;
      o.strength = *strength;
    } else if (has_value && arg == "--set") {
      const std::string setting = argv[++i];
      const auto eq = setting.find('=');
      if (eq == std::string::npos) return std::nullopt;
      set_process_env(setting.substr(0, eq), setting.substr(eq + 1));
    } else {
      return std::nullopt;
    }
  }
  if (!o.script.empty() && o.script != "host" && o.script != "guest" && o.script != "computer" &&
      o.script != "couch") {
    return std::nullopt;
  }
  if (o.pad && o.script != "computer") return std::nullopt;
  return o;
}

}  // namespace

int main(int argc, char** argv) {
  const std::optional<Options> options = parse(argc, argv);
  if (!options) {
    std::fprintf(stderr, "Aufruf: battle_driver [--name NAME] [--password PASSWORT] [--set VAR=WERT]... "
                         "[--script host|guest --join registry|discovery|address|server|quick --exchange ORDNER "
                         "[--rounds N] [--no-frame-cap]] "
                         "[--script computer [--strength Leicht|Mittel|Schwer] [--input pad]] [--script couch [--rounds N]]\n");
    return 2;
  }
  load_env_settings_or_exit();
  (void)folders();
  std::printf("DATABASE_VARIABLES %s\n", database_variables().c_str());
  // A signed-in player's records as the game picks them (with a game server no
  // database at all); a guest's on the process's database.
  std::unique_ptr<PlayerServices> services;
  if (options->password) {
    services = choose_player_services().services;
  } else {
    (void)db();
  }
  (void)sound_mgr();
  // The headless window never has the input focus, and SDL holds back gamepad
  // events from a program without it.
  const bool with_pad = options->pad || options->script == "couch";
  if (with_pad) SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0) {
    std::fprintf(stderr, "SDL: %s\n", SDL_GetError());
    return 1;
  }
  SDL_InitSubSystem(SDL_INIT_AUDIO);
  IMG_Init(IMG_INIT_PNG);
  TTF_Init();
  SDL_Renderer* renderer = display_mgr().init_display();
  if (renderer == nullptr) {
    std::fprintf(stderr, "Fenster: %s\n", SDL_GetError());
    return 1;
  }
  display_mgr().set_window_decorations();
  frames::set_frame_cap(options->frame_cap);
  {
    GameControllers controllers;
    frames::use_game_controllers(&controllers);
    std::optional<VirtualPad> pad;
    if (with_pad) {
      pad.emplace();
      if (!pad->ok()) {
        std::fprintf(stderr, "Virtuelles Gamepad: %s\n", SDL_GetError());
        return 1;
      }
    }
    Canvas screen(renderer);
    std::optional<MainMenu> chosen_menu;
    if (services) {
      chosen_menu.emplace(screen, *services, DATA_DIR(), BASE_DIR());
    } else {
      chosen_menu.emplace(screen);
    }
    MainMenu& main_menu = *chosen_menu;
    main_menu.player_name = options->name;
    if (options->password) sign_in(main_menu, options->name, *options->password);
    MainMenuHost menu(main_menu);
    std::optional<Script> script;
    if (!options->script.empty()) {
      script.emplace(*options, menu, pad ? &*pad : nullptr);
      frames::set_frame_hook([&script](Canvas& c, std::uint64_t) { script->on_frame(c); });
      script->start();
    }
    if (std::optional<MatchStart> start = _run_multiplayer_lobby_menu(menu)) {
      run_battle_loop(screen, menu, std::move(*start));
    }
    frames::set_frame_hook({});
    menu.cleanup_server();
    frames::use_game_controllers(nullptr);
  }
  std::printf("DONE\n");
  sound_mgr().shutdown();
  display_mgr().close_display();
  TTF_Quit();
  IMG_Quit();
  SDL_Quit();
  return 0;
}
