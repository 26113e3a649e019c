/*
 * Starts the server binary on a loopback port chosen by the system (port 0) and learns the number
 * by searching the child's log file until the listening line appears.
 */
#include "server/server_process.h"

#include <chrono>
#include <fstream>
#include <regex>
#include <sstream>

namespace wt::test {

using namespace std::chrono_literals;

ServerProcess::ServerProcess(std::vector<std::string> extra, std::vector<std::string> env) {
  std::vector<std::string> argv{WT_SERVER_BINARY, "--bind", "127.0.0.1", "--port", "0"};
  argv.insert(argv.end(), extra.begin(), extra.end());
  process_ = std::make_unique<ChildProcess>(argv, env, log_path());
  wait_until(
      [&] {
        // Static, so the pattern is compiled once although the check may run many times.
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
