// MainMenu: the one object that owns every menu screen — the sign-in dialog,
// the main menu, the leaderboard, the modal dialogs — with the fonts they share,
// the signed-in account and the remembered session.
//
// Every screen is a method with its own frame loop on the main thread; frames go
// through the shared frame runner (render/frame_runner.h), which also carries the
// fullscreen key filter and the test seam for scripted input.
#pragma once

#include <SDL.h>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "data/database.h"
#include "render/canvas.h"
#include "render/cube_renderer.h"
#include "render/fonts.h"
#include "render/particles.h"
#include "ui/layout.h"
#include "ui/lobby_rules.h"
#include "ui/match_start.h"
#include "ui/rating_board.h"
#include "ui/player_services.h"

namespace wt {

class ComputerOpponent;
class WimzelServer;
class PastelButton;

// What the main menu asks the application loop to do next.
enum class MenuAction {
  Solo,       // start solo mode as MenuResult::player_name
  MultiGame,  // start a battle with MenuResult::match ("MULTI_GAME")
  Exit,       // end the program (exit button or window closed)
};

struct MenuResult {
  MenuAction action = MenuAction::Exit;
  std::string player_name;          // for Solo
  std::optional<MatchStart> match;  // for MultiGame: the match start record
};

// A rotating cube of the main menu's background; position as fractions of the
// window size, angle in degrees, rot_speed in degrees per frame.
struct DecorCube {
  char shape;
  double x_rel, y_rel;
  double angle;
  double rot_speed;
};

class MainMenu {
 public:
  // Sets up the fonts for the current UI scale. Draws on `screen`, the window's
  // canvas, which stays the same across resizes and the fullscreen switch. Uses
  // the process's database and keeps the session in DATA_DIR (BASE_DIR read too).
  explicit MainMenu(Canvas& screen);
  // The player's records as the game chose them at start (ui/player_services.h).
  MainMenu(Canvas& screen, PlayerServices& services, std::string data_dir, std::string base_dir);
  // The same on another database and session folders (tests).
  MainMenu(Canvas& screen, DatabaseManager& database, std::string data_dir, std::string base_dir);
  ~MainMenu();
  MainMenu(const MainMenu&) = delete;
  MainMenu& operator=(const MainMenu&) = delete;

  // Session start-up: the sign-in dialog in login mode, its user-name field
  // filled from the session file. True once someone is signed in; false when the
  // window was closed in the dialog (the program then ends with status 0).
  bool start_session();

  // Shows the main menu until the player picks something that leaves it.
  MenuResult run();

  // Where session.json (and the play settings) are kept.
  const std::string& data_dir() const { return data_dir_; }

  // Stops the match server this game hosts, if any, and drops it.
  void cleanup_server();

  // Follows a change of the UI scale by more than 0.005: new fonts and cube
  // sizes. True when something changed.
  bool _check_scale();
  void _init_fonts();
  void _save_session(const std::string& username);
  // Signs out and opens the sign-in dialog; false when the window was closed
  // there, and the caller then leads the program to its end.
  bool _logout();

  // Screens and dialogs. Each returns when it is done.
  bool _show_auth_dialog(const std::string& remembered_name = {});  // false: window closed
  void _show_leaderboard();
  // False when the program is to end (uninstall, or the window closed at sign-in after a sign-out).
  bool _show_settings();
  // The trimmed text confirmed (possibly empty), or nullopt when cancelled.
  std::optional<std::string> _prompt_input_dialog(const std::string& title, const std::string& default_text = {},
                                                  bool is_password = false);
  // True only after the red button was held for 2 seconds.
  bool _prompt_confirm_dialog(const std::string& title, const std::string& question);
  void _trigger_uninstaller();
  void _draw_modal_card(const SDL_Rect& rect);
  // Background of every menu screen: BG_COLOR and the clouds, advanced or standing.
  void draw_backdrop(bool advance_clouds);
  // The player's key bindings file in the data folder, and where it is also looked for.
  std::string controls_file() const;
  std::string controls_fallback_file() const;

  Canvas& screen;
 private:
  std::unique_ptr<PlayerServices> own_services_;  // when made from a database

 public:
  PlayerServices& services;
  // Why the game server was out of reach at start (German), shown on the
  // sign-in dialog for as long as the game plays on its local file; empty: nothing to say.
  std::string start_notice;
  EffectsManager effects;
  CubeRenderer cube_renderer;
  std::optional<AccountRecord> current_user;
  std::string player_name = "Spieler";
  std::array<DecorCube, 4> decor_cubes{{
      {'I', 0.16, 0.35, 15.0, 0.4},
      {'T', 0.84, 0.38, -25.0, -0.3},
      {'O', 0.14, 0.72, 40.0, 0.5},
      {'S', 0.85, 0.78, -10.0, -0.4},
  }};
  double ui_scale = 1.0;
  Font font_logo, font_modal_title, font_sub, font_btn, font_main, font_small;
  // The match server this game hosts, from the lobby menu's start until cleanup_server.
  std::unique_ptr<WimzelServer> active_server;
  // The computer opponent on that server, for a battle against the computer.
  std::unique_ptr<ComputerOpponent> active_computer;
  // The lobby's computer tab as last left, for as long as the program runs.
  ComputerTabChoices computer_choices;
  CouchTabChoices couch_choices;
  // Shows a replay file (the game's replay screen); empty: the leaderboard offers none.
  std::function<void(const std::string& path)> show_replay;
  std::string replay_folder;  // where the leaderboard looks for replays; empty: DATA_DIR/replays
  // One question to the configured game server (the leaderboard's ratings);
  // empty when none is configured.
  AskGameServer ask_server;

 private:
  std::vector<std::string> leaderboard_replays(const std::vector<HighscoreEntry>& entries) const;
  void draw_replay_buttons(const LeaderboardLayout& l, const std::vector<std::string>& replays,
                           std::vector<PastelButton>& buttons);
  // unread: why the list could not be read ("" when it was).
  void draw_solo_board(const LeaderboardLayout& l, const std::vector<HighscoreEntry>& entries,
                       const std::string& unread);
  void draw_rating_board(const LeaderboardLayout& l, const RatingsFetch& fetch);
  // A window resize: tell the display manager, then follow the scale.
  void follow_resize(const SDL_Event& event);
  void draw_main_menu_header(const MainMenuLayout& l, double wave);
  // owned: the records when made from a database; else `services` is the caller's.
  MainMenu(Canvas& screen, std::unique_ptr<PlayerServices> owned, PlayerServices* services, std::string data_dir,
           std::string base_dir);
  std::string data_dir_, base_dir_;  // where session.json is kept
  // The leaderboard's question about the ratings: kept past the screen, so
  // closing it never waits for an answer still on its way.
  std::unique_ptr<RatingsFetch> ratings_fetch_;
};

}  // namespace wt
