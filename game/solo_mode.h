// The solo game screen: the player steers, turns and drops pieces onto the tower,
// heights count once held for three seconds, three lost pieces end the game, the
// result goes to the leaderboard once, and the game-over banner offers a new tower
// or the main menu. The rules live in SoloRules; this is the wiring of input,
// physics, rules, effects, sounds, drawing and the database.
//
// A frame, in order: music, one physics step of 1/60 s, the rules' frame (impacts,
// countdown, hold, lost pieces, held keys), the frame's events, the result (saved
// in the frame the game ends), then the scene, the effects, the HUD, the help bar
// and, once the game is over, the banner. Escape, P, the gamepad's Start and
// Back buttons and the window losing the focus pause a running game (see
// core/pause.h): the frame then skips the physics, the rules' frame and the
// effects and draws the pause card, whose "Weiter" continues and "Beenden"
// leaves. The keyboard's and gamepad's focus starts on "Weiter".
#pragma once

#include <SDL.h>

#include <functional>
#include <optional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/pause.h"
#include "core/physics_engine.h"
#include "core/solo_replay.h"
#include "core/solo_rules.h"
#include "core/tower.h"
#include "data/database.h"
#include "ui/player_services.h"
#include "game/play_input.h"
#include "render/canvas.h"
#include "render/renderer.h"
#include "render/solo_hud.h"
#include "ui/focus.h"
#include "ui/widgets.h"

namespace wt {

inline constexpr std::string_view DEFAULT_SOLO_PLAYER = "Spieler";

struct SoloModeOptions {
  DatabaseManager* database = nullptr;  // none: the game's db()
  PieceGenerator pieces;                // empty: letters drawn uniformly at random
  ScaleSource scale;                    // empty: the display manager's UI scale
  std::optional<PlayLook> look;         // none: as the display manager keeps it
  std::optional<KeyBindings> controls;  // none: the player's, from the settings file
  // Where each game's replay goes (core/replay_store.h); none: DATA_DIR/replays.
  std::optional<std::string> replay_folder;
  // The player's best recorded game plays along behind the tower; none: as the
  // play settings in DATA_DIR say ("Geist anzeigen").
  std::optional<bool> show_ghost;
  PlayerServices* services = nullptr;  // where results go; none: records on `database`
};

class SoloMode {
 public:
  // Reads the player's best height from the database; the canvas must outlive the screen.
  SoloMode(Canvas& screen, std::string player_name, const SoloModeOptions& options = {});
  // A game left before its end is kept as a replay too.
  ~SoloMode();
  SoloMode(const SoloMode&) = delete;
  SoloMode& operator=(const SoloMode&) = delete;

  // One frame with this frame's events, drawn but not yet shown. False once the
  // player has left (window closed, Escape, "Hauptmenü"): the loop ends after it.
  bool frame(std::span<const SDL_Event> events);

  const SoloRules& rules() const { return rules_; }
  bool paused() const { return pause_.paused; }
  TowerPhysicsEngine& engine() { return engine_; }
  const TowerPhysicsEngine& engine() const { return engine_; }
  TowerRenderer& renderer() { return renderer_; }
  const PastelButton& restart_button() const { return btn_restart_; }
  const PastelButton& menu_button() const { return btn_menu_; }
  const PastelButton& continue_button() const { return btn_continue_; }
  const PastelButton& quit_button() const { return btn_quit_; }
  // "Wiederholung ansehen" under the game-over banner, once the game's replay is saved.
  const PastelButton& replay_button() const { return btn_replay_; }
  // The replay of the last game that ended or was left; empty before.
  const std::string& last_replay_path() const { return last_replay_path_; }
  // The best recorded game playing along (null: none, switched off, or it parted).
  const SoloReplayPlayer* ghost() const { return ghost_.get(); }

 private:
  void handle(const SDL_Event& event);
  void handle_ended(const SDL_Event& event, bool confirm);
  void handle_paused(const SDL_Event& event);
  std::vector<FocusItem> pause_items();
  void restart();
  void show(const FrameEvents& events);
  void draw();
  double stored_best_height();
  SoloRules first_game(const PieceGenerator& pieces);
  void record(const PieceCommand& command, const SDL_Event& event, const AimFrame& aim);
  void save_replay();
  void load_ghost();

  Canvas& screen_;
  std::string player_name_;
  std::unique_ptr<PlayerServices> own_services_;  // on `database` when no services were given
  PlayerServices& services_;
  TowerPhysicsEngine engine_;
  EngineTower tower_{engine_};
  TowerRenderer renderer_;
  std::string replay_folder_;
  std::string last_replay_path_;
  SoloReplayRecorder recorder_;  // before the rules: their pieces come through it
  bool show_ghost_ = false;
  std::unique_ptr<SoloReplayPlayer> ghost_;  // one more physics world, stepped with the game's
  SoloRules rules_;
  PastelButton btn_restart_;
  PastelButton btn_menu_;
  KeyBindings controls_;
  std::string help_text_;  // the help bar for controls_
  HeldKeyTracker held_keys_;
  ResultCardKeys card_keys_;
  PauseRule pause_;
  PastelButton btn_continue_;
  PastelButton btn_quit_;
  PastelButton btn_replay_;
  FocusRing pause_focus_;
  bool leaving_ = false;
  // The frame's input reaches the rules: not in a frame that began paused (it
  // steps nothing) nor after a restart within the frame (the new game starts
  // with the next one), so that a replay sees every input the rules took.
  bool steering_ = false;
  int played_frames_ = 0;  // of the running game, pauses left out (for its result's seconds)
  std::string unsaved_;    // why the finished game's result was not kept (German); empty: kept
};

// What the solo HUD shows of the rules (also the replay screen's HUD).
SoloHudInfo solo_hud_info(const SoloRules& rules);

// Called with the screen after each frame is drawn, before it is shown (tests, tools).
using SoloFrameObserver = std::function<void(const SoloMode&)>;

// The screen's own loop until the player leaves; the application loop then shows
// the main menu again. Closing the window ends only this screen.
void run_solo_mode(Canvas& screen, std::string_view player_name = DEFAULT_SOLO_PLAYER);
void run_solo_mode(Canvas& screen, std::string_view player_name, const SoloModeOptions& options,
                   const SoloFrameObserver& observe = {});

}  // namespace wt
