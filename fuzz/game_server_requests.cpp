// What passes between a game and a game server before the room begins: the
// server reads a connection's first line (through its line framer) as a request
// or a refusal, and the game reads the server's answers (a refusal's text, a
// redirect to another server process, an account, a change done, the leaderboard,
// the ratings).
//
// Input: any bytes, framed into lines as a connection's would be; every line is
// read both as a first line and as an answer.
// Properties: a room code is six digits, a new room's settings are within the
// server's limits, a request that stands for an account carries a token's text,
// a leaderboard asks for 1 to 100 rows, a solo result's numbers are finite; a
// refusal is one of the server's own German texts; a redirect names a host of at
// most 255 bytes, a port from 1 to 65535 and a room code; a refusal's text as
// shown is clean and at most 200 characters; an answer's texts are clean and cut,
// its numbers finite and never negative, a leaderboard at most 100 rows, a
// ratings answer at most 100 rows, each naming someone, its numbers within range.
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
    case wt::ServerRequest::Kind::Ratings:
      check(request.limit >= 1 && request.limit <= wt::MAX_RATING_ROWS, "a ratings limit is within range");
      break;
    case wt::ServerRequest::Kind::Leaderboard:
      check(request.limit >= 1 && request.limit <= wt::MAX_LEADERBOARD_ROWS, "a leaderboard's length is bounded");
      break;
    case wt::ServerRequest::Kind::SubmitScore:
      check(std::isfinite(request.run.height_blocks) && std::isfinite(request.run.seconds),
            "a solo result's numbers are finite");
      wt::fuzz::check_clean_text(request.run.mode, 64);
      break;
    default: break;  // the account code cleans names and passwords
  }
  check(request.token.empty() || wt::is_token_text(request.token), "a token is a token's text");
  check(!wt::needs_token(request.kind) || wt::is_token_text(request.token), "an account's request carries a token");
}

void read_as_answer(const wt::Message& message) {
  if (const auto redirect = wt::read_redirect(message)) {
    check(!redirect->host.empty() && redirect->host.size() <= 255, "a redirect names a host");
    check(redirect->port >= 1 && redirect->port <= 65535, "a redirect's port is a port");
    check(wt::is_room_code(redirect->code), "a redirect names a room code");
  }
  wt::fuzz::check_clean_text(wt::error_text(message), 200);
  const auto sane = [](double v) { return std::isfinite(v) && v >= 0.0; };
  if (const auto account = wt::read_account_answer(message)) {
    wt::fuzz::check_clean_text(account->username, 64);
    check(!account->username.empty(), "an account has a name");
    check(sane(account->best_height) && sane(account->best_score_height), "an account's heights are sane");
    check(account->total_score >= 0 && account->games_played >= 0 && account->wins >= 0 && account->best_score >= 0,
          "an account's counts are not negative");
  }
  if (const auto done = wt::read_done(message)) wt::fuzz::check_clean_text(done->username, 64);
  if (const auto rows = wt::read_leaderboard_answer(message)) {
    check(rows->size() <= static_cast<std::size_t>(wt::MAX_LEADERBOARD_ROWS), "a leaderboard is bounded");
    for (const wt::LeaderboardRow& row : *rows) {
      wt::fuzz::check_clean_text(row.player_name, 64);
      wt::fuzz::check_clean_text(row.created_at, 16);
      check(sane(row.height_blocks) && row.blocks_placed >= 0 && row.score >= 0, "a row's numbers are sane");
    }
  }
  if (const auto rows = wt::read_ratings_answer(message)) {
    check(rows->size() <= static_cast<std::size_t>(wt::MAX_RATING_ROWS), "at most 100 rating rows");
    for (const wt::RatingRow& row : *rows) {
      wt::fuzz::check_clean_text(row.username, wt::MAX_RATED_NAME);
      check(!row.username.empty() && row.games >= 0, "a rating row names someone");
      check(row.rating >= 0 && row.rating <= 10000 && row.deviation >= 0 && row.deviation <= 350,
            "a rating row's numbers are within range");
    }
  }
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
