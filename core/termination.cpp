#include "core/termination.h"

#include <atomic>
#include <csignal>

namespace wt::termination {
namespace {

// Written by the signal handler, so lock-free.
std::atomic<bool> g_requested{false};
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void on_signal(int) { g_requested.store(true); }

#ifdef _WIN32
constexpr int SIGNALS[] = {SIGINT, SIGBREAK, SIGTERM};

void set_handler(int sig, bool ours) {
  // The C runtime resets a handler to the default before calling it, which is
  // the "second signal ends it" rule by itself.
  std::signal(sig, ours ? on_signal : SIG_DFL);
}
#else
constexpr int SIGNALS[] = {SIGINT, SIGTERM};

void set_handler(int sig, bool ours) {
  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  action.sa_handler = ours ? on_signal : SIG_DFL;
  // Back to the default once it has run; interrupted system calls go on.
  action.sa_flags = ours ? (SA_RESETHAND | SA_RESTART) : 0;
  sigaction(sig, &action, nullptr);
}
#endif

}  // namespace

void install_signal_handlers() {
  for (int sig : SIGNALS) set_handler(sig, true);
}

void remove_signal_handlers() {
  for (int sig : SIGNALS) set_handler(sig, false);
}

bool requested() { return g_requested.load(); }

void request() { g_requested.store(true); }

void reset() { g_requested.store(false); }

}  // namespace wt::termination
