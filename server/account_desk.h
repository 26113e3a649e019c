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

namespace wt {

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
