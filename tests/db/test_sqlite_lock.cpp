// The local database file held locked by another program: the game waits for
// the lock, then gives up with a clear result instead of hanging.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "db_support.h"

using namespace wt;
using Clock = std::chrono::steady_clock;

namespace {

// The sqlite3 tool in a process of its own, holding an exclusive lock on the
// file until release() (or the end of the test).
class LockHolder {
 public:
  explicit LockHolder(const std::string& file) {
    int to_child[2], from_child[2];
    if (::pipe2(to_child, O_CLOEXEC) != 0) return;
    if (::pipe2(from_child, O_CLOEXEC) != 0) {
      ::close(to_child[0]);
      ::close(to_child[1]);
      return;
    }
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(to_child[0], STDIN_FILENO);
      ::dup2(from_child[1], STDOUT_FILENO);
      ::execlp("sqlite3", "sqlite3", file.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(to_child[0]);
    ::close(from_child[1]);
    input_ = to_child[1];
    output_ = from_child[0];
    send("BEGIN EXCLUSIVE;\nSELECT 'gesperrt';\n");
  }
  ~LockHolder() {
    release();
    if (output_ >= 0) ::close(output_);
    if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
  }
  LockHolder(const LockHolder&) = delete;
  LockHolder& operator=(const LockHolder&) = delete;

  // True once the tool answered, that is, holds the lock.
  bool wait_until_locked() {
    std::string seen;
    char c;
    while (seen.find("gesperrt\n") == std::string::npos && ::read(output_, &c, 1) == 1) seen += c;
    return seen.find("gesperrt\n") != std::string::npos;
  }

  void release() {
    if (input_ < 0) return;
    send("COMMIT;\n");
    ::close(input_);  // end of input: the tool quits
    input_ = -1;
  }

 private:
  void send(const std::string& text) {
    if (input_ >= 0) (void)!::write(input_, text.data(), text.size());
  }
  pid_t pid_ = -1;
  int input_ = -1;
  int output_ = -1;
};

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

TEST(SqliteLock, WaitsForTheLockThenFailsCleanlyOrGoesOnOnceItIsFree) {
  ::signal(SIGPIPE, SIG_IGN);
  test::TempDir dir;
  DatabaseManager db(test::sqlite_settings(dir.path()));
  ASSERT_EQ(db.backend(), Backend::SQLite);
  ASSERT_TRUE(db.register_account("Anna", "geheim").ok);
  const std::string file = test::sqlite_settings(dir.path()).sqlite_path;

  {
    LockHolder holder(file);
    ASSERT_TRUE(holder.wait_until_locked());
    const Clock::time_point start = Clock::now();
    const AccountResult r = db.register_account("Berta", "geheim");
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.message.starts_with("Fehler bei Registrierung: ")) << r.message;
    // The whole wait was spent first (15 s; a little less counts, timers are coarse).
    EXPECT_GE(seconds_since(start), 14.5);
  }

  // A lock that is let go during the wait only delays the write.
  {
    LockHolder holder(file);
    ASSERT_TRUE(holder.wait_until_locked());
    std::thread release([&holder] {
      std::this_thread::sleep_for(std::chrono::seconds(1));  // the other program's work
      holder.release();
    });
    EXPECT_TRUE(db.save_highscore("Anna", 10, 1.0, 1));
    release.join();
  }
  EXPECT_FALSE(db.get_account("Berta"));
  EXPECT_EQ(db.get_player_highscore("Anna").score, 10);
}
