// The player's records on the game's database: each operation is the
// DatabaseManager's own, as the screens called it before.
#include <memory>

#include "data/database.h"
#include "ui/player_services.h"

namespace wt {
namespace {

// Passes each call on to one DatabaseManager, which it either owns or merely borrows. The methods
// use db_ in both cases, so owned_ matters only for the lifetime.
class DatabaseServices final : public PlayerServices {
 public:
  DatabaseServices(DatabaseManager& database, std::unique_ptr<DatabaseManager> owned)
      : owned_(std::move(owned)), db_(database) {}

  LoginResult login_account(const std::string& name, const std::string& password) override {
    return db_.login_account(name, password);
  }
  AccountResult register_account(const std::string& name, const std::string& password) override {
    return db_.register_account(name, password);
  }
  AccountResult change_username(const std::string& old_name, const std::string& new_name) override {
    return db_.change_username(old_name, new_name);
  }
  AccountResult change_password(const std::string& name, const std::string& new_password) override {
    return db_.change_password(name, new_password);
  }
  std::optional<AccountRecord> get_account(const std::string& name) override { return db_.get_account(name); }

  std::vector<HighscoreEntry> get_top_highscores(int limit) override { return db_.get_top_highscores(limit); }
  PlayerHighscore get_player_highscore(const std::string& name) override { return db_.get_player_highscore(name); }
  // The returned text is empty whatever save_highscore reports, so callers get no message from
  // this backend.
  std::string save_solo_result(const std::string& name, const SoloRun& run) override {
    // (false also for a score below the player's best, which is kept as before)
    (void)db_.save_highscore(name, run.score, run.height, run.pieces_placed, SOLO_MODE);
    return {};
  }

  bool game_records_battles() const override { return true; }
  // Only the MySQL backend counts as shared; with any other, this is false.
  bool shared_battle_records() const override { return db_.backend() == Backend::MySQL; }
  void record_battle(const MatchRecord& r) override {
    (void)db_.record_multiplayer_match(r.player1, r.player2, r.winner, r.player1_height, r.player2_height);
  }

  // The three functions hold a reference to the database, not to this object. They must not be
  // called once the database is gone, which for an owned one means after these services are
  // destroyed.
  RoomRegistry room_registry() override {
    DatabaseManager& db = db_;
    RoomRegistry registry;
    registry.register_room = [&db](const std::string& code, const RoomEntry& e) {
      return db.register_room(code, e.host_ip, e.port, e.server_name, e.mode, e.target_height, e.drop_seconds);
    };
    registry.get_room = [&db](const std::string& code) -> std::optional<RoomEntry> {
      // An unknown code gives an empty result; otherwise the six fields a RoomEntry needs are
      // copied out of the record.
      const std::optional<RoomRecord> r = db.get_room(code);
      if (!r) return std::nullopt;
      return RoomEntry{r->host_ip, r->port, r->server_name, r->mode, r->target_height, r->drop_seconds};
    };
    registry.unregister_room = [&db](const std::string& code) { return db.unregister_room(code); };
    return registry;
  }

 private:
  // Null when the database is borrowed.
  std::unique_ptr<DatabaseManager> owned_;
  DatabaseManager& db_;
};

}  // namespace

// Borrows: the caller keeps the database alive for as long as the services, and the room functions
// taken from them, are in use.
std::unique_ptr<PlayerServices> database_services(DatabaseManager& database) {
  return std::make_unique<DatabaseServices>(database, nullptr);
}

// Takes ownership, so the database is closed down together with the services. The pointer must not
// be null, as it is dereferenced at once. Moving it leaves the database at its address, so the
// reference stays valid.
std::unique_ptr<PlayerServices> database_services(std::unique_ptr<DatabaseManager> database) {
  DatabaseManager& db = *database;
  return std::make_unique<DatabaseServices>(db, std::move(database));
}

}  // namespace wt
