/*
 * Builds and reads the JSON messages a game and a game server exchange before a room begins, plus
 * the ratings added to a room's lobby state. Builders start from typed_message, or from request
 * when the line needs a version; readers turn the members of a parsed Message into plain structs.
 * A server hands the first line to read_server_request and gets a filled request or a refusal
 * text, while a game hands an answer to the reader for its kind. No state is kept between calls.
 * Builder and reader spell the same keys separately, so a key has to change in both.
 */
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

// Starts a first line of the game. read_server_request refuses a line without this version, so new
// requests should start here and not from typed_message.
Message request(std::string_view type) {
  Message message = typed_message(type);
  message["version"] = GAME_SERVER_PROTOCOL;
  return message;
}

// A request that stands for a signed-in account.
Message signed_request(std::string_view type, std::string_view token) {
  Message message = request(type);
  message["token"] = token;
  return message;
}

// A missing member and one of another type both give nullopt, so callers treat them alike. The
// is_string test has to come first, because get<std::string> throws on other JSON types.
std::optional<std::string> text_member(const Message& message, const char* name) {
  const Message* value = find_member(message, name);
  if (value == nullptr || !value->is_string()) return std::nullopt;
  return value->get<std::string>();
}

// Names as the account code keeps them (64 characters), a leaderboard's time
// text ("YYYY-MM-DD HH:MM") and a server's message.
constexpr std::size_t ANSWER_NAME_CHARS = 64;
constexpr std::size_t ANSWER_TIME_CHARS = 16;
constexpr std::size_t ANSWER_MESSAGE_CHARS = 200;

// Leaves the decision what counts as a number to as_number; a missing member gives nullopt, so the
// caller chooses between refusing and a default.
std::optional<double> number_member(const Message& message, const char* name) {
  const Message* value = find_member(message, name);
  return value == nullptr ? std::nullopt : as_number(*value);
}

// A finite number cut to the range of int.
int to_int(double value) {
  // The clamp comes before the cast because casting a double outside int's range is undefined.
  // Fractions drop toward zero: -2.7 gives -2, and 3e9 gives 2147483647. NaN would pass through
  // the clamp, hence the need for finite input.
  constexpr double lowest = std::numeric_limits<int>::min(), highest = std::numeric_limits<int>::max();
  return static_cast<int>(std::clamp(std::trunc(value), lowest, highest));
}

// An answer's count or amount: never negative, 0 when missing or broken.
double amount(const Message& message, const char* name) {
  return std::max(0.0, number_member(message, name).value_or(0));
}
// Inherits the floor at 0 from amount, then drops the fraction: 12.9 gives 12, -5 gives 0.
int count(const Message& message, const char* name) { return to_int(amount(message, name)); }

// The token a request outside rooms must carry; false when it has none of the right form.
bool read_token(const Message& message, std::string& token) {
  // The output is written only on success, so a refused message leaves the caller's token as it
  // was.
  std::optional<std::string> text = text_member(message, "token");
  if (!text || !is_token_text(*text)) return false;
  token = std::move(*text);
  return true;
}

// All five members are required, and run is assigned only once they are all there, so it is never
// half filled. Negative numbers pass through unchanged, and nothing here judges whether the result
// is plausible.
bool read_submission(const Message& message, SoloSubmission& run) {
  const std::optional<std::string> mode = text_member(message, "mode");
  const auto score = number_member(message, "score");
  const auto height = number_member(message, "height_blocks");
  const auto blocks = number_member(message, "blocks_placed");
  const auto seconds = number_member(message, "seconds");
  if (!mode || !score || !height || !blocks || !seconds) return false;
  run = {clean_text(*mode, ANSWER_NAME_CHARS), to_int(*score), *height, to_int(*blocks), *seconds};
  return true;
}

