// The game server: rooms by code and quick match for games that can only
// connect out. Every room runs the same room rules as a room a game hosts
// (net/lobby.h); the server only carries the lines.
//
// Threads: a number of event loops share the connections; each connection's
// work runs in order on its own strand, a room's state is guarded by its own
// lock, the directory of rooms and the quick-match queues by one more. Nothing
// waits on the network while holding a lock: lines to a connection are queued
// and written by its strand. Everything that touches the accounts database
// (passwords, tokens, scores) runs on the account workers (server/account_desk.h),
// whose answers come back to the connection's strand.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "server/server_options.h"

namespace wt {

// A line for the log: level as syslog counts (3 error, 4 warning, 5 notice,
// 6 info, 7 debug) and the text.
using ServerLog = std::function<void(int level, const std::string& text)>;

// Counters for the log and the load tool.
struct GameServerStats {
  std::uint64_t connections = 0;  // open now
  std::uint64_t rooms = 0;        // in the directory now
  std::uint64_t accepted = 0;     // since start
  std::uint64_t relayed_lines = 0;
  std::uint64_t dropped_lines = 0;  // over a player's line rate
};

class GameServerCore;

class GameServer {
 public:
  GameServer(ServerOptions options, ServerLog log);
  ~GameServer();  // stops at once if still running
  GameServer(const GameServer&) = delete;
  GameServer& operator=(const GameServer&) = delete;

  // Binds and starts the event loops; false with a German reason in `error`.
  bool start(std::string& error);
  int port() const;
  // Reads the certificate chain and key again (SIGHUP); new connections take
  // them, the old ones keep theirs. On failure the old ones stay, `error` says why.
  bool reload_tls(std::string& error);
  // No new connections or rooms; every player is told in German; the loops end
  // once all connections are closed or the drain time is up. From any thread
  // (and the signal handler's loop).
  void drain();
  // Blocks until the loops have ended (after drain()).
  void wait();
  GameServerStats stats() const;

 private:
  std::unique_ptr<GameServerCore> impl_;
};

}  // namespace wt
