// The game server's accounts database, on worker threads of their own: every
// request that reads or writes accounts, scores or tokens runs here
// (server/account_service.h), so a password's slow hash or a slow database never
// holds up an event loop. Each worker owns its connection to the database.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "data/database.h"
#include "net/game_server_protocol.h"

namespace wt {

// A rating as the wire carries it (RATINGS rows, an account's rating members).
RatingRow as_rating_row(const PlayerRating& rating);

class AccountDesk {
 public:
  using Job = std::function<void(DatabaseManager&)>;  // called on a worker thread

  // Opens `workers` connections; false with a German/English reason when the
  // database cannot be used: a configured MySQL server that does not answer (it
  // is never replaced by a local file), or tables older than this version's.
  bool start(const DatabaseSettings& settings, int workers, std::string& error);
  ~AccountDesk();

  // Runs the job on the next free worker, in the order posted.
  void post(Job job);

  // Battle ratings: a decided battle written whole (done(false): nothing was
  // written), the list best first, one account's rating (none: no answer).
  void record_battle(RatedBattle battle, std::function<void(bool)> done);
  void ratings(int limit, std::function<void(std::vector<PlayerRating>)> done);
  void rating_of(std::string username, std::function<void(std::optional<PlayerRating>)> done);

 private:
  void work(DatabaseManager& database);

  std::vector<std::unique_ptr<DatabaseManager>> databases_;
  std::vector<std::thread> workers_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Job> jobs_;
  bool stopping_ = false;
};

}  // namespace wt
