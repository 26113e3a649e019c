/*
 * Runs database jobs on a pool of threads that share one queue, guarded by mutex_. start opens one
 * connection per worker and then launches the threads; post queues a job and wakes one of them.
 * The rating calls are such jobs too, so their done callbacks run on a worker thread, not on the
 * caller's.
 */
#include "server/account_desk.h"

#include <utility>

namespace wt {

RatingRow as_rating_row(const PlayerRating& p) {
  return {p.username, p.rating.rating, p.rating.deviation, p.games, p.provisional};
}

bool AccountDesk::start(const DatabaseSettings& settings, int workers, std::string& error) {
  const bool wants_mysql = !settings.mysql_hosts.empty();
  for (int i = 0; i < workers; ++i) {
    auto database = std::make_unique<DatabaseManager>(settings);
    if (wants_mysql && database->backend() != Backend::MySQL) {
      error = "Die Kontendatenbank ist nicht erreichbar / the accounts database cannot be reached (" +
              settings.mysql_hosts.front() + ":" + std::to_string(settings.mysql_port) + ").";
      return false;
    }
    // One check is enough, as all connections use the same settings.
    if (i == 0) {
      if (const std::string gap = database->schema_gap(); !gap.empty()) {
        error = "Das Datenbankschema ist älter, als dieser Server erwartet / the database schema is older than "
                "this server expects (" + gap + ").";
        return false;
      }
    }
    databases_.push_back(std::move(database));
  }
  // Threads start only once every connection has passed, so a failed start leaves none running.
  for (auto& database : databases_) {
    workers_.emplace_back([this, db = database.get()] { work(*db); });
  }
  return true;
}

AccountDesk::~AccountDesk() {
  {
    std::lock_guard lock(mutex_);
    // Set under the lock, or a worker that has just tested the condition could miss the wake-up
    // and sleep on, and join would never return.
    stopping_ = true;
  }
  wake_.notify_all();
  for (std::thread& worker : workers_) worker.join();
}

void AccountDesk::post(Job job) {
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
  }
  wake_.notify_one();
}

void AccountDesk::work(DatabaseManager& database) {
  for (;;) {
    Job job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
      // What was asked before the stop is still done: a decided battle is not lost.
      if (jobs_.empty()) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    // Runs outside the lock, so a slow job does not keep others from posting or taking work.
    job(database);
  }
}

void AccountDesk::record_battle(RatedBattle battle, std::function<void(bool)> done) {
  post([battle = std::move(battle), done = std::move(done)](DatabaseManager& database) {
    done(database.record_rated_battle(battle, rating_day_today()));
  });
}

void AccountDesk::ratings(int limit, std::function<void(std::vector<PlayerRating>)> done) {
  post([limit, done = std::move(done)](DatabaseManager& database) { done(database.get_ratings(limit)); });
}

void AccountDesk::rating_of(std::string username, std::function<void(std::optional<PlayerRating>)> done) {
  post([username = std::move(username), done = std::move(done)](DatabaseManager& database) {
    done(database.get_rating(username));
  });
}

}  // namespace wt
