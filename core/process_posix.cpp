/*
 * Starts a program with posix_spawnp and, when asked to wait, feeds its input and collects its
 * output through two pipes in one poll loop. Serving both directions together prevents a deadlock
 * in which each side waits on a full pipe. A single deadline covers the transfer and the wait for
 * exit; past it the whole process group is killed and reaped. Small owner classes release
 * descriptors and spawn settings on each return path.
 */
#include "core/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <sstream>
#include <thread>

extern char** environ;

namespace wt {
namespace {

// Owns one file descriptor.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { reset(); }
  int get() const { return fd_; }
  void adopt(int fd) {
    reset();
    fd_ = fd;
  }
  void reset() {
    if (fd_ >= 0) ::close(fd_);
    // Marking it closed makes a second reset harmless; a reused descriptor number is never closed
    // by mistake.
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

struct Pipe {
  Fd read, write;
  bool open() {
    int fds[2];
    // Close-on-exec keeps the pipe ends out of spawned programs; a stray copy of a write end would
    // hold back end of file.
    if (::pipe2(fds, O_CLOEXEC) != 0) return false;
    read.adopt(fds[0]);
    write.adopt(fds[1]);
    return true;
  }
};

// Owns a posix_spawn_file_actions_t.
class FileActions {
 public:
  FileActions() { posix_spawn_file_actions_init(&a_); }
  ~FileActions() { posix_spawn_file_actions_destroy(&a_); }
  FileActions(const FileActions&) = delete;
  FileActions& operator=(const FileActions&) = delete;
  posix_spawn_file_actions_t* get() { return &a_; }

 private:
  posix_spawn_file_actions_t a_;
};

class SpawnAttr {
 public:
  SpawnAttr() { posix_spawnattr_init(&a_); }
  ~SpawnAttr() { posix_spawnattr_destroy(&a_); }
  SpawnAttr(const SpawnAttr&) = delete;
  SpawnAttr& operator=(const SpawnAttr&) = delete;
  posix_spawnattr_t* get() { return &a_; }

 private:
  posix_spawnattr_t a_;
};

// Writing to a helper that has already exited must not end the game.
void ignore_sigpipe_once() {
  static std::once_flag once;
  // The setting is process-wide; a write to a closed pipe then fails with an error instead of
  // raising a deadly signal.
  std::call_once(once, [] { ::signal(SIGPIPE, SIG_IGN); });
}

void set_nonblocking(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK); }

int exit_code_of(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

}  // namespace

bool program_on_path(const std::string& name) {
  // A name with a slash is a path and is not searched for, as with posix_spawnp.
  if (name.find('/') != std::string::npos) return ::access(name.c_str(), X_OK) == 0;
  const char* path = std::getenv("PATH");
  std::istringstream dirs(path != nullptr ? path : "/usr/bin:/bin");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    // An empty PATH entry means the current directory.
    const std::string candidate = (std::filesystem::path(dir.empty() ? "." : dir.c_str()) / name).string();
    struct stat st {};
    // Directories can carry the execute bit too, hence the test for a regular file.
    if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(candidate.c_str(), X_OK) == 0) {
      return true;
    }
  }
  return false;
}

