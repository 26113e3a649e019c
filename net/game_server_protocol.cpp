#include "net/game_server_protocol.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "core/translation.h"
#include "net/lobby.h"
#include "net/protocol.h"

namespace wt {
namespace {

Message request(std::string_view type) {
  Message message = typed_message(type);
  message["version"] = GAME_SERVER_PROTOCOL;
  return message;
}

std::optional<std::string> text_member(const Message& message, const char* name) {
  const Message* value = find_member(message, name);
  if (value == nullptr || !value->is_string()) return std::nullopt;
  return value->get<std::string>();
}

// Heights in blocks a game shows; anything above is no tower of this game.
constexpr double MAX_SHOWN_HEIGHT = 100000.0;
constexpr double MAX_RATING = 10000.0;
constexpr std::size_t TIME_TEXT_CHARS = 16;  // "YYYY-MM-DD HH:MM"
constexpr std::size_t MESSAGE_CHARS = 200;

// A JSON number (never a text), finite, clamped to lo..hi.
std::optional<double> number_member(const Message& message, const char* name, double lo, double hi) {
  const Message* value = find_member(message, name);
  if (value == nullptr || !value->is_number()) return std::nullopt;
  const double number = value->get<double>();
  if (!std::isfinite(number)) return std::nullopt;
  return std::clamp(number, lo, hi);
}

std::optional<int> count_member(const Message& message, const char* name) {
  const std::optional<double> number =
      number_member(message, name, 0.0, static_cast<double>(std::numeric_limits<int>::max()));
  if (!number) return std::nullopt;
  return static_cast<int>(*number);
}

bool flag_member(const Message& message, const char* name, bool otherwise) {
  const Message* value = find_member(message, name);
  return value != nullptr && value->is_boolean() ? value->get<bool>() : otherwise;
}

// A text cleaned as the game keeps names; nullopt when missing or empty once cleaned.
std::optional<std::string> name_member(const Message& message, const char* name, std::size_t chars) {
  const std::optional<std::string> text = text_member(message, name);
  if (!text) return std::nullopt;
  std::string cleaned = clean_text(*text, chars);
  if (cleaned.empty()) return std::nullopt;
  return cleaned;
}

std::string optional_text(const Message& message, const char* name, std::size_t chars) {
  return clean_text(text_member(message, name).value_or(""), chars);
}

// The rows of a list answer, each read by `read_row`; a row it cannot use is skipped.
template <typename Row, typename Read>
std::optional<std::vector<Row>> read_rows(const Message& message, std::string_view type, Read read_row) {
  if (message_type(message) != type) return std::nullopt;
  const Message* rows = find_member(message, "rows");
  if (rows == nullptr || !rows->is_array()) return std::nullopt;
  std::vector<Row> out;
  for (const Message& row : *rows) {
    if (out.size() == MAX_ANSWER_ROWS) break;
    if (!row.is_object()) continue;
    if (std::optional<Row> read = read_row(row)) out.push_back(std::move(*read));
  }
  return out;
}

std::optional<LeaderboardRow> read_leaderboard_row(const Message& row) {
  std::optional<std::string> name = name_member(row, "player_name", LEADERBOARD_NAME_CHARS);
  const std::optional<double> height = number_member(row, "height_blocks", 0.0, MAX_SHOWN_HEIGHT);
  const std::optional<int> blocks = count_member(row, "blocks_placed");
  const std::optional<int> score = count_member(row, "score");
  if (!name || !height || !blocks || !score) return std::nullopt;
  return LeaderboardRow{std::move(*name), optional_text(row, "mode", 16), *height, *blocks, *score,
                        optional_text(row, "created_at", TIME_TEXT_CHARS)};
}

std::optional<RatingRow> read_rating_row(const Message& row) {
  std::optional<std::string> name = name_member(row, "username", ACCOUNT_NAME_CHARS);
  const std::optional<double> rating = number_member(row, "rating", 0.0, MAX_RATING);
  const std::optional<double> deviation = number_member(row, "deviation", 0.0, MAX_RATING);
  if (!name || !rating || !deviation) return std::nullopt;
  return RatingRow{std::move(*name), *rating, *deviation, count_member(row, "games").value_or(0),
                   flag_member(row, "provisional", true)};
}

Message with_version_and_token(std::string_view type, std::string_view token) {
  Message m = request(type);
  m["token"] = token;
  return m;
}

Message list_query(std::string_view type, int limit) {
  Message m = request(type);
  m["limit"] = limit;
  return m;
}

}  // namespace

Message make_account_query(std::string_view token) { return with_version_and_token(msg::ACCOUNT, token); }

Message make_change_name(std::string_view token, std::string_view new_name) {
  Message m = with_version_and_token(msg::CHANGE_NAME, token);
  m["username"] = new_name;
  return m;
}

Message make_change_password(std::string_view token, std::string_view new_password) {
  Message m = with_version_and_token(msg::CHANGE_PASSWORD, token);
  m["password"] = new_password;
  return m;
}

Message make_leaderboard_query(int limit) { return list_query(msg::LEADERBOARD, limit); }

Message make_submit_score(std::string_view token, const SoloSubmission& run) {
  Message m = with_version_and_token(msg::SUBMIT_SCORE, token);
  m["mode"] = run.mode;
  m["score"] = run.score;
  m["height_blocks"] = run.height_blocks;
  m["blocks_placed"] = run.blocks_placed;
  m["seconds"] = run.seconds;
  return m;
}

Message make_ratings_query(int limit) { return list_query(msg::RATINGS, limit); }

std::optional<AccountView> read_account_answer(const Message& m) {
  const std::string type = message_type(m);
  if (type != msg::SIGNED_IN && type != msg::ACCOUNT) return std::nullopt;
  AccountView view;
  if (type == msg::SIGNED_IN) {
    std::optional<std::string> token = text_member(m, "token");
    if (!token || !is_token_text(*token)) return std::nullopt;
    view.token = std::move(*token);
    view.expires_in = count_member(m, "expires_in").value_or(0);
  }
  std::optional<std::string> name = name_member(m, "username", ACCOUNT_NAME_CHARS);
  if (!name) return std::nullopt;
  view.username = std::move(*name);
  view.best_height = number_member(m, "best_height", 0.0, MAX_SHOWN_HEIGHT).value_or(0.0);
  view.total_score = count_member(m, "total_score").value_or(0);
  view.games_played = count_member(m, "games_played").value_or(0);
  view.wins = std::min(count_member(m, "wins").value_or(0), view.games_played);
  view.best_score = count_member(m, "best_score").value_or(0);
  view.best_score_height = number_member(m, "best_score_height", 0.0, MAX_SHOWN_HEIGHT).value_or(0.0);
  view.rating = number_member(m, "rating", 0.0, MAX_RATING);
  view.deviation = number_member(m, "deviation", 0.0, MAX_RATING);
  if (!view.rating || !view.deviation) view.rating = view.deviation = std::nullopt;  // one without the other means nothing
  view.rated_games = count_member(m, "rated_games").value_or(0);
  view.provisional = flag_member(m, "provisional", true);
  return view;
}

std::optional<DoneView> read_done(const Message& m) {
  if (message_type(m) != msg::DONE) return std::nullopt;
  return DoneView{optional_text(m, "message", MESSAGE_CHARS), optional_text(m, "username", ACCOUNT_NAME_CHARS)};
}

std::optional<std::vector<LeaderboardRow>> read_leaderboard_answer(const Message& m) {
  return read_rows<LeaderboardRow>(m, msg::LEADERBOARD, read_leaderboard_row);
}

std::optional<std::vector<RatingRow>> read_ratings_answer(const Message& m) {
  return read_rows<RatingRow>(m, msg::RATINGS, read_rating_row);
}

Message make_create_room(const RoomSettings& settings) {
  Message m = request(msg::CREATE_ROOM);
  m["server_name"] = settings.server_name;
  m["mode"] = settings.mode;
  m["target_height"] = settings.target_height;
  m["drop_seconds"] = settings.drop_seconds;
  return m;
}

Message make_join_room(std::string_view code) {
  Message m = request(msg::JOIN_ROOM);
  m["code"] = code;
  return m;
}

Message make_quick_match(std::string_view mode) {
  Message m = request(msg::QUICK_MATCH);
  m["mode"] = mode;
  return m;
}

Message make_cancel() { return typed_message(msg::CANCEL); }

Message make_account_request(std::string_view type, std::string_view username, std::string_view password) {
  Message m = request(type);
  m["username"] = username;
  m["password"] = password;
  return m;
}

Message with_token(Message first_line, std::string_view token) {
  if (!token.empty()) first_line["token"] = token;
  return first_line;
}

bool is_token_text(std::string_view text) {
  return text.size() == TOKEN_HEX_DIGITS &&
         std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

std::string error_text(const Message& message) {
  // Servers write German; a known refusal is shown in the player's language.
  const std::optional<std::string> text = text_member(message, "msg");
  return text ? translate(clean_text(*text, 200)) : std::string();
}

Message make_room_created(std::string_view code) {
  Message m = typed_message(msg::ROOM_CREATED);
  m["code"] = code;
  return m;
}

Message make_redirect(std::string_view host, int port, std::string_view code) {
  Message m = typed_message(msg::REDIRECT);
  m["host"] = host;
  m["port"] = port;
  m["code"] = code;
  return m;
}

Message make_queued(std::string_view mode) {
  Message m = typed_message(msg::QUEUED);
  m["mode"] = mode;
  return m;
}

Message make_still_waiting(int seconds) {
  Message m = typed_message(msg::STILL_WAITING);
  m["seconds"] = seconds;
  return m;
}

Message make_matched(std::string_view code) {
  Message m = typed_message(msg::MATCHED);
  m["code"] = code;
  return m;
}

bool is_room_code(std::string_view text) {
  return text.size() == 6 && text.front() != '0' &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

ServerRequestOrError read_server_request(const Message& message) {
  const std::string type = message_type(message);
  ServerRequest request;
  if (type == msg::CREATE_ROOM) {
    request.kind = ServerRequest::Kind::CreateRoom;
  } else if (type == msg::JOIN_ROOM) {
    request.kind = ServerRequest::Kind::JoinRoom;
  } else if (type == msg::QUICK_MATCH) {
    request.kind = ServerRequest::Kind::QuickMatch;
  } else if (type == msg::SIGN_IN) {
    request.kind = ServerRequest::Kind::SignIn;
  } else if (type == msg::REGISTER) {
    request.kind = ServerRequest::Kind::Register;
  } else {
    return {std::nullopt, server_text::UNKNOWN_REQUEST};
  }
  const Message* version = find_member(message, "version");
  if (version == nullptr || !version->is_number_integer() || version->get<long long>() != GAME_SERVER_PROTOCOL) {
    return {std::nullopt, server_text::WRONG_VERSION};
  }
  switch (request.kind) {
    case ServerRequest::Kind::CreateRoom:
      apply_room_settings(request.settings, message);
      break;
    case ServerRequest::Kind::JoinRoom: {
      const std::optional<std::string> code = text_member(message, "code");
      if (!code || !is_room_code(*code)) return {std::nullopt, server_text::ROOM_NOT_FOUND};
      request.code = *code;
      break;
    }
    case ServerRequest::Kind::QuickMatch: {
      const Message* mode = find_member(message, "mode");
      if (mode == nullptr || !is_valid_mode(*mode)) return {std::nullopt, server_text::UNKNOWN_REQUEST};
      request.settings.server_name = std::string(QUICK_MATCH_ROOM_NAME);
      request.settings.mode = mode->get<std::string>();
      break;
    }
    case ServerRequest::Kind::SignIn:
    case ServerRequest::Kind::Register: {
      std::optional<std::string> username = text_member(message, "username");
      std::optional<std::string> password = text_member(message, "password");
      if (!username || !password) return {std::nullopt, server_text::UNKNOWN_REQUEST};
      request.username = std::move(*username);
      request.password = std::move(*password);
      return {std::move(request), {}};
    }
  }
  // A room or a quick match: as a guest, or with a token of the right form.
  if (const Message* token = find_member(message, "token")) {
    if (!token->is_string() || !is_token_text(token->get<std::string>())) return {std::nullopt, server_text::SIGN_IN_EXPIRED};
    request.token = token->get<std::string>();
  }
  return {std::move(request), {}};
}

std::optional<RedirectView> read_redirect(const Message& message) {
  if (message_type(message) != msg::REDIRECT) return std::nullopt;
  const std::optional<std::string> host = text_member(message, "host");
  const std::optional<std::string> code = text_member(message, "code");
  const Message* port_value = find_member(message, "port");
  const std::optional<int> port = port_value == nullptr ? std::nullopt : as_port(*port_value);
  if (!host || host->empty() || host->size() > 255 || !port || !code || !is_room_code(*code)) return std::nullopt;
  return RedirectView{*host, *port, *code};
}

}  // namespace wt
