// What a game says to a game server before the room begins, and what the server
// answers. The first line on a connection chooses:
//   {"type": "CREATE_ROOM", "version": 1, "server_name": ..., "mode": ...,
//    "target_height": ..., "drop_seconds": ...}
//       -> {"type": "ROOM_CREATED", "code": "123456"}, then the room (WELCOME, ...)
//   {"type": "JOIN_ROOM", "version": 1, "code": "123456"}
//       -> the room at once, or {"type": "REDIRECT", "host": ..., "port": ..., "code": ...}
//          (another server process holds it: the game connects there and asks again)
//   {"type": "QUICK_MATCH", "version": 1, "mode": "RACE"}
//       -> {"type": "QUEUED", "mode": ...}; after a minute alone {"type": "STILL_WAITING",
//          "seconds": 60}; once paired {"type": "MATCHED", "code": ...}, then the room.
//          {"type": "CANCEL"} (or closing) leaves the queue.
//   {"type": "SIGN_IN", "version": 1, "username": ..., "password": ...}
//   {"type": "REGISTER", "version": 1, "username": ..., "password": ...}
//       -> {"type": "SIGNED_IN", "token": 64 hex digits, "expires_in": seconds,
//           "username": as stored, "best_height", "total_score", "games_played",
//           "wins"}, then the server closes. REGISTER creates the account first.
//          The password is checked once, inside TLS; the token stands for the
//          account on the game's later connections until it expires.
//          SIGNED_IN also carries "best_score" and "best_score_height" (the
//          player's leaderboard entry), like ACCOUNT.
//   What a signed-in game asks outside rooms, each answered with one line, then
//   the server closes ("token" is the one of SIGNED_IN):
//   {"type": "ACCOUNT", "version": 1, "token": ...}
//       -> {"type": "ACCOUNT", the account members of SIGNED_IN without token}
//   {"type": "CHANGE_NAME", "version": 1, "token": ..., "username": new name}
//       -> {"type": "DONE", "message": ..., "username": as stored now}; the token
//          (and every other one of the account) stands for the new name
//   {"type": "CHANGE_PASSWORD", "version": 1, "token": ..., "password": ...}
//       -> {"type": "DONE", "message": ...}
//   {"type": "LEADERBOARD", "version": 1, "limit": 1 to 100}   (no token needed)
//       -> {"type": "LEADERBOARD", "rows": [{"player_name", "mode", "height_blocks",
//          "blocks_placed", "score", "created_at"}, ...]}, best first
//   {"type": "SUBMIT_SCORE", "version": 1, "token": ..., "mode": "Solo", "score",
//    "height_blocks", "blocks_placed", "seconds"}
//       -> {"type": "DONE", "message": ""}; a result no solo game could reach,
//          the same one again, or more played time than the token has lived,
//          is refused
//   {"type": "RATINGS", "version": 1, "limit": N}
//       -> {"type": "RATINGS", "rows": [{"username", "rating", "deviation", "games",
//           "provisional"}, ...]}: the battle ratings, best first; then the server closes.
// CREATE_ROOM, JOIN_ROOM and QUICK_MATCH may carry "token": a signed-in player's;
// without one the player is a guest, an unknown or expired one is refused. The
// requests outside rooms need one (LEADERBOARD excepted).
// Anything else first, or a refusal, is an ERROR line with a German text, and the
// server closes the connection. Once the room begins, the connection speaks the
// room protocol of net/messages.h byte for byte, as with a room hosted by a game.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/translation.h"
#include "net/messages.h"

