// The game server's command line. --help and --version print and end with 0;
// anything the server cannot use ends it with one line on standard error and 2.
#pragma once

#include <chrono>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "data/sql_session.h"

namespace wt {

struct ServerOptions {
  std::string bind = "0.0.0.0";
  int port = 5555;  // 0: any free port (tests); the chosen one is logged
  // host[:port] this process tells others about itself (redirects); empty: the
  // bound address and port.
  std::string public_address;
  int threads = 0;  // event loops; 0: one per core it may run on
  // Abuse limits; 0 turns one off (load runs from one address).
  int max_connections = 20000;
  int max_per_address = 16;
  int rooms_per_address_per_minute = 20;
  int lines_per_second = 60;  // per player; the game sends about 21
  std::chrono::seconds choose_timeout{10};
  std::chrono::seconds empty_room_lifetime{60};
  std::chrono::seconds quick_match_patience{60};  // then STILL_WAITING
  std::chrono::seconds drain_timeout{8};          // SIGTERM to exit, at most
  // TLS: the full chain and the key (PEM), read again on SIGHUP. Without them
  // the server starts only with no_tls, which no game connects to (measurements).
  std::string tls_chain_file;
  std::string tls_key_file;
  bool no_tls = false;
  // The database that several processes share as their directory of rooms and
  // quick-match queue (server/room_directory.h); none: rooms in memory only.
  // From the environment, not the command line: it holds a password.
  std::optional<MysqlParams> directory_database;
  // Accounts: in the same database when there is one, else in this SQLite file;
  // with neither the server answers every sign-in that it cannot check them.
  std::string accounts_file;
  int account_workers = 2;                        // threads for the password checks
  std::chrono::seconds token_lifetime{12 * 3600};  // how long a sign-in holds
};

struct ServerCommandLineExit {
  std::string text;  // ends with a newline
  int exit_code = 0;
  bool to_stderr = false;
};

// args without the program name.
std::variant<ServerOptions, ServerCommandLineExit> parse_server_options(std::span<const std::string_view> args,
                                                                        std::string_view version);

}  // namespace wt
