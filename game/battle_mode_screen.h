// The battle screen: one side of a one-against-one battle, with the own tower on
// the left and the opponent's, drawn from its snapshots, on the right. Every
// battle is recorded (core/battle_replay.h) and kept in the replays folder a
// moment after it is decided, or when the player leaves; the result banner then
// offers "Wiederholung ansehen". The rules
// are BattleRules (core/battle_rules.h); this is the wiring of input,
// physics, network, database, sounds, effects and drawing.
//
// Whatever the opponent sends (or stops sending), a battle never crashes, hangs
// or stops drawing: snapshots are checked by the client, the inbox is read once
// per frame and nothing here waits on the network except a send's time-out.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "core/battle_rules.h"
#include "core/physics_engine.h"
#include "display/controls.h"
#include "render/canvas.h"
#include "render/renderer.h"

namespace wt {

class DatabaseManager;
class PlayerServices;
class NetworkClient;

// How the player left: "Zurück zur Lobby" (after telling the server), or the
// main menu (after closing the connection).
enum class BattleExit { Lobby, Menu };

struct BattleScreenOptions {
  ScaleSource scale;                    // empty: the display manager's UI scale
  DatabaseManager* database = nullptr;  // none: the game's db()
  std::optional<PlayLook> look;         // none: as the display manager keeps it
  std::optional<KeyBindings> controls;  // none: the player's, from the settings file
  // Where the battle's replay goes (core/replay_store.h); none: DATA_DIR/replays.
  std::optional<std::string> replay_folder;
  PlayerServices* services = nullptr;  // where a record goes; none: records on `database`
};

// The screen frame by frame, for run_multiplayer_battle, tests and benchmarks.
class MultiplayerBattle {
 public:
  // Takes nothing queued before the battle: resets the client's battle state and
  // empties its inbox.
  MultiplayerBattle(Canvas& screen, NetworkClient& client, const BattleSettings& settings,
                    BattleScreenOptions options = {});
  ~MultiplayerBattle();
  MultiplayerBattle(const MultiplayerBattle&) = delete;
  MultiplayerBattle& operator=(const MultiplayerBattle&) = delete;

  // One frame: music, physics, rules, messages, input, state update, record,
  // drawing and present. The way out once the player has left.
  std::optional<BattleExit> frame();

  // The own tower's world and the scene's effects (benchmarks fill them directly).
  TowerPhysicsEngine& engine();
  EffectsManager& effects();
  const BattleRules& rules() const;
  // The battle's replay, once it is kept (a moment after the end, or on leaving); empty before.
  const std::string& last_replay_path() const;

 private:
  class Screen;
  std::unique_ptr<Screen> screen_;
};

// Runs until the player leaves. `settings.shared_database` says whether the
// match goes to the shared MySQL database (then only the host records it).
BattleExit run_multiplayer_battle(Canvas& screen, NetworkClient& client, const BattleSettings& settings,
                                  PlayerServices& services);

}  // namespace wt
