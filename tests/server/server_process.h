// The game server program on 127.0.0.1 at a free port, for the tests that meet
// it as players do; killed at the end of the test.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "e2e/child_process.h"
#include "net/net_fixtures.h"
#include "support/temp_dir.h"
#include "support/test_authority.h"

namespace wt::test {

// What a game trusts in the tests: the test program's throw-away authority.
const TlsClientContext& test_trust();

class ServerProcess {
 public:
  // Waits up to 20 s for the line that says where it listens; port() is 0 when
  // it never came. env: "NAME=value" for its environment. TLS with the test
  // program's throw-away authority unless `extra` names certificate files or
  // --no-tls itself.
  explicit ServerProcess(std::vector<std::string> extra = {}, std::vector<std::string> env = {});
  int port() const { return port_; }
  ChildProcess& process() { return *process_; }
  // Everything it has written to standard error so far.
  std::string log() const;
  // A peer as a game is one: through TLS, trusting the test authority.
  std::unique_ptr<RawPeer> connect() const { return RawPeer::connect_tls(port_, test_trust()); }
  // A peer that speaks plain text (a game from before TLS, or a hostile one).
  std::unique_ptr<RawPeer> connect_plain() const { return RawPeer::connect(port_); }

 private:
  std::string log_path() const { return dir_.file("server.log"); }
  TempDir dir_;
  std::unique_ptr<ChildProcess> process_;
  int port_ = 0;
};

}  // namespace wt::test
