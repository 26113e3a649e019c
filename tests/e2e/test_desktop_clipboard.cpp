// Copy and paste with a real X11 desktop clipboard: a private Xvfb server, the
// game's clipboard through SDL's X11 driver, and xclip as the other program.
// Skipped when Xvfb or xclip is not installed.
#include <SDL.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <thread>

#include "core/process.h"
#include "net/clipboard/clipboard.h"
#include "support/scoped_env.h"

extern char** environ;

namespace wt {
namespace {

// An Xvfb server on a free display, stopped with the object.
class PrivateXServer {
 public:
  PrivateXServer() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 3);  // Xvfb names its display on fd 3
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const char* argv[] = {"Xvfb", "-displayfd", "3", "-nolisten", "tcp", "-noreset", "-screen", "0", "640x480x24", nullptr};
    if (::posix_spawnp(&pid_, "Xvfb", &actions, nullptr, const_cast<char**>(argv), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    // The number arrives as "N\n" once the server is ready; the pipe stays open
    // until the line is complete, or the server dies writing its end.
    std::string line;
    pollfd ready{fds[0], POLLIN, 0};
    char c = 0;
    while (pid_ > 0 && line.size() < 16 && ::poll(&ready, 1, 10'000) == 1 && ::read(fds[0], &c, 1) == 1 && c != '\n') {
      line += c;
    }
    ::close(fds[0]);
    if (c == '\n' && !line.empty()) display_ = ":" + line;
  }
  ~PrivateXServer() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  PrivateXServer(const PrivateXServer&) = delete;
  PrivateXServer& operator=(const PrivateXServer&) = delete;
  const std::string& display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

// Runs xclip on another thread while this one keeps SDL's event pump going, so
// the game answers the X server's requests for the clipboard contents.
ProcessResult xclip_while_pumping(std::vector<std::string> args, const std::string& input = {}) {
  args.insert(args.begin(), "xclip");
  ProcessOptions options;
  options.input = input;
  options.timeout = std::chrono::seconds(3);
  options.capture_output = input.empty();
  auto done = std::async(std::launch::async, [&] { return run_process(args, options); });
  while (done.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready) SDL_PumpEvents();
  return done.get();
}

TEST(DesktopClipboard, CopyAndPasteMeetAnotherProgram) {
  if (!program_on_path("Xvfb") || !program_on_path("xclip")) GTEST_SKIP() << "needs Xvfb and xclip";
  if (SDL_WasInit(SDL_INIT_VIDEO) != 0) GTEST_SKIP() << "video already initialised in this process";
  PrivateXServer server;
  ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
  const test::ScopedEnv display("DISPLAY", server.display());
  const test::ScopedEnv driver("SDL_VIDEODRIVER", "x11");
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();

  const std::string copied = "Raum 482913 – Grüße";
  EXPECT_TRUE(copy_to_clipboard(copied));
  SDL_PumpEvents();  // sends the claim to the X server, as the next frame would
  const ProcessResult read = xclip_while_pumping({"-selection", "clipboard", "-o"});
  EXPECT_TRUE(read.ok());
  EXPECT_EQ(read.output, copied);

  const ProcessResult wrote = xclip_while_pumping({"-selection", "clipboard"}, "  Wörter aus xclip\n");
  EXPECT_TRUE(wrote.started && !wrote.timed_out);
  // xclip's background server claims the clipboard a moment after xclip exits.
  std::string pasted;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  while ((pasted = get_from_clipboard()) != "Wörter aus xclip" && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(pasted, "Wörter aus xclip");

  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

}  // namespace
}  // namespace wt
