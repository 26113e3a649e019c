// What the game asks of accounts, scores, battles and rooms, behind one
// interface with two implementations, picked once at start:
//   - the game's database (data/database.h): MySQL, else the local SQLite file;
//   - a game server (ui/game_server_services.h): every question a one-line
//     request over TLS, the database and its password only on the server.
// The screens call this and never ask which one they have. Main thread only;
// each operation returns within the database's or GAME_SERVER_TIMEOUT's wait,
// and nothing throws: failures come back as false, none, an empty list or a
// result with a German message.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/battle_rules.h"
#include "data/accounts.h"
#include "data/scores.h"
#include "net/room_registry.h"

namespace wt {

class DatabaseManager;

// A finished solo game as the player's records take it.
struct SoloRun {
  int score = 0;
  double height = 0.0;  // blocks, the stabilised height
  int pieces_placed = 0;
  double seconds = 0.0;  // the game's playing time, pauses left out
};

class PlayerServices {
 public:
  virtual ~PlayerServices() = default;

  // Accounts: the messages are the account code's own (data/accounts.h).
  virtual LoginResult login_account(const std::string& name, const std::string& password) = 0;
  virtual AccountResult register_account(const std::string& name, const std::string& password) = 0;
  virtual AccountResult change_username(const std::string& old_name, const std::string& new_name) = 0;
  virtual AccountResult change_password(const std::string& name, const std::string& new_password) = 0;
  virtual std::optional<AccountRecord> get_account(const std::string& name) = 0;
  // Forgets the sign-in (sign-out).
  virtual void sign_out() {}
  // What the player's room and quick-match requests carry ("" for a guest).
  virtual std::string room_token() const { return {}; }
  // After the server refused room_token() as expired: signs in again with the
  // password typed at this sign-in; true when room_token() is a new one. On
  // failure the sign-in stays as it was, so nothing goes out as a guest's.
  virtual bool renew_sign_in() { return false; }

  // Scores.
  virtual std::vector<HighscoreEntry> get_top_highscores(int limit) = 0;
  // Why the last get_top_highscores() came back empty although there may be
  // scores (German, for the leaderboard); empty when the list was read.
  virtual std::string highscores_error() const { return {}; }
  virtual PlayerHighscore get_player_highscore(const std::string& name) = 0;
  // "" when the result is kept (or kept nowhere: a guest's on a game server);
  // else why it was not, German, for the player to read.
  virtual std::string save_solo_result(const std::string& name, const SoloRun& run) = 0;

  // Battles: whether this game writes their records at all, whether only the
  // host's game does (a shared database), and the record itself.
  virtual bool game_records_battles() const = 0;
  virtual bool shared_battle_records() const = 0;
  virtual void record_battle(const MatchRecord& record) = 0;

  // Where rooms hosted on this machine are registered and codes looked up.
  virtual RoomRegistry room_registry() = 0;
};

// The implementation on a database: today's operations, unchanged.
std::unique_ptr<PlayerServices> database_services(DatabaseManager& database);
// The same owning its database (the local file when the game server is out of reach).
std::unique_ptr<PlayerServices> database_services(std::unique_ptr<DatabaseManager> database);

// For screens that take either (tests): `given`, else records on `database`
// (the process's db() when none), kept alive in `owned`.
PlayerServices& given_or_database(PlayerServices* given, DatabaseManager* database,
                                  std::unique_ptr<PlayerServices>& owned);

// The game's choice at start, from the environment: without WT_GAME_SERVER the
// process's database (db()); with it the game server, asked once whether it
// answers — and when it does not, the local SQLite file alone, with `notice`
// saying so for the sign-in dialog. With a game server no database is opened.
struct ChosenServices {
  std::unique_ptr<PlayerServices> services;
  std::string notice;  // why the server is out of reach, German; empty when all is as configured
};
ChosenServices choose_player_services();

}  // namespace wt
