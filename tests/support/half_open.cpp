#include "support/half_open.h"

#include <fstream>
#include <sstream>
#include <string>

namespace wt::test {

int half_open_connections_to(int port) {
  // Each line: "sl local_address rem_address st ...", addresses as HEXIP:HEXPORT,
  // the state in hex (08 is CLOSE-WAIT).
  std::ifstream table("/proc/net/tcp");
  std::string line;
  std::getline(table, line);  // the heading
  int count = 0;
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string slot, local, remote, state;
    if (!(fields >> slot >> local >> remote >> state)) continue;
    const auto colon = remote.find(':');
    if (colon == std::string::npos) continue;
    if (std::stoi(remote.substr(colon + 1), nullptr, 16) == port && state == "08") ++count;
  }
  return count;
}

}  // namespace wt::test
