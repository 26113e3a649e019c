/*
 * Starts a program in a process group of its own with its output going to a file, then signals it,
 * polls for its end or kills it. If the spawn fails, pid_ stays -1 and the other methods do
 * nothing. Once wait has reaped the child it keeps the result in end_; from then on the pid is
 * left alone, since the system may give it to another process.
 */
#include "child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

extern char** environ;

namespace wt::test {
namespace {

std::vector<std::string> environment_with(const std::vector<std::string>& changes) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
  for (const std::string& change : changes) {
    const std::string name = change.substr(0, change.find('='));
    // The '=' belongs to the match: without it, a change to PATH would also remove PATH_X. Erasing
    // before adding leaves one entry per name, so the last change to a name wins.
    std::erase_if(env, [&](const std::string& entry) { return entry.rfind(name + "=", 0) == 0; });
    if (change.find('=') != std::string::npos) env.push_back(change);
  }
  return env;
}

// The pointers borrow from texts, which must outlive them unchanged; the closing null marks the
// end of the list for the spawn call.
std::vector<char*> pointers(std::vector<std::string>& texts) {
  std::vector<char*> out;
  for (std::string& t : texts) out.push_back(t.data());
  out.push_back(nullptr);
  return out;
}

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                           const std::string& output_file) {
  std::vector<std::string> args = argv;
  std::vector<std::string> vars = environment_with(env);
  std::vector<char*> arg_ptrs = pointers(args);
  std::vector<char*> env_ptrs = pointers(vars);
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&files, 1, output_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // Must follow the opening of 1, as the actions run in the order they were added.
  posix_spawn_file_actions_adddup2(&files, 1, 2);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
  // Group 0 makes the child's pid its group id, which the destructor relies on when it kills
  // -pid_.
  posix_spawnattr_setpgroup(&attr, 0);
  pid_t pid = -1;
  if (posix_spawnp(&pid, arg_ptrs[0], &files, &attr, arg_ptrs.data(), env_ptrs.data()) == 0) pid_ = pid;
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&files);
}

ChildProcess::~ChildProcess() {
  if (pid_ <= 0 || end_) return;
  ::kill(-pid_, SIGKILL);
  // Collecting the status after the kill keeps the child from staying behind as a zombie.
  int status = 0;
  ::waitpid(pid_, &status, 0);
}

void ChildProcess::signal(int sig) const {
  if (pid_ > 0 && !end_) ::kill(pid_, sig);
}

std::optional<ChildProcess::End> ChildProcess::wait(std::chrono::milliseconds deadline) {
  if (pid_ <= 0 || end_) return end_;
  const auto until = std::chrono::steady_clock::now() + deadline;
  for (;;) {
    int status = 0;
    // Looked at before the deadline is, so a deadline of zero still notices a child that has
    // ended.
    const pid_t got = ::waitpid(pid_, &status, WNOHANG);
    if (got == pid_) {
      end_ = WIFEXITED(status) ? End{true, WEXITSTATUS(status)} : End{false, WTERMSIG(status)};
      return end_;
    }
    if (std::chrono::steady_clock::now() >= until) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // polling the child's state, bounded by the deadline
  }
}

}  // namespace wt::test
