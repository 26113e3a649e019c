// The leaderboard's "Duell-Wertung" tab: its rows as the table shows them, and
// the question to the game server, asked once in the background so the screen
// never waits on the network.
#pragma once

#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>  // answers carry whole messages
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/translation.h"
#include "net/game_server_protocol.h"
#include "net/game_server_request.h"

namespace wt {

struct RatingBoardRow {
  std::string place;   // "#1" .. "#10"
  std::string name;    // the first 14 characters
  std::string rating;  // whole points: "1620"
  std::string spread;  // the deviation: "± 80"
  std::string games;
  bool provisional = true;  // "vorläufig" beside it, muted
  bool podium = false;      // places 1 to 3 of established ratings in the accent colour
};
RatingBoardRow rating_board_row(int place, const RatingRow& row);

inline constexpr int RATING_BOARD_ROWS = 10;
inline constexpr const char* RATINGS_NEED_GAME_SERVER = tr_noop("Duell-Wertungen gibt es nur mit einem Spielserver.");
inline constexpr const char* RATINGS_LOADING = tr_noop("Die Duell-Wertung wird geladen...");
inline constexpr const char* RATINGS_EMPTY = tr_noop("Noch keine gewerteten Duelle. Spiel ein schnelles Spiel!");
inline constexpr const char* RATINGS_UNREADABLE = tr_noop("Die Antwort des Spielservers war unbrauchbar.");

// One question to the game server (empty: none is configured).
using AskGameServer = std::function<GameServerAnswer(const Message& request)>;

// The rows, fetched on a thread of its own from the first start() on.
class RatingsFetch {
 public:
  struct Result {
    std::vector<RatingRow> rows;
    std::string error;  // German; empty when the rows came
  };
  RatingsFetch() = default;
  ~RatingsFetch();  // waits for the answer still on its way (at most the question's time-out)
  RatingsFetch(const RatingsFetch&) = delete;
  RatingsFetch& operator=(const RatingsFetch&) = delete;
  // Asks once; later calls do nothing.
  void start(const AskGameServer& ask);
  // The answer once it is there.
  std::optional<Result> result() const;

 private:
  std::thread thread_;
  mutable std::mutex mutex_;
  std::optional<Result> result_;
};

// The answer as the tab shows it: the rows, or the reason in German.
RatingsFetch::Result ratings_from(const GameServerAnswer& answer);

}  // namespace wt