namespace wt {

// Raised when what a game and a server say to each other before the room changes.
inline constexpr int GAME_SERVER_PROTOCOL = 1;
inline constexpr int DEFAULT_GAME_SERVER_PORT = 5555;
inline constexpr std::string_view QUICK_MATCH_ROOM_NAME = tr_noop("Schnelles Spiel");
// A game server that has not answered a game in this time counts as unreachable.
inline constexpr std::chrono::milliseconds GAME_SERVER_TIMEOUT{3000};

namespace msg {
inline constexpr std::string_view CREATE_ROOM = "CREATE_ROOM";
inline constexpr std::string_view JOIN_ROOM = "JOIN_ROOM";
inline constexpr std::string_view QUICK_MATCH = "QUICK_MATCH";
inline constexpr std::string_view CANCEL = "CANCEL";
inline constexpr std::string_view ROOM_CREATED = "ROOM_CREATED";
inline constexpr std::string_view REDIRECT = "REDIRECT";
inline constexpr std::string_view QUEUED = "QUEUED";
inline constexpr std::string_view STILL_WAITING = "STILL_WAITING";
inline constexpr std::string_view MATCHED = "MATCHED";
inline constexpr std::string_view SIGN_IN = "SIGN_IN";
inline constexpr std::string_view REGISTER = "REGISTER";
inline constexpr std::string_view SIGNED_IN = "SIGNED_IN";
inline constexpr std::string_view ACCOUNT = "ACCOUNT";
inline constexpr std::string_view CHANGE_NAME = "CHANGE_NAME";
inline constexpr std::string_view CHANGE_PASSWORD = "CHANGE_PASSWORD";
inline constexpr std::string_view LEADERBOARD = "LEADERBOARD";
inline constexpr std::string_view SUBMIT_SCORE = "SUBMIT_SCORE";
inline constexpr std::string_view DONE = "DONE";
inline constexpr std::string_view RATINGS = "RATINGS";
}  // namespace msg

// The server's refusals, as the player reads them.
namespace server_text {
inline constexpr std::string_view UNKNOWN_REQUEST = tr_noop("Der Spielserver versteht diese Anfrage nicht.");
inline constexpr std::string_view WRONG_VERSION =
    tr_noop("Spiel und Spielserver passen nicht zusammen. Bitte aktualisiere das Spiel.");
inline constexpr std::string_view ROOM_NOT_FOUND = tr_noop("Raum nicht gefunden. Stimmt der Code?");
inline constexpr std::string_view TOO_MANY_GUESSES =
    tr_noop("Zu viele falsche Raumcodes. Bitte warte ein paar Minuten.");
inline constexpr std::string_view TOO_MANY_CONNECTIONS = tr_noop("Zu viele Verbindungen von deiner Adresse.");
inline constexpr std::string_view TOO_MANY_ROOMS =
    tr_noop("Zu viele neue Räume von deiner Adresse. Bitte warte eine Minute.");
inline constexpr std::string_view NO_CHOICE = tr_noop("Keine Anfrage erhalten; die Verbindung wird getrennt.");
inline constexpr std::string_view SERVER_FULL =
    tr_noop("Der Spielserver ist voll. Bitte versuche es später noch einmal.");
inline constexpr std::string_view SHUTTING_DOWN =
    tr_noop("Der Spielserver wird beendet. Bitte versuche es gleich noch einmal.");
// In plain text to a game that does not speak TLS (one from before it).
inline constexpr std::string_view TLS_REQUIRED =
    tr_noop("Der Spielserver verlangt eine verschlüsselte Verbindung. Bitte aktualisiere das Spiel.");
inline constexpr std::string_view SIGN_IN_EXPIRED =
    tr_noop("Deine Anmeldung ist abgelaufen. Bitte melde dich neu an.");
inline constexpr std::string_view ACCOUNTS_UNAVAILABLE =
    tr_noop("Der Spielserver kann gerade keine Anmeldungen prüfen. Bitte versuche es später noch einmal.");
inline constexpr std::string_view BATTLE_ENDED_BY_SERVER =
    tr_noop("Der Spielserver wird beendet. Das Duell endet hier.");
inline constexpr std::string_view IMPOSSIBLE_SCORE =
    tr_noop("Dieses Ergebnis kann kein Solo-Spiel erreichen; es wurde nicht gespeichert.");
inline constexpr std::string_view REPEATED_SCORE = tr_noop("Dieses Ergebnis ist bereits gespeichert.");
inline constexpr std::string_view SCORE_NOT_SAVED =
    tr_noop("Das Ergebnis konnte nicht gespeichert werden. Bitte versuche es später noch einmal.");
}  // namespace server_text

// Builders, game side.
Message make_create_room(const RoomSettings& settings);
Message make_join_room(std::string_view code);
Message make_quick_match(std::string_view mode);
Message make_cancel();
// SIGN_IN or REGISTER; `type` is one of the two.
Message make_account_request(std::string_view type, std::string_view username, std::string_view password);
// The same first line, for a signed-in player (empty token: as a guest).
Message with_token(Message first_line, std::string_view token);

// The requests of a signed-in game outside rooms (see the top of this file).
Message make_account_query(std::string_view token);
Message make_change_name(std::string_view token, std::string_view new_name);
Message make_change_password(std::string_view token, std::string_view new_password);
Message make_leaderboard_query(int limit);
// A finished solo game. seconds: its played time (frames ÷ 60, pauses not
// counted); the server refuses a result that no game of that length could reach,
// and games that together took longer than the time since the token was issued.
struct SoloSubmission {
  std::string mode;
  int score = 0;
  double height_blocks = 0;
  int blocks_placed = 0;
  double seconds = 0;
  bool operator==(const SoloSubmission&) const = default;
};
Message make_submit_score(std::string_view token, const SoloSubmission& run);

// The server's answers as the game reads them; nullopt when unusable. Texts are
// cleaned and cut as the game keeps names, numbers finite and never negative.
// SIGNED_IN and ACCOUNT carry the same account members (ACCOUNT no token).
struct AccountView {
  std::string token;
  int expires_in = 0;
  std::string username;
  double best_height = 0;
  int total_score = 0, games_played = 0, wins = 0, best_score = 0;
  double best_score_height = 0;
  std::optional<double> rating, deviation;
  int rated_games = 0;
  bool provisional = true;
};
std::optional<AccountView> read_account_answer(const Message& m);
struct DoneView {
  std::string message;
  std::string username;  // CHANGE_NAME: the name as stored now; else empty
};
std::optional<DoneView> read_done(const Message& m);
struct LeaderboardRow {
  std::string player_name, mode;
  double height_blocks = 0;
  int blocks_placed = 0, score = 0;
  std::string created_at;
};
// At most 100 rows; a broken row is skipped.
std::optional<std::vector<LeaderboardRow>> read_leaderboard_answer(const Message& m);
inline constexpr int MAX_LEADERBOARD_ROWS = 100;

// The battle ratings, best first (limit clamped to 1..MAX_RATING_ROWS).
inline constexpr int MAX_RATING_ROWS = 100;
inline constexpr std::size_t MAX_RATED_NAME = 64;  // characters, as accounts keep names
Message make_ratings_query(int limit);

// One row of RATINGS; also the rating members an ACCOUNT answer carries.
struct RatingRow {
  std::string username;
  double rating = 0, deviation = 0;
  int games = 0;
  bool provisional = true;
};
// Server side: the answer to RATINGS, and an account answer's rating members
// ("rating", "deviation", "rated_games", "provisional").
Message make_ratings_answer(const std::vector<RatingRow>& rows);
void add_rating_members(Message& account_answer, const RatingRow& rating);
// RATINGS as the game reads it: at most MAX_RATING_ROWS rows, names cleaned and
// cut, numbers finite and within their ranges, a broken row skipped; nullopt
// when the answer is not a RATINGS with a list of rows.
std::optional<std::vector<RatingRow>> read_ratings_answer(const Message& m);

// A game server's LOBBY_STATE also carries "ratings", parallel to "players":
// {"rating": whole points, "provisional": true/false}, or null for a guest.
// Readers of the hosted room's lobby take only the members they know, so games
// from before it ignore it.
Message with_seat_ratings(Message lobby_state, const std::vector<std::optional<RatingRow>>& seats);
struct SeatRating {
  int rating = 0;
  bool provisional = true;
};
// At most two; an unusable entry counts as a guest's. Empty without the member.
std::vector<std::optional<SeatRating>> read_seat_ratings(const Message& lobby_state);

// A signed-in player's token: 256 random bits as 64 lower-case hex digits.
inline constexpr std::size_t TOKEN_HEX_DIGITS = 64;
bool is_token_text(std::string_view text);

// Builders, server side.
Message make_room_created(std::string_view code);
Message make_redirect(std::string_view host, int port, std::string_view code);
Message make_queued(std::string_view mode);
Message make_still_waiting(int seconds);
Message make_matched(std::string_view code);

// The German text of an ERROR line, cleaned for the screen ("" when it has none).
std::string error_text(const Message& message);
// Whether `message` is an ERROR line with exactly the server's text `refusal`
// (as the server wrote it, whatever language the player reads).
bool is_refusal(const Message& message, std::string_view refusal);

// A first line as the server reads it: the request, or the German refusal.
struct ServerRequest {
  enum class Kind {
    CreateRoom, JoinRoom, QuickMatch, SignIn, Register,
    Account, ChangeName, ChangePassword, Leaderboard, SubmitScore, Ratings
  };
  Kind kind = Kind::CreateRoom;
  RoomSettings settings;  // CreateRoom: checked and cleaned; QuickMatch: its mode
  std::string code;       // JoinRoom: six digits
  std::string token;      // rooms and quick match: empty for a guest, else is_token_text;
                          // Account, ChangeName, ChangePassword, SubmitScore: is_token_text
  std::string username;   // SignIn, Register, ChangeName: as sent (the account code cleans it)
  std::string password;   // SignIn, Register, ChangePassword
  int limit = 0;          // Leaderboard: 1 to MAX_LEADERBOARD_ROWS; Ratings: 1 to MAX_RATING_ROWS
  SoloSubmission run;     // SubmitScore: numbers finite (the server checks them further)
};
// The requests outside rooms that stand for a signed-in account.
bool needs_token(ServerRequest::Kind kind);
struct ServerRequestOrError {
  std::optional<ServerRequest> request;
  std::string_view error;  // one of server_text when !request
};
ServerRequestOrError read_server_request(const Message& message);

// A room code as servers hand them out: exactly six digits, the first not 0.
bool is_room_code(std::string_view text);

// REDIRECT as the game reads it; nullopt when any member is unusable.
struct RedirectView {
  std::string host;
  int port = 0;
  std::string code;
};
std::optional<RedirectView> read_redirect(const Message& message);

}  // namespace wt
