// Throw-away TLS authorities for tests, made in code at test time: an authority
// and a server certificate it signed, written as the files a deployment has
// (the full chain and the key, PEM) and the authority's file for the game.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace wt::test {

struct CertificateWish {
  // Subject alternative names: "IP:127.0.0.1", "DNS:localhost".
  std::vector<std::string> names = {"IP:127.0.0.1", "DNS:localhost"};
  long valid_from_days = -1;  // relative to now
  long valid_until_days = 30;
};

class TestAuthority {
 public:
  explicit TestAuthority(const CertificateWish& wish = {});
  const std::string& ca_file() const { return ca_file_; }        // the authority alone
  const std::string& chain_file() const { return chain_file_; }  // server certificate + authority
  const std::string& key_file() const { return key_file_; }      // the server's key
  // The server options for these files.
  std::vector<std::string> server_args() const { return {"--tls-cert", chain_file_, "--tls-key", key_file_}; }

 private:
  TempDir dir_;
  std::string ca_file_, chain_file_, key_file_;
};

// One authority for the whole test program, made on first use.
const TestAuthority& test_authority();

}  // namespace wt::test
