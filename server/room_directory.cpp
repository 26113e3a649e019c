/*
 * Shares room codes and quick-match tickets between server processes through database tables, so
 * that a code is held once across them and players of different processes can be paired. The calls
 * from outside post jobs; one thread runs these in order, answers through callbacks and, between
 * jobs, looks for matches, retries pairings and sends the heartbeat. The connection, the codes
 * held and the waiting tickets are touched by that thread alone once start() has launched it, so
 * the mutex guards just the job list and the stop flag. A failed statement mostly ends in lost(),
 * which drops the connection; connected() later restores it and registers this process again.
 */
#include "server/room_directory.h"

#include <algorithm>
#include <cstdlib>
#include <random>
#include <set>

#include "net/room_codes.h"

namespace wt {
namespace {

using Clock = std::chrono::steady_clock;

// Bounds how long a match marked by another process lies in the table before pick_up_matches()
// sees it, apart from the time running jobs take.
constexpr std::chrono::milliseconds LOOK_EVERY{500};
// Must stay well below DIRECTORY_EXPIRY, or other processes would sweep the rows of one that is
// still alive.
constexpr std::chrono::seconds HEARTBEAT_EVERY{5};
constexpr std::chrono::seconds RECONNECT_AFTER{2};
constexpr int CODE_TRIES = 50;
constexpr int PARTNER_TRIES = 5;  // dead processes' tickets skipped per look

// Rows of processes without a heartbeat for DIRECTORY_EXPIRY are gone. The
// database's clock decides, so the processes' clocks need not agree.
const std::string ALIVE =
    "heartbeat >= NOW(3) - INTERVAL " + std::to_string(DIRECTORY_EXPIRY.count()) + " SECOND";

// The primary key on code is what makes a code unique across processes; claim_code_now() relies on
// it. In the queue the growing id gives the order of arrival, and a NULL matched_code means the
// ticket is still waiting.
constexpr const char* SCHEMA[] = {
    "CREATE TABLE IF NOT EXISTS wt_server_processes ("
    " id CHAR(32) NOT NULL PRIMARY KEY,"
    " address VARCHAR(255) NOT NULL,"
    " heartbeat DATETIME(3) NOT NULL"
    ") ENGINE=InnoDB DEFAULT CHARSET=utf8mb4",
    "CREATE TABLE IF NOT EXISTS wt_server_rooms ("
    " code CHAR(6) NOT NULL PRIMARY KEY,"
    " process_id CHAR(32) NOT NULL,"
    " KEY by_process (process_id)"
    ") ENGINE=InnoDB DEFAULT CHARSET=utf8mb4",
    "CREATE TABLE IF NOT EXISTS wt_quick_match_queue ("
    " id BIGINT NOT NULL AUTO_INCREMENT PRIMARY KEY,"
    " process_id CHAR(32) NOT NULL,"
    " ticket BIGINT NOT NULL,"
    " mode VARCHAR(16) NOT NULL,"
    " matched_code CHAR(6) NULL,"
    " matched_address VARCHAR(255) NULL,"
    " KEY by_mode (mode, matched_code, id),"
    " KEY by_process (process_id)"
    ") ENGINE=InnoDB DEFAULT CHARSET=utf8mb4",
};

// Yields 32 hex digits, the width of the id columns. The two draws from the device fill the upper
// and lower half of the 64-bit seed.
std::string random_process_id() {
  std::random_device device;
  std::mt19937_64 random((static_cast<std::uint64_t>(device()) << 32) ^ device());
  static constexpr char HEX[] = "0123456789abcdef";
  std::string id(32, '0');
  for (char& c : id) c = HEX[random() % 16];
  return id;
}

}  // namespace

// Without a DB_HOST, unset or empty, the result is nullopt, whatever the other variables say. An
// unset port keeps the default of MysqlParams.
std::optional<MysqlParams> directory_database_from_environment() {
  const auto env = [](const char* name) -> std::string {
    const char* value = std::getenv(name);
    return value == nullptr ? std::string() : std::string(value);
  };
  MysqlParams params;
  params.host = env("DB_HOST");
  if (params.host.empty()) return std::nullopt;
  const std::string port = env("DB_PORT");
  if (!port.empty()) params.port = std::atoi(port.c_str());
  params.user = env("DB_USER");
  params.password = env("DB_PASSWORD");
  params.schema = env("DB_NAME");
  return params;
}

// The id is new for each object, so a restarted server does not take over the rows of its former
// run; those go by the expiry if they were not deleted at the end.
RoomDirectory::RoomDirectory(DirectorySettings settings, ServerLog log, QuickMatchEvents events)
    : settings_(std::move(settings)), log_(std::move(log)), events_(std::move(events)),
      process_id_(random_process_id()) {}

RoomDirectory::~RoomDirectory() {
  // Without a started thread nobody would run the job below, and there is nothing to join.
  if (!thread_.joinable()) return;
  // This process's rows go at once, not after the expiry.
  post([this] {
    // Tests the connection itself instead of calling connected(), so that stopping does not begin
    // with a new connection attempt. If the database is away, the rows are left to the expiry.
    if (!connection_) return;
    SessionOpen open = connection_->session(TxMode::Write);
    if (!open.session) return;
    for (const char* table : {"wt_server_rooms", "wt_quick_match_queue"}) {
      (void)open.session->run(std::string("DELETE FROM ") + table + " WHERE process_id = ?", {process_id_});
    }
    (void)open.session->run("DELETE FROM wt_server_processes WHERE id = ?", {process_id_});
  });
  {
    // Set after the clean-up job is posted: run() takes the jobs and the flag under one lock, so
    // whoever sees the flag has the job too. Setting it under the lock also keeps the worker from
    // missing it between its test and its sleep.
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

// Runs on the caller's thread and may use the connection without a lock because the worker starts
// last. On failure no thread exists and the destructor returns at once.
bool RoomDirectory::start(std::string& error) {
  connection_ = MysqlConnection::connect(settings_.database, error);
  if (!connection_) {
    error = "Verzeichnis-Datenbank nicht erreichbar: " + error;
    return false;
  }
  SessionOpen open = connection_->session(TxMode::Write);
  if (!open.session) {
    error = "Verzeichnis-Datenbank: " + open.error;
    return false;
  }
  for (const char* statement : SCHEMA) {
    const SqlResult made = open.session->run(statement);
    if (!made.ok) {
      error = "Verzeichnis-Tabellen: " + made.error;
      return false;
    }
  }
  const SqlResult registered = open.session->run(
      "INSERT INTO wt_server_processes (id, address, heartbeat) VALUES (?, ?, NOW(3))",
      {process_id_, settings_.public_address});
  if (!registered.ok) {
    error = "Verzeichnis: " + registered.error;
    return false;
  }
  registered_ = true;
  next_heartbeat_ = Clock::now() + HEARTBEAT_EVERY;
  thread_ = std::thread([this] { run(); });
  return true;
}

void RoomDirectory::post(Job job) {
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
  }
  wake_.notify_one();
}

void RoomDirectory::run() {
  // A fixed deadline, so a steady flow of jobs does not put off the look: with one due at 500 ms,
  // a job at 200 ms runs and the wait then goes on to the same 500 ms.
  Clock::time_point next_look = Clock::now() + LOOK_EVERY;
  for (;;) {
    std::deque<Job> jobs;
    bool stop = false;
    {
      std::unique_lock lock(mutex_);
      wake_.wait_until(lock, next_look, [&] { return stopping_ || !jobs_.empty(); });
      // Jobs are moved out and run without the lock, so a callback may post further jobs; those
      // run in the next round.
      jobs.swap(jobs_);
      stop = stopping_;
    }
    for (Job& job : jobs) job();
    if (stop) return;  // the last clean-up was among them
    if (Clock::now() >= next_look) {
      look_around();
      next_look = Clock::now() + LOOK_EVERY;
    }
  }
}

// Reconnects when needed, at most one attempt per RECONNECT_AFTER. After a loss at second 10,
// calls before second 12 return false without touching the network, so jobs fail quickly during an
// outage.
bool RoomDirectory::connected() {
  if (connection_) return true;
  if (Clock::now() < next_connect_) return false;
  next_connect_ = Clock::now() + RECONNECT_AFTER;
  std::string error;
  connection_ = MysqlConnection::connect(settings_.database, error);
  if (!connection_) return false;
  // Back after an outage: this process and its rooms again (the others may have
  // swept them meanwhile).
  SessionOpen open = connection_->session(TxMode::Write);
  bool ok = open.session != nullptr;
  if (ok) {
    ok = open.session
             ->run("INSERT INTO wt_server_processes (id, address, heartbeat) VALUES (?, ?, NOW(3)) "
                   "ON DUPLICATE KEY UPDATE heartbeat = NOW(3)",
                   {process_id_, settings_.public_address})
             .ok;
    // Codes whose rows outlived the outage are skipped by INSERT IGNORE, so the whole step can be
    // repeated.
    for (const std::string& code : codes_) {
      ok = ok && open.session->run("INSERT IGNORE INTO wt_server_rooms (code, process_id) VALUES (?, ?)",
                                   {code, process_id_})
                     .ok;
    }
  }
  // A half-finished registration drops the connection again, so that the next attempt starts from
  // the beginning.
  if (!ok) {
    connection_.reset();
    return false;
  }
  if (reported_lost_) log_(5, "Verzeichnis-Datenbank wieder erreichbar.");
  reported_lost_ = false;
  return true;
}

// After this call connection_ is null: callers must return, and look_around() tests it after each
// step. The warning is logged once per outage, until connected() succeeds and clears the flag.
void RoomDirectory::lost(const std::string& what, const SqlResult& result) {
  connection_.reset();
  next_connect_ = Clock::now() + RECONNECT_AFTER;
  if (!reported_lost_) {
    log_(4, "Verzeichnis-Datenbank nicht erreichbar (" + what + ": " + result.error +
                "); der Server arbeitet mit seinen eigenen Räumen weiter.");
  }
  reported_lost_ = true;
}

// Works in the caller's session, so in try_to_pair() the new row belongs to that transaction. The
// result is nullopt on a database error as well as after CODE_TRIES taken codes.
std::optional<std::string> RoomDirectory::claim_code_now(SqlSession& session) {
  for (int i = 0; i < CODE_TRIES; ++i) {
    const std::string code = generate_room_code();
    // A dead process's row may still hold the code until the next sweep.
    const SqlResult stale = session.run(
        "DELETE FROM wt_server_rooms WHERE code = ? AND process_id NOT IN "
        "(SELECT id FROM wt_server_processes WHERE " + ALIVE + ")",
        {code});
    if (!stale.ok) return std::nullopt;
    const SqlResult inserted =
        session.run("INSERT IGNORE INTO wt_server_rooms (code, process_id) VALUES (?, ?)", {code, process_id_});
    if (!inserted.ok) return std::nullopt;
    // The unique key decides between processes trying the same code: one changed row means it is
    // ours, zero means it is taken and another is drawn.
    if (inserted.changed_rows == 1) {
      // Remembered so that connected() can enter it again after an outage.
      codes_.insert(code);
      return code;
    }
  }
  return std::nullopt;
}

// The callback runs on the directory's thread; nullopt means no code could be had.
void RoomDirectory::claim_code(std::function<void(std::optional<std::string>)> done) {
  post([this, done = std::move(done)] {
    if (!connected()) return done(std::nullopt);
    SessionOpen open = connection_->session(TxMode::Write);
    if (!open.session) {
      lost("Raumcode", SqlResult{false, open.error, {}, 0});
      return done(std::nullopt);
    }
    std::optional<std::string> code = claim_code_now(*open.session);
    if (!code) lost("Raumcode", SqlResult{false, "kein freier Code", {}, 0});
    done(std::move(code));
  });
}

void RoomDirectory::release_code(const std::string& code) {
  post([this, code] {
    // Forgotten first, even without a connection, or a later reconnect would enter the closed room
    // again.
    codes_.erase(code);
    if (!connected()) return;
    SessionOpen open = connection_->session(TxMode::Write);
    if (!open.session) return;
    const SqlResult gone =
        open.session->run("DELETE FROM wt_server_rooms WHERE code = ? AND process_id = ?", {code, process_id_});
    if (!gone.ok) lost("Raum schließen", gone);
  });
}

// Gives three answers: nullopt when the database could not be asked, an empty string when no other
// living process holds the code, otherwise the holder's address.
void RoomDirectory::find_holder(const std::string& code, std::function<void(std::optional<std::string>)> done) {
  post([this, code, done = std::move(done)] {
    if (!connected()) return done(std::nullopt);
    SessionOpen open = connection_->session(TxMode::Read);
    if (!open.session) return done(std::nullopt);
    const SqlResult found = open.session->run(
        "SELECT p.address, p.id FROM wt_server_rooms r JOIN wt_server_processes p ON p.id = r.process_id "
        "WHERE r.code = ? AND p." + ALIVE,
        {code});
    if (!found.ok) {
      lost("Raum suchen", found);
      return done(std::nullopt);
    }
    // A room of this very process counts as not found, so the caller is never sent to its own
    // address.
    if (found.rows.empty() || found.rows.front().size() < 2 || found.rows.front()[1].as_text() == process_id_) {
      return done(std::string());
    }
    done(found.rows.front()[0].as_text());
  });
}

void RoomDirectory::enqueue(std::uint64_t ticket, const std::string& mode, std::function<void(bool)> done) {
  post([this, ticket, mode, done = std::move(done)] {
    if (!connected()) return done(false);
    SessionOpen open = connection_->session(TxMode::Write);
    if (!open.session) return done(false);
    const SqlResult inserted =
        open.session->run("INSERT INTO wt_quick_match_queue (process_id, ticket, mode) VALUES (?, ?, ?)",
                          {process_id_, static_cast<std::int64_t>(ticket), mode});
    // LAST_INSERT_ID() is kept per connection, so inserts by other processes do not disturb it.
    const SqlResult id = inserted.ok ? open.session->run("SELECT LAST_INSERT_ID()") : inserted;
    if (!id.ok || id.rows.empty() || id.rows.front().empty()) {
      lost("Warteschlange", id);
      return done(false);
    }
    const std::int64_t row = id.rows.front().front().as_int();
    // Must come before try_to_pair(), which looks the row up in this list. The caller also hears
    // that the ticket is queued before any pairing event for it can arrive.
    waiting_.push_back({ticket, row, mode});
    done(true);
    try_to_pair(row, mode);
  });
}

void RoomDirectory::dequeue(std::uint64_t ticket) {
  post([this, ticket] {
    // Done before the connection is tested, so the ticket is not offered for pairing again even if
    // its row cannot be deleted now.
    std::erase_if(waiting_, [&](const Waiting& w) { return w.ticket == ticket; });
    if (!connected()) return;
    SessionOpen open = connection_->session(TxMode::Write);
    if (!open.session) return;
    // Also when another process has just paired it: its room then waits for a
    // player who does not come, as a room whose guest closes the game does.
    const SqlResult gone = open.session->run("DELETE FROM wt_quick_match_queue WHERE process_id = ? AND ticket = ?",
                                             {process_id_, static_cast<std::int64_t>(ticket)});
    if (!gone.ok) lost("Warteschlange", gone);
  });
}

// Pairs a ticket with an older one of the same mode, in one transaction. Just the younger of two
// searches successfully: with rows 7 and 9 waiting, 9 finds 7, while 7 finds nothing older. So two
// processes cannot pair the same two tickets twice. The room opens in the process of the younger
// ticket.
void RoomDirectory::try_to_pair(std::int64_t row, const std::string& mode) {
  // look_around() works through a copy, so the row may have been paired earlier in the same round.
  const auto it = std::find_if(waiting_.begin(), waiting_.end(), [&](const Waiting& w) { return w.row == row; });
  if (it == waiting_.end()) return;
  const std::uint64_t ticket = it->ticket;
  SessionOpen open = connection_->session(TxMode::Atomic);
  if (!open.session) {
    lost("Schnelles Spiel", SqlResult{false, open.error, {}, 0});
    return;
  }
  SqlSession& s = *open.session;
  // Our own ticket, unless another process is pairing it right now.
  const SqlResult own = s.run(
      "SELECT id FROM wt_quick_match_queue WHERE id = ? AND matched_code IS NULL FOR UPDATE SKIP LOCKED", {row});
  if (!own.ok) return lost("Schnelles Spiel", own);
  // Held by another process, already matched or gone; a ticket still waiting is tried again at the
  // next look.
  if (own.rows.empty()) return;
  // Each dead ticket is deleted, so the next query yields the next oldest; the limit keeps one
  // transaction from clearing a long queue.
  for (int attempt = 0; attempt < PARTNER_TRIES; ++attempt) {
    // The oldest older ticket of the mode that nobody else holds.
    const SqlResult partner = s.run(
        "SELECT id, process_id, ticket FROM wt_quick_match_queue WHERE mode = ? AND id < ? AND matched_code IS NULL "
        "ORDER BY id LIMIT 1 FOR UPDATE SKIP LOCKED",
        {mode, row});
    if (!partner.ok) return lost("Schnelles Spiel", partner);
    if (partner.rows.empty() || partner.rows.front().size() < 3) return;
    const SqlRow& p = partner.rows.front();
    const std::int64_t partner_row = p[0].as_int();
    const std::string partner_process = p[1].as_text();
    const auto partner_ticket = static_cast<std::uint64_t>(p[2].as_int());
    const SqlResult alive = s.run("SELECT 1 FROM wt_server_processes WHERE id = ? AND " + ALIVE, {partner_process});
    if (!alive.ok) return lost("Schnelles Spiel", alive);
    if (alive.rows.empty()) {
      // A ticket of a process that is gone: out of the way.
      if (!s.run("DELETE FROM wt_quick_match_queue WHERE id = ?", {partner_row}).ok) return;
      continue;
    }
    const std::optional<std::string> code = claim_code_now(s);
    if (!code) return;
    // If both players are here, the partner's row can go at once. Otherwise it is marked with code
    // and address and stays until its own process finds it in pick_up_matches().
    const bool here = partner_process == process_id_;
    const SqlResult marked =
        here ? s.run("DELETE FROM wt_quick_match_queue WHERE id = ?", {partner_row})
             : s.run("UPDATE wt_quick_match_queue SET matched_code = ?, matched_address = ? WHERE id = ?",
                     {*code, settings_.public_address, partner_row});
    const SqlResult taken = marked.ok ? s.run("DELETE FROM wt_quick_match_queue WHERE id = ?", {row}) : marked;
    const SqlResult committed = taken.ok ? s.commit() : taken;
    if (!committed.ok) {
      // Without the commit the room row does not stand, so the code must not be entered again on a
      // reconnect.
      codes_.erase(*code);
      return lost("Schnelles Spiel", committed);
    }
    // The events follow the commit, so no player is told of a pairing that could still be undone.
    std::erase_if(waiting_, [&](const Waiting& w) { return w.row == row || w.row == partner_row; });
    if (here) {
      events_.pair_here(partner_ticket, ticket, *code);
    } else {
      events_.open_here(ticket, *code);
    }
    return;
  }
}

// The receiving side of try_to_pair(): finds this process's tickets that another one has marked
// and sends those players there.
void RoomDirectory::pick_up_matches() {
  SessionOpen open = connection_->session(TxMode::Write);
  if (!open.session) return;
  const SqlResult matched = open.session->run(
      "SELECT id, ticket, matched_code, matched_address FROM wt_quick_match_queue "
      "WHERE process_id = ? AND matched_code IS NOT NULL",
      {process_id_});
  if (!matched.ok) return lost("Schnelles Spiel", matched);
  for (const SqlRow& m : matched.rows) {
    if (m.size() < 4) continue;
    const std::int64_t row = m[0].as_int();
    // Deleted before the event goes out, so a later look does not send the player a second time.
    // If the delete fails, no event is raised.
    if (!open.session->run("DELETE FROM wt_quick_match_queue WHERE id = ?", {row}).ok) return;
    std::erase_if(waiting_, [&](const Waiting& w) { return w.row == row; });
    events_.go_to(static_cast<std::uint64_t>(m[1].as_int()), m[3].as_text(), m[2].as_text());
  }
}

// Refreshes the own row first, so that the sweep below does not count this process among the dead.
// Every process sweeps; repeating it does no harm.
void RoomDirectory::heartbeat_and_sweep() {
  SessionOpen open = connection_->session(TxMode::Write);
  if (!open.session) return;
  SqlSession& s = *open.session;
  const SqlResult beat = s.run("UPDATE wt_server_processes SET heartbeat = NOW(3) WHERE id = ?", {process_id_});
  if (!beat.ok) return lost("Lebenszeichen", beat);
  if (beat.changed_rows == 0) {
    // Swept as gone (a long outage): registered again on the next connection.
    log_(4, "Verzeichnis: dieser Prozess galt als beendet und meldet sich neu an.");
    connection_.reset();
    // Allows the reconnect at once, without the usual pause, since the database is reachable;
    // connected() then enters the process and its codes again.
    next_connect_ = Clock::now();
    return;
  }
  for (const char* table : {"wt_server_rooms", "wt_quick_match_queue"}) {
    // Also catches rows whose process has no entry left at all, not just those with an old
    // heartbeat.
    const SqlResult swept = s.run(std::string("DELETE FROM ") + table +
                                  " WHERE process_id NOT IN (SELECT id FROM wt_server_processes WHERE " + ALIVE + ")");
    if (!swept.ok) return lost("Aufräumen", swept);
    if (swept.changed_rows > 0) {
      log_(6, "Verzeichnis: " + std::to_string(swept.changed_rows) + " Einträge beendeter Prozesse entfernt.");
    }
  }
  const SqlResult gone = s.run("DELETE FROM wt_server_processes WHERE NOT (" + ALIVE + ")");
  if (!gone.ok) return lost("Aufräumen", gone);
}

void RoomDirectory::look_around() {
  if (!connected()) return;
  pick_up_matches();
  if (!connection_) return;
  // A copy, because try_to_pair() removes entries from waiting_ while this loop runs. Trying again
  // is needed: an earlier attempt may have skipped a partner whose row was locked just then.
  const std::vector<Waiting> waiting = waiting_;
  for (const Waiting& w : waiting) {
    try_to_pair(w.row, w.mode);
    if (!connection_) return;
  }
  if (Clock::now() >= next_heartbeat_) {
    // Moved on before the work, so a failing heartbeat is not repeated at every look.
    next_heartbeat_ = Clock::now() + HEARTBEAT_EVERY;
    heartbeat_and_sweep();
  }
}

}  // namespace wt
