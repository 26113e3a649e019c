/*
 * Formats rating rows for the table and fetches them once in the background. start() launches a
 * thread that stores the rows or an error text under the mutex, while the screen polls result()
 * until it holds a value.
 */
#include "ui/rating_board.h"

#include <cmath>

#include "core/utf8.h"

namespace wt {

RatingBoardRow rating_board_row(int place, const RatingRow& row) {
  RatingBoardRow out;
  out.place = "#" + std::to_string(place);
  out.name = utf8::cut(row.username, 14);
  out.rating = std::to_string(std::lround(row.rating));
  out.spread = "± " + std::to_string(std::lround(row.deviation));
  out.games = std::to_string(row.games);
  out.provisional = row.provisional;
  out.podium = !row.provisional && place >= 1 && place <= 3;
  return out;
}

RatingsFetch::Result ratings_from(const GameServerAnswer& answer) {
  if (!answer.reply) return {{}, answer.error};
  if (message_type(*answer.reply) == msg::ERROR_MESSAGE) return {{}, error_text(*answer.reply)};
  std::optional<std::vector<RatingRow>> rows = read_ratings_answer(*answer.reply);
  if (!rows) return {{}, tr(RATINGS_UNREADABLE)};
  return {std::move(*rows), {}};
}

RatingsFetch::~RatingsFetch() {
  if (thread_.joinable()) thread_.join();  // at most the question's time-out
}

void RatingsFetch::start(const AskGameServer& ask) {
  // A finished thread stays joinable until the destructor joins it, so this also stops a second
  // question; result() covers the path that starts no thread.
  if (thread_.joinable() || result()) return;
  if (!ask) {
    std::lock_guard lock(mutex_);
    result_ = Result{{}, tr(RATINGS_NEED_GAME_SERVER)};
    return;
  }
  thread_ = std::thread([this, ask] {
    // The question is asked before locking, so result() never waits for the network.
    Result fetched = ratings_from(ask(make_ratings_query(RATING_BOARD_ROWS)));
    std::lock_guard lock(mutex_);
    result_ = std::move(fetched);
  });
}

std::optional<RatingsFetch::Result> RatingsFetch::result() const {
  std::lock_guard lock(mutex_);
  return result_;
}

}  // namespace wt