// The request's own members, after its type and version; the refusal, or none.
std::optional<std::string_view> read_outside_room(const Message& message, ServerRequest& request) {
  // The token is checked before the request's own members: a CHANGE_NAME lacking both token and
  // username is answered with SIGN_IN_EXPIRED, not UNKNOWN_REQUEST.
  if (needs_token(request.kind) && !read_token(message, request.token)) return server_text::SIGN_IN_EXPIRED;
  switch (request.kind) {
    case ServerRequest::Kind::ChangeName: {
      std::optional<std::string> name = text_member(message, "username");
      if (!name) return server_text::UNKNOWN_REQUEST;
      request.username = std::move(*name);
      return std::nullopt;
    }
    case ServerRequest::Kind::ChangePassword: {
      std::optional<std::string> password = text_member(message, "password");
      if (!password) return server_text::UNKNOWN_REQUEST;
      request.password = std::move(*password);
      return std::nullopt;
    }
    case ServerRequest::Kind::Leaderboard: {
      const std::optional<double> limit = number_member(message, "limit");
      if (!limit) return server_text::UNKNOWN_REQUEST;
      // Out-of-range limits are adjusted, not refused: 0 becomes 1, 250 becomes 100, 2.9 becomes
      // 2. Only a limit that is missing or no number is refused.
      request.limit = std::clamp(to_int(*limit), 1, MAX_LEADERBOARD_ROWS);
      return std::nullopt;
    }
    case ServerRequest::Kind::SubmitScore:
      if (!read_submission(message, request.run)) return server_text::UNKNOWN_REQUEST;
      return std::nullopt;
    // Account lands here: it has no members beyond the token already read above.
    default: return std::nullopt;
  }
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

// Carries no version because it is not a first line; read_server_request does not know the type
// and would refuse it there.
Message make_cancel() { return typed_message(msg::CANCEL); }

Message make_account_request(std::string_view type, std::string_view username, std::string_view password) {
  Message m = request(type);
  m["username"] = username;
  m["password"] = password;
  return m;
}

// An empty token leaves the member out altogether. Sending it as "" would not mean a guest:
// read_server_request refuses a token that is present but malformed.
Message with_token(Message first_line, std::string_view token) {
  if (!token.empty()) first_line["token"] = token;
  return first_line;
}

Message make_account_query(std::string_view token) { return signed_request(msg::ACCOUNT, token); }

Message make_change_name(std::string_view token, std::string_view new_name) {
  Message m = signed_request(msg::CHANGE_NAME, token);
  m["username"] = new_name;
  return m;
}

Message make_change_password(std::string_view token, std::string_view new_password) {
  Message m = signed_request(msg::CHANGE_PASSWORD, token);
  m["password"] = new_password;
  return m;
}

// Sends the limit as given; the server's reader brings it into range.
Message make_leaderboard_query(int limit) {
  Message m = request(msg::LEADERBOARD);
  m["limit"] = limit;
  return m;
}

Message make_submit_score(std::string_view token, const SoloSubmission& run) {
  Message m = signed_request(msg::SUBMIT_SCORE, token);
  m["mode"] = run.mode;
  m["score"] = run.score;
  m["height_blocks"] = run.height_blocks;
  m["blocks_placed"] = run.blocks_placed;
  m["seconds"] = run.seconds;
  return m;
}

// Only the type, a non-empty name and, for SIGNED_IN, a well-formed token decide whether the
// answer is usable. Other members fall back to defaults when missing or broken, so an answer
// without them can still be read.
std::optional<AccountView> read_account_answer(const Message& m) {
  const std::string type = message_type(m);
  if (type != msg::SIGNED_IN && type != msg::ACCOUNT) return std::nullopt;
  AccountView view;
  if (type == msg::SIGNED_IN) {
    if (!read_token(m, view.token)) return std::nullopt;
    view.expires_in = count(m, "expires_in");
  }
  const std::optional<std::string> name = text_member(m, "username");
  if (!name) return std::nullopt;
  view.username = clean_text(*name, ANSWER_NAME_CHARS);
  // Checked after cleaning, since a name can be non-empty as sent and have nothing left
  // afterwards.
  if (view.username.empty()) return std::nullopt;
  view.best_height = amount(m, "best_height");
  view.total_score = count(m, "total_score");
  view.games_played = count(m, "games_played");
  view.wins = count(m, "wins");
  view.best_score = count(m, "best_score");
  view.best_score_height = amount(m, "best_score_height");
  // Stays empty when missing, so that "no rating" differs from a rating of 0. The deviation is
  // read only beside a rating, and then a missing one counts as 0.
  view.rating = number_member(m, "rating");
  if (view.rating) view.deviation = amount(m, "deviation");
  view.rated_games = count(m, "rated_games");
  if (const Message* provisional = find_member(m, "provisional"); provisional != nullptr && provisional->is_boolean()) {
    view.provisional = provisional->get<bool>();
  }
  return view;
}

// The message member must be present but may be empty, as in the answer to SUBMIT_SCORE. A missing
// username is no fault and reads as "".
std::optional<DoneView> read_done(const Message& m) {
  if (message_type(m) != msg::DONE) return std::nullopt;
  const std::optional<std::string> message = text_member(m, "message");
  if (!message) return std::nullopt;
  return DoneView{translate(clean_text(*message, ANSWER_MESSAGE_CHARS)),
                  clean_text(text_member(m, "username").value_or(""), ANSWER_NAME_CHARS)};
}

std::optional<std::vector<LeaderboardRow>> read_leaderboard_answer(const Message& m) {
  if (message_type(m) != msg::LEADERBOARD) return std::nullopt;
  const Message* rows = find_member(m, "rows");
  if (rows == nullptr || !rows->is_array()) return std::nullopt;
  std::vector<LeaderboardRow> read;
  for (const Message& row : *rows) {
    // The cap counts rows kept, not entries seen: of 103 entries with 3 broken ones, all 100 good
    // rows are returned.
    if (read.size() == static_cast<std::size_t>(MAX_LEADERBOARD_ROWS)) break;
    const std::optional<std::string> name = text_member(row, "player_name");
    const auto height = number_member(row, "height_blocks");
    const auto blocks = number_member(row, "blocks_placed");
    const auto score = number_member(row, "score");
    // Name and the three numbers are required; mode and created_at may be missing and then read as
    // empty text.
    if (!name || !height || !blocks || !score) continue;
    read.push_back({clean_text(*name, ANSWER_NAME_CHARS),
                    clean_text(text_member(row, "mode").value_or(""), ANSWER_NAME_CHARS),
                    std::max(0.0, *height), std::max(0, to_int(*blocks)), std::max(0, to_int(*score)),
                    clean_text(text_member(row, "created_at").value_or(""), ANSWER_TIME_CHARS)});
  }
  return read;
}

// read_outside_room relies on this list to demand a token. A new kind that acts for an account has
// to be added here, or its request is accepted without one.
bool needs_token(ServerRequest::Kind kind) {
  using Kind = ServerRequest::Kind;
  return kind == Kind::Account || kind == Kind::ChangeName || kind == Kind::ChangePassword || kind == Kind::SubmitScore;
}

// Checks the form only, not whether a server ever issued the token. Upper-case hex digits are
// refused, so a token must be passed on exactly as received.
bool is_token_text(std::string_view text) {
  return text.size() == TOKEN_HEX_DIGITS &&
         std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// Does not look at the message type; join_on_game_server calls it for whatever answer is neither
// WELCOME nor REDIRECT. Cleaning comes before translation, so the lookup sees the cleaned German
// text.
std::string error_text(const Message& message) {
  // Servers write German; a known refusal is shown in the player's language.
  const std::optional<std::string> text = text_member(message, "msg");
  return text ? translate(clean_text(*text, 200)) : std::string();
}

// Compares the raw text, before cleaning or translation. Rewording a server_text constant
// therefore stops games built with the old wording from recognising that refusal.
bool is_refusal(const Message& message, std::string_view refusal) {
  if (message_type(message) != msg::ERROR_MESSAGE) return false;
  const std::optional<std::string> text = text_member(message, "msg");
  return text && *text == refusal;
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

// Used on both sides: for the code in a JOIN_ROOM and for the one in a REDIRECT. "123456" passes;
// "012345" and "12345" do not.
bool is_room_code(std::string_view text) {
  return text.size() == 6 && text.front() != '0' &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Checks in a fixed order: type, version, the members of that kind, and last the optional token of
// room requests. The first failure decides the refusal text, and a refused message returns no
// partly filled request.
ServerRequestOrError read_server_request(const Message& message) {
  using Kind = ServerRequest::Kind;
  static constexpr std::pair<std::string_view, Kind> KINDS[] = {
      {msg::CREATE_ROOM, Kind::CreateRoom}, {msg::JOIN_ROOM, Kind::JoinRoom},
      {msg::QUICK_MATCH, Kind::QuickMatch}, {msg::SIGN_IN, Kind::SignIn},
      {msg::REGISTER, Kind::Register},      {msg::ACCOUNT, Kind::Account},
      {msg::CHANGE_NAME, Kind::ChangeName}, {msg::CHANGE_PASSWORD, Kind::ChangePassword},
      {msg::LEADERBOARD, Kind::Leaderboard}, {msg::SUBMIT_SCORE, Kind::SubmitScore},
      {msg::RATINGS, Kind::Ratings},
  };
  const std::string type = message_type(message);
  const auto known = std::find_if(std::begin(KINDS), std::end(KINDS), [&](const auto& k) { return k.first == type; });
  if (known == std::end(KINDS)) return {std::nullopt, server_text::UNKNOWN_REQUEST};
  ServerRequest request;
  request.kind = known->second;
  const Message* version = find_member(message, "version");
  // Only a JSON integer counts: 1 passes, while 1.0 and "1" are refused. An unknown type has
  // already been refused above, whatever its version.
  if (version == nullptr || !version->is_number_integer() || version->get<long long>() != GAME_SERVER_PROTOCOL) {
    return {std::nullopt, server_text::WRONG_VERSION};
  }
  switch (request.kind) {
    case ServerRequest::Kind::CreateRoom:
      apply_room_settings(request.settings, message);
      break;
    case ServerRequest::Kind::JoinRoom: {
      const std::optional<std::string> code = text_member(message, "code");
      // A malformed code gets the same refusal as a room that does not exist, which
      // join_on_game_server turns into a result with neither client nor error.
      if (!code || !is_room_code(*code)) return {std::nullopt, server_text::ROOM_NOT_FOUND};
      request.code = *code;
      break;
    }
    case ServerRequest::Kind::QuickMatch: {
      const Message* mode = find_member(message, "mode");
      if (mode == nullptr || !is_valid_mode(*mode)) return {std::nullopt, server_text::UNKNOWN_REQUEST};
      // The room name is fixed and only the mode comes from the player; the other settings keep
      // their defaults.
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
      // Returns past the token check at the end, so a token sent along with a sign-in is ignored.
      return {std::move(request), {}};
    }
    case ServerRequest::Kind::Ratings: {
      const Message* limit = find_member(message, "limit");
      const std::optional<double> n = limit == nullptr ? std::nullopt : as_number(*limit);
      // Unlike LEADERBOARD, a missing or unreadable limit is not refused but means
      // MAX_RATING_ROWS. Clamping as double first keeps the cast in range: 0.5 gives 1, 250 gives
      // 100.
      request.limit = static_cast<int>(std::clamp(n.value_or(double(MAX_RATING_ROWS)), 1.0, double(MAX_RATING_ROWS)));
      return {std::move(request), {}};
    }
    case ServerRequest::Kind::Account:
    case ServerRequest::Kind::ChangeName:
    case ServerRequest::Kind::ChangePassword:
    case ServerRequest::Kind::Leaderboard:
    case ServerRequest::Kind::SubmitScore:
      // read_outside_room fills request in place; after a refusal that copy is simply dropped.
      if (const auto refusal = read_outside_room(message, request)) return {std::nullopt, *refusal};
      return {std::move(request), {}};
  }
  // A room or a quick match: as a guest, or with a token of the right form.
  if (const Message* token = find_member(message, "token")) {
    // A token that is present but malformed, even an empty string, is refused instead of letting
    // the player in as a guest. Whether a well-formed one is still valid is not decided here.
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

// Writes the rows in the order and number given; sorting and limiting are up to the caller.
Message make_ratings_answer(const std::vector<RatingRow>& rows) {
  Message list = Message::array();
  for (const RatingRow& row : rows) {
    // The inner braces become a JSON object because each pair starts with a string.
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

// The game count is called "rated_games" here but "games" in a RATINGS row, matching what
// read_account_answer and read_rating_row look for. The username is not written.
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
// Below int's maximum of 2147483647, so read_rating_row can cast a clamped count directly.
constexpr double MAX_SHOWN_GAMES = 1e9;

// Out-of-range numbers are pulled in, so with a top of 10000, 12000 gives 10000 and -20 gives 0. A
// missing or non-numeric member gives nullopt, where amount would give 0.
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
  // Provisional starts as true and changes only when the row carries a real boolean.
  RatingRow out{clean_text(*name, MAX_RATED_NAME), *rating, *deviation, static_cast<int>(*games), true};
  if (out.username.empty()) return std::nullopt;
  if (const Message* provisional = find_member(row, "provisional"); provisional && provisional->is_boolean()) {
    out.provisional = provisional->get<bool>();
  }
  return out;
}

}  // namespace

std::optional<std::vector<RatingRow>> read_ratings_answer(const Message& m) {
  // An answer of another type takes the same way out as one without rows: a null pointer.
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
      // A guest needs a placeholder. Leaving the entry out would move the second player's rating
      // to the first seat.
      list.push_back(nullptr);
      continue;
    }
    // Clamped before rounding so that the result fits an int; 1523.6 is sent as 1524.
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
    // Guests count toward the two as well, because an entry's position is its seat.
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

// One bad member spoils the whole redirect, since the game connects to this host and port next.
// Whether the code is the one asked for is left to join_on_game_server.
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
