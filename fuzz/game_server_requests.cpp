// What passes between a game and a game server before the room begins: the
// server reads a connection's first line (through its line framer) as a request
// or a refusal, and the game reads the server's answers (a refusal's text, a
// redirect to another server process).
//
// Input: any bytes, framed into lines as a connection's would be; every line is
// read both as a first line and as an answer.
// Properties: a request is exactly one of the three kinds, a room code is six
// digits, a new room's settings are within the server's limits; a refusal is one
// of the server's own German texts; a redirect names a host of at most 255
// bytes, a port from 1 to 65535 and a room code; a refusal's text as shown is
// clean and at most 200 characters; the answers outside rooms (an account,
// DONE, the leaderboard and ratings) give clean names and finite, non-negative
// numbers, at most 100 rows.
#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

#include "fuzz/net_checks.h"
#include "net/game_server_protocol.h"
#include "net/protocol.h"

namespace {

using wt::fuzz::check;

constexpr std::array<std::string_view, 13> REFUSALS{
    wt::server_text::UNKNOWN_REQUEST,      wt::server_text::WRONG_VERSION,  wt::server_text::ROOM_NOT_FOUND,
    wt::server_text::TOO_MANY_GUESSES,     wt::server_text::TOO_MANY_CONNECTIONS,
    wt::server_text::TOO_MANY_ROOMS,       wt::server_text::NO_CHOICE,      wt::server_text::SERVER_FULL,
    wt::server_text::SHUTTING_DOWN,        wt::server_text::TLS_REQUIRED,   wt::server_text::SIGN_IN_EXPIRED,
    wt::server_text::ACCOUNTS_UNAVAILABLE, wt::server_text::BATTLE_ENDED_BY_SERVER};

void read_as_first_line(const wt::Message& message) {
  const wt::ServerRequestOrError read = wt::read_server_request(message);
  if (!read.request) {
    check(std::find(REFUSALS.begin(), REFUSALS.end(), read.error) != REFUSALS.end(), "a refusal is the server's own");
    return;
  }
  const wt::ServerRequest& request = *read.request;
  switch (request.kind) {
    case wt::ServerRequest::Kind::CreateRoom: wt::fuzz::check_room_settings(request.settings); break;
    case wt::ServerRequest::Kind::JoinRoom: check(wt::is_room_code(request.code), "a joined code is a room code"); break;
    case wt::ServerRequest::Kind::QuickMatch:
      check(request.settings.mode == wt::MODE_RACE || request.settings.mode == wt::MODE_SURVIVAL,
            "a quick match asks for a known mode");
      break;
    case wt::ServerRequest::Kind::SignIn:
    case wt::ServerRequest::Kind::Register: break;  // the account code cleans what they carry
  }
  check(request.token.empty() || wt::is_token_text(request.token), "a token is a token's text");
}

// The answers to the questions outside rooms: clean names, finite numbers.
void read_as_answer_outside_rooms(const wt::Message& message) {
  const auto finite_and_not_negative = [](double v) { return std::isfinite(v) && v >= 0.0; };
  if (const auto account = wt::read_account_answer(message)) {
    check(!account->username.empty(), "an account has a name");
    wt::fuzz::check_clean_text(account->username, wt::ACCOUNT_NAME_CHARS);
    check(account->token.empty() || wt::is_token_text(account->token), "a token is a token's text");
    check(finite_and_not_negative(account->best_height) && finite_and_not_negative(account->best_score_height),
          "an account's heights are finite");
    check(account->games_played >= 0 && account->wins >= 0 && account->total_score >= 0, "counts are not negative");
  }
  if (const auto done = wt::read_done(message)) wt::fuzz::check_clean_text(done->username, wt::ACCOUNT_NAME_CHARS);
  if (const auto rows = wt::read_leaderboard_answer(message)) {
    check(rows->size() <= wt::MAX_ANSWER_ROWS, "at most the rows a list holds");
    for (const wt::LeaderboardRow& row : *rows) {
      wt::fuzz::check_clean_text(row.player_name, wt::LEADERBOARD_NAME_CHARS);
      check(!row.player_name.empty() && finite_and_not_negative(row.height_blocks) && row.score >= 0,
            "a leaderboard row is one to show");
    }
  }
  if (const auto rows = wt::read_ratings_answer(message)) {
    check(rows->size() <= wt::MAX_ANSWER_ROWS, "at most the rows a list holds");
    for (const wt::RatingRow& row : *rows) {
      check(finite_and_not_negative(row.rating) && finite_and_not_negative(row.deviation), "ratings are finite");
    }
  }
}

void read_as_answer(const wt::Message& message) {
  if (const auto redirect = wt::read_redirect(message)) {
    check(!redirect->host.empty() && redirect->host.size() <= 255, "a redirect names a host");
    check(redirect->port >= 1 && redirect->port <= 65535, "a redirect's port is a port");
    check(wt::is_room_code(redirect->code), "a redirect names a room code");
  }
  wt::fuzz::check_clean_text(wt::error_text(message), 200);
  read_as_answer_outside_rooms(message);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  wt::LineFramer framer;
  (void)framer.feed_lines(wt::fuzz::as_text(data, size), [](std::string_view line) {
    const std::optional<wt::Message> message = wt::parse_message(line);
    if (!message) return;
    read_as_first_line(*message);
    read_as_answer(*message);
  });
  return 0;
}
