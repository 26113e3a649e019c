// A program left running in the background for a test that acts on it while it
// runs: signals it, or takes away what it depends on, then waits for its end with
// a deadline. POSIX only (the end-to-end suite is the Linux build's).
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace wt::test {

class ChildProcess {
 public:
  // argv[0] is looked up on PATH. env: "NAME=value" sets a variable, a bare
  // "NAME" removes it. Standard output and error go to output_file.
  ChildProcess(const std::vector<std::string>& argv, const std::vector<std::string>& env,
               const std::string& output_file);
  ~ChildProcess();  // a child still running is killed with its process group
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  void signal(int sig) const;

  struct End {
    bool exited = false;  // false: ended by a signal
    int code = -1;        // exit status, or the signal
  };
  // The child's end, once it has ended within `deadline`; nullopt while it runs.
  std::optional<End> wait(std::chrono::milliseconds deadline);

 private:
  pid_t pid_ = -1;
  std::optional<End> end_;
};

}  // namespace wt::test
