#include "net/game_server_protocol.h"

#include <algorithm>
#include <cmath>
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

}  // namespace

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
  } else if (type == msg::RATINGS) {
    request.kind = ServerRequest::Kind::Ratings;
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
    case ServerRequest::Kind::Ratings: {
      const Message* limit = find_member(message, "limit");
      const std::optional<double> n = limit == nullptr ? std::nullopt : as_number(*limit);
      request.limit = static_cast<int>(std::clamp(n.value_or(double(MAX_RATING_ROWS)), 1.0, double(MAX_RATING_ROWS)));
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

Message make_ratings_query(int limit) {
  Message m = request(msg::RATINGS);
  m["limit"] = std::clamp(limit, 1, MAX_RATING_ROWS);
  return m;
}

Message make_ratings_answer(const std::vector<RatingRow>& rows) {
  Message list = Message::array();
  for (const RatingRow& row : rows) {
    list.push_back({{"username", row.username},
                    {"rating", row.rating},
                    {"deviation", row.deviation},
                    {"games", row.games},
                    {"provisional", row.provisional}});
  }
  Message m = typed_message(msg::RATINGS);
  m["rows"] = std::move(list);
  return m;
}

void add_rating_members(Message& account_answer, const RatingRow& rating) {
  account_answer["rating"] = rating.rating;
  account_answer["deviation"] = rating.deviation;
  account_answer["rated_games"] = rating.games;
  account_answer["provisional"] = rating.provisional;
}

namespace {

// Ranges a reader keeps a peer's rating numbers in.
constexpr double MAX_SHOWN_RATING = 10000.0;
constexpr double MAX_SHOWN_DEVIATION = 350.0;
constexpr double MAX_SHOWN_GAMES = 1e9;

std::optional<double> number_within(const Message& row, const char* name, double top) {
  const Message* value = find_member(row, name);
  if (value == nullptr || !value->is_number()) return std::nullopt;
  const std::optional<double> n = as_number(*value);
  return n ? std::optional<double>(std::clamp(*n, 0.0, top)) : std::nullopt;
}

std::optional<RatingRow> read_rating_row(const Message& row) {
  const std::optional<std::string> name = text_member(row, "username");
  const auto rating = number_within(row, "rating", MAX_SHOWN_RATING);
  const auto deviation = number_within(row, "deviation", MAX_SHOWN_DEVIATION);
  const auto games = number_within(row, "games", MAX_SHOWN_GAMES);
  if (!name || !rating || !deviation || !games) return std::nullopt;
  RatingRow out{clean_text(*name, MAX_RATED_NAME), *rating, *deviation, static_cast<int>(*games), true};
  if (out.username.empty()) return std::nullopt;
  if (const Message* provisional = find_member(row, "provisional"); provisional && provisional->is_boolean()) {
    out.provisional = provisional->get<bool>();
  }
  return out;
}

}  // namespace

std::optional<std::vector<RatingRow>> read_ratings_answer(const Message& m) {
  const Message* rows = message_type(m) == msg::RATINGS ? find_member(m, "rows") : nullptr;
  if (rows == nullptr || !rows->is_array()) return std::nullopt;
  std::vector<RatingRow> out;
  for (const Message& row : *rows) {
    if (out.size() >= static_cast<std::size_t>(MAX_RATING_ROWS)) break;
    if (auto read = read_rating_row(row)) out.push_back(std::move(*read));
  }
  return out;
}

Message with_seat_ratings(Message lobby_state, const std::vector<std::optional<RatingRow>>& seats) {
  Message list = Message::array();
  for (const std::optional<RatingRow>& seat : seats) {
    if (!seat) {
      list.push_back(nullptr);
      continue;
    }
    list.push_back({{"rating", static_cast<int>(std::lround(std::clamp(seat->rating, 0.0, MAX_SHOWN_RATING)))},
                    {"provisional", seat->provisional}});
  }
  lobby_state["ratings"] = std::move(list);
  return lobby_state;
}

std::vector<std::optional<SeatRating>> read_seat_ratings(const Message& lobby_state) {
  std::vector<std::optional<SeatRating>> out;
  const Message* list = find_member(lobby_state, "ratings");
  if (list == nullptr || !list->is_array()) return out;
  for (const Message& seat : *list) {
    if (out.size() == 2) break;
    const std::optional<double> rating = number_within(seat, "rating", MAX_SHOWN_RATING);
    const Message* provisional = find_member(seat, "provisional");
    if (!rating) {
      out.emplace_back();
      continue;
    }
    out.push_back(SeatRating{static_cast<int>(std::lround(*rating)),
                             provisional == nullptr || !provisional->is_boolean() || provisional->get<bool>()});
  }
  return out;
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
