// The directory that several game server processes share in a MySQL/MariaDB
// database: which process holds which room code, and who waits for a quick
// match where. Each process registers itself with the address players reach it
// at and a heartbeat; the rows of a process whose heartbeat is older than 30 s
// count as gone and are swept away by the others.
//
// Every call returns at once: the work runs in order on the directory's own
// thread (the only one that talks to the database), and the answers come back
// through callbacks on that thread, which post to the event loops themselves.
// When the database cannot be reached, the answers say so (nullopt), and the
// server goes on with the rooms it holds itself.
//
// Quick match: a waiting player gets a ticket row. The process of the newer of
// two tickets of one mode pairs them, in one transaction that locks only rows
// nobody else holds (SELECT ... FOR UPDATE SKIP LOCKED), so two processes never
// wait on each other: it claims a fresh code for a room of its own and either
// takes both tickets (both players are its own) or marks the older one with the
// code and its own address, which the older ticket's process finds on its next
// look (twice a second) and sends its player there.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "data/sql_session.h"
#include "server/game_server.h"

namespace wt {

inline constexpr std::chrono::seconds DIRECTORY_EXPIRY{30};

struct DirectorySettings {
  MysqlParams database;
  std::string public_address;  // host:port that players of other processes are sent to
};

// What the directory tells its server about quick-match tickets (each a
// waiting player's key in this process).
struct QuickMatchEvents {
  // Both players are this process's: a room with `code` (claimed) for the two;
  // `older` waited longer.
  std::function<void(std::uint64_t older, std::uint64_t newer, const std::string& code)> pair_here;
  // This player gets a room with `code` (claimed) here; its partner, another
  // process's player, comes by the code.
  std::function<void(std::uint64_t ticket, const std::string& code)> open_here;
  // This player's room is at another process.
  std::function<void(std::uint64_t ticket, const std::string& address, const std::string& code)> go_to;
};

class RoomDirectory {
 public:
  RoomDirectory(DirectorySettings settings, ServerLog log, QuickMatchEvents events);
  ~RoomDirectory();  // takes this process's rows out and stops the thread
  RoomDirectory(const RoomDirectory&) = delete;
  RoomDirectory& operator=(const RoomDirectory&) = delete;

  // Connects, creates the tables when missing and registers this process;
  // false with the reason when the database cannot be used at start.
  bool start(std::string& error);

  // A fresh six-digit code held by no live process, registered for this one;
  // nullopt when the database cannot be reached.
  void claim_code(std::function<void(std::optional<std::string> code)> done);
  void release_code(const std::string& code);
  // The address of the live process that holds `code` (not this one); "" when
  // none does; nullopt when the database cannot be reached.
  void find_holder(const std::string& code, std::function<void(std::optional<std::string> address)> done);
  // A waiting player's ticket; its pairing comes through the events. `queued`
  // says whether the ticket is in the directory (false: the database cannot be
  // reached; the server pairs it itself).
  void enqueue(std::uint64_t ticket, const std::string& mode, std::function<void(bool queued)> done);
  // The player stopped waiting before it was paired.
  void dequeue(std::uint64_t ticket);

 private:
  using Job = std::function<void()>;
  void post(Job job);
  void run();
  void look_around();  // on the thread, twice a second
  bool connected();
  void lost(const std::string& what, const SqlResult& result);
  std::optional<std::string> claim_code_now(SqlSession& session);
  void try_to_pair(std::int64_t row, const std::string& mode);
  void pick_up_matches();
  void heartbeat_and_sweep();

  const DirectorySettings settings_;
  const ServerLog log_;
  const QuickMatchEvents events_;
  std::string process_id_;

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Job> jobs_;
  bool stopping_ = false;
  std::thread thread_;

  // The directory's thread only.
  std::unique_ptr<MysqlConnection> connection_;
  bool registered_ = false;
  bool reported_lost_ = false;
  std::chrono::steady_clock::time_point next_heartbeat_{};
  std::chrono::steady_clock::time_point next_connect_{};
  struct Waiting {
    std::uint64_t ticket;
    std::int64_t row;
    std::string mode;
  };
  std::vector<Waiting> waiting_;
  std::set<std::string> codes_;  // this process's claimed codes
};

// The directory's database settings from the environment (DB_HOST, DB_PORT,
// DB_USER, DB_PASSWORD, DB_NAME, as for the game); nullopt when DB_HOST is unset
// or empty, so the server keeps its rooms in memory only.
std::optional<MysqlParams> directory_database_from_environment();

}  // namespace wt
