// The game server's entry: the command line, the signals, the server.
//
// Log lines go to standard error with a syslog level in front ("<6>..."), the
// form journald reads from a service's output.
#include <csignal>
#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <variant>
#include <vector>

#include "core/version.h"
#include "server/game_server.h"
#include "server/room_directory.h"
#include "server/server_options.h"

namespace {

std::mutex g_log_mutex;

void log_line(int level, const std::string& text) {
  std::lock_guard lock(g_log_mutex);
  std::fprintf(stderr, "<%d>%s\n", level, text.c_str());
  std::fflush(stderr);
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + (argc > 0 ? argc : 0));
  auto parsed = wt::parse_server_options(args, wt::game_version());
  if (const auto* exit = std::get_if<wt::ServerCommandLineExit>(&parsed)) {
    std::fputs(exit->text.c_str(), exit->to_stderr ? stderr : stdout);
    return exit->exit_code;
  }
  std::signal(SIGPIPE, SIG_IGN);  // a peer gone mid-write is an error code, not the end

  // SIGTERM, SIGINT and SIGHUP are taken by a thread of their own, the loops never see them.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGHUP);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  auto options = std::get<wt::ServerOptions>(std::move(parsed));
  options.directory_database = wt::directory_database_from_environment();
  wt::GameServer server(std::move(options), log_line);
  std::string error;
  if (!server.start(error)) {
    log_line(3, error);
    return 1;
  }
  std::thread watcher([&] {
    int got = 0;
    // SIGHUP: the certificate files again (a renewed certificate), and go on.
    while (sigwait(&signals, &got) == 0 && got == SIGHUP) {
      std::string reload_error;
      if (server.reload_tls(reload_error)) log_line(6, "SIGHUP: Zertifikat neu gelesen.");
      else log_line(3, "SIGHUP: " + reload_error + " Das bisherige Zertifikat bleibt.");
    }
    if (got != SIGTERM && got != SIGINT) return;
    log_line(6, got == SIGTERM ? "SIGTERM erhalten." : "SIGINT erhalten.");
    server.drain();
  });
  server.wait();
  // The loops ended on their own only after a drain; otherwise wake the watcher.
  pthread_kill(watcher.native_handle(), SIGTERM);
  watcher.join();
  log_line(6, "Spielserver beendet.");
  return 0;
}