ProcessResult run_process(const std::vector<std::string>& argv, const ProcessOptions& options) {
  ProcessResult result;
  if (argv.empty() || !program_on_path(argv[0])) return result;
  ignore_sigpipe_once();

  Pipe in, out;
  if (!in.open() || !out.open()) return result;

  FileActions actions;
  if (options.wait) {
    // The duplicate made by dup2 does not inherit close-on-exec, so it survives into the program
    // while the original closes.
    posix_spawn_file_actions_adddup2(actions.get(), in.read.get(), STDIN_FILENO);
  } else {
    posix_spawn_file_actions_addopen(actions.get(), STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  }
  if (options.wait && options.capture_output) {
    posix_spawn_file_actions_adddup2(actions.get(), out.write.get(), STDOUT_FILENO);
  } else {
    // Nobody reads the output of a program left running: it must not meet a
    // closed pipe (SIGPIPE would end it halfway).
    posix_spawn_file_actions_addopen(actions.get(), STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  }
  posix_spawn_file_actions_addopen(actions.get(), STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  SpawnAttr attr;
  // Own process group, so a time-out kills the tool and anything it started;
  // default SIGPIPE for the child even though the game ignores it.
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(attr.get(), &defaults);
  // Group 0 means a new group whose id is the child's own pid, which is what the kill of -pid
  // relies on.
  posix_spawnattr_setpgroup(attr.get(), 0);
  posix_spawnattr_setflags(attr.get(), POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF);

  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  pid_t pid = -1;
  if (::posix_spawnp(&pid, argv[0].c_str(), actions.get(), attr.get(), args.data(), environ) != 0) {
    return result;
  }
  result.started = true;
  // The parent must drop its copies of the child's ends: with its own write end open, reading
  // would never reach end of file.
  in.read.reset();
  out.write.reset();

  if (!options.wait) {
    // Reap it in the background so it never lingers as a zombie.
    std::thread([pid] {
      int status = 0;
      ::waitpid(pid, &status, 0);
    }).detach();
    return result;
  }

  // Without this, a large input could block in write beyond the deadline while the tool waits for
  // its output to be read.
  set_nonblocking(in.write.get());
  set_nonblocking(out.read.get());
  std::size_t written = 0;
  // With no input the tool sees end of file at once.
  if (options.input.empty()) in.write.reset();

  const auto deadline = std::chrono::steady_clock::now() + options.timeout;
  bool out_open = options.capture_output;
  if (!out_open) out.read.reset();
  char buffer[4096];
  while (out_open || in.write.get() >= 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      result.timed_out = true;
      break;
    }
    pollfd fds[2];
    nfds_t n = 0;
    if (out_open) fds[n++] = {out.read.get(), POLLIN, 0};
    if (in.write.get() >= 0) fds[n++] = {in.write.get(), POLLOUT, 0};
    const int ready = ::poll(fds, n, static_cast<int>(left.count()));
    // After an interrupted poll revents is still 0, so the loop below does nothing and the
    // remaining time is computed anew.
    if (ready < 0 && errno != EINTR) break;
    for (nfds_t i = 0; i < n; ++i) {
      if (fds[i].revents == 0) continue;
      if (fds[i].fd == out.read.get()) {
        const ssize_t got = ::read(out.read.get(), buffer, sizeof buffer);
        if (got > 0) {
          // Output past the limit is read and dropped, so the tool does not stall on a full pipe.
          // With a limit of 100 and 90 stored, a read of 30 appends 10.
          const std::size_t room = options.max_output - std::min(options.max_output, result.output.size());
          result.output.append(buffer, std::min<std::size_t>(room, static_cast<std::size_t>(got)));
        } else if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
          out_open = false;
        }
      } else {
        const ssize_t put = ::write(in.write.get(), options.input.data() + written, options.input.size() - written);
        if (put > 0) written += static_cast<std::size_t>(put);
        // Closes once all is written, which signals end of input, or when the tool has stopped
        // reading.
        if ((put < 0 && errno != EAGAIN && errno != EINTR) || written >= options.input.size()) in.write.reset();
      }
    }
  }
  in.write.reset();

  int status = 0;
  if (!result.timed_out) {
    // Output closed; give the tool the rest of its time to exit.
    while (true) {
      // Polled without blocking, because a tool may close its output and still run on.
      const pid_t r = ::waitpid(pid, &status, WNOHANG);
      if (r == pid) {
        result.exit_code = exit_code_of(status);
        return result;
      }
      if (r < 0 || std::chrono::steady_clock::now() >= deadline) break;
      ::usleep(1000);
    }
    result.timed_out = true;
  }
  ::kill(-pid, SIGKILL);
  ::waitpid(pid, &status, 0);
  return result;
}

}  // namespace wt
