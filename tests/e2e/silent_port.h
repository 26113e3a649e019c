// A socket listening on loopback where the database would be: it only counts
// who knocked, and answers nobody.
#pragma once

#include <cstdint>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace wt::test {

class SilentDatabasePort {
 public:
  // On `port`, or any free one for 0; port() is 0 when it could not be had.
  explicit SilentDatabasePort(int port = 0) : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    socklen_t size = sizeof address;
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), size) != 0 || ::listen(fd_, 16) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
      return;
    }
    port_ = ntohs(address.sin_port);
  }
  ~SilentDatabasePort() {
    if (fd_ >= 0) ::close(fd_);
  }
  SilentDatabasePort(const SilentDatabasePort&) = delete;
  SilentDatabasePort& operator=(const SilentDatabasePort&) = delete;
  int port() const { return port_; }
  // A connection waits to be accepted, whether or not its sender still holds it.
  bool knocked() const {
    if (port_ == 0) return false;  // never listened
    pollfd waiting{fd_, POLLIN, 0};
    return ::poll(&waiting, 1, 0) > 0;
  }

 private:
  int fd_;
  int port_ = 0;
};

}  // namespace wt::test
