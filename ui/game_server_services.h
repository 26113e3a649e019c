// The player's records through a game server: every question is one request
// line over TLS (net/game_server_request.h), answered with one line.
//
// The sign-in's token and the password typed at this sign-in live in this
// object only (the session file keeps the name alone): the token goes with each
// request that needs the account, the password is what the profile tab's
// "Anzeigen" shows, and it signs the player in again once when the server says
// the token has expired. The server records battles itself, so this game writes
// none; rooms hosted on this machine are in no registry (LAN discovery finds
// them). Requests are synchronous, each within GAME_SERVER_TIMEOUT.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "net/game_server_protocol.h"
#include "net/game_server_request.h"
#include "ui/player_services.h"

namespace wt {

class GameServerServices final : public PlayerServices {
 public:
  // One request, one answer (tests hand in their own trust).
  using Ask = std::function<GameServerAnswer(const Message& request)>;
  // The server at host:port with the game's trust.
  GameServerServices(std::string host, int port);
  explicit GameServerServices(Ask ask);

  LoginResult login_account(const std::string& name, const std::string& password) override;
  AccountResult register_account(const std::string& name, const std::string& password) override;
  AccountResult change_username(const std::string& old_name, const std::string& new_name) override;
  AccountResult change_password(const std::string& name, const std::string& new_password) override;
  std::optional<AccountRecord> get_account(const std::string& name) override;
  void sign_out() override;
  std::string room_token() const override;
  bool renew_sign_in() override;

  std::vector<HighscoreEntry> get_top_highscores(int limit) override;
  std::string highscores_error() const override { return highscores_error_; }
  PlayerHighscore get_player_highscore(const std::string& name) override;
  std::string save_solo_result(const std::string& name, const SoloRun& run) override;

  bool game_records_battles() const override { return false; }
  bool shared_battle_records() const override { return true; }
  void record_battle(const MatchRecord&) override {}

  RoomRegistry room_registry() override { return {}; }

 private:
  struct SignedInAccount {
    std::string token;
    std::string password;  // as typed at this sign-in
    AccountRecord record;  // as the sign-in (or the last ACCOUNT) gave it
  };
  // SIGN_IN or REGISTER; signed in afterwards on success.
  LoginResult sign_in(std::string_view type, const std::string& name, const std::string& password);
  // A request that needs the account, made by `build` from the token; the answer
  // line, or the German reason. Signs in again once for an expired token.
  struct Reply {
    std::optional<Message> message;  // never an ERROR line
    std::string error;
  };
  Reply ask_signed_in(const std::function<Message(std::string_view token)>& build);
  bool signed_in_as(const std::string& name) const;

  Ask ask_;
  std::optional<SignedInAccount> account_;
  // A registration's sign-in, handed to the login that follows it at once.
  std::optional<LoginResult> registered_;
  std::string registered_name_, registered_password_;
  std::string highscores_error_;  // of the last leaderboard asked for
};

}  // namespace wt
