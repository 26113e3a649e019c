/*
 * Runs the server program as a child process and finds out its port from its log. The constructor
 * builds the command line, starts the child logging to log_path(), then polls log() until the
 * listening line appears. test_trust() gives clients the authority whose certificate arguments the
 * server gets by default.
 */
#include "server/server_process.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>

namespace wt::test {

using namespace std::chrono_literals;

const TlsClientContext& test_trust() {
  // Made once, on the first call; if that throws, the next call tries again.
  static const std::shared_ptr<const TlsClientContext> trust = [] {
    std::string error;
    auto made = TlsClientContext::create(test_authority().ca_file(), error);
    if (!made) throw std::runtime_error(error);
    return made;
  }();
  return *trust;
}

ServerProcess::ServerProcess(std::vector<std::string> extra, std::vector<std::string> env) {
  std::vector<std::string> argv{WT_SERVER_BINARY, "--bind", "127.0.0.1", "--port", "0"};
  const auto names = [&](std::string_view option) { return std::find(extra.begin(), extra.end(), option) != extra.end(); };
  if (!names("--no-tls") && !names("--tls-cert")) {
    for (const std::string& arg : test_authority().server_args()) argv.push_back(arg);
  }
  argv.insert(argv.end(), extra.begin(), extra.end());
  process_ = std::make_unique<ChildProcess>(argv, env, log_path());
  wait_until(
      [&] {
        static const std::regex listening(R"(lauscht auf 127\.0\.0\.1:(\d+))");
        std::smatch match;
        const std::string text = log();
        if (!std::regex_search(text, match, listening)) return false;
        port_ = std::stoi(match[1]);
        return true;
      },
      20s);
}

std::string ServerProcess::log() const {
  std::ifstream in(log_path());
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace wt::test
