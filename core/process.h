// Runs a helper program without a shell: an argument vector, optional standard
// input, captured standard output and a hard time-out (the whole process group is
// killed when it runs over).
#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace wt {

struct ProcessResult {
  bool started = false;    // false: not found or could not be started
  bool timed_out = false;  // killed at the deadline
  int exit_code = -1;      // exit status, or -1 when it did not exit normally
  std::string output;      // standard output, at most max_output bytes
  bool ok() const { return started && !timed_out && exit_code == 0; }
};

struct ProcessOptions {
  std::string input;  // written to standard input, which is then closed
  std::chrono::milliseconds timeout{500};
  std::size_t max_output = 1 << 20;
  bool wait = true;  // false: start it and leave it running (input and output are /dev/null)
  // false: standard output goes to /dev/null and the call ends as soon as the
  // program itself exits. Tools that fork a background server holding the
  // clipboard (xclip, wl-copy) keep their output open; waiting for it would run
  // into the time-out and kill the server with the group.
  bool capture_output = true;
};

// argv[0] is looked up on PATH.
ProcessResult run_process(const std::vector<std::string>& argv, const ProcessOptions& options = {});

// True when an executable of that name is on PATH.
bool program_on_path(const std::string& name);

}  // namespace wt
