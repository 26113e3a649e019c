// What a joining player types and what answers it: decode_room_code with a room
// registry whose row (host, port) comes from the input, and real LAN discovery
// over loopback, answered by this program with the input's datagram; and the
// match server's side of discovery, which reads any datagram sent to it.
//
// Input: four fields separated by line feeds: the typed text, the registry
// row's host and port (no row when the host field is empty), and the discovery
// datagram (the rest; also the request the server side reads).
// Properties: the address always has a port from 1 to 65535; the server
// answers only for its own code, and its answer reads back as its port.
#include <atomic>
#include <charconv>
#include <mutex>
#include <thread>

#include "fuzz/fuzz_support.h"
#include "net/room_codes.h"
#include "net/socket.h"

namespace {

using namespace std::chrono_literals;
using wt::fuzz::check;

constexpr std::string_view OWN_CODE = "123456";
constexpr int OWN_PORT = 5555;

// Answers every discovery request on a loopback port with the current datagram.
class Responder {
 public:
  Responder() : socket_(wt::Socket::udp()) {
    check(socket_.bind("127.0.0.1", 0) && socket_.set_receive_timeout(100ms), "a loopback discovery port");
    port_ = socket_.local_port();
    thread_ = std::thread([this] { run(); });
  }
  ~Responder() {
    running_ = false;
    socket_.shutdown();
    thread_.join();
  }
  int port() const { return port_; }
  void answer_with(std::string_view datagram) {
    std::lock_guard guard(lock_);
    datagram_ = datagram;
  }

 private:
  void run() {
    char buffer[wt::MAX_DATAGRAM_BYTES];
    while (running_) {
      wt::Endpoint from;
      if (socket_.receive_from(buffer, sizeof buffer, &from).bytes <= 0) continue;
      std::lock_guard guard(lock_);
      socket_.send_to(datagram_, from);
    }
  }

  wt::Socket socket_;
  int port_ = 0;
  std::atomic<bool> running_{true};
  std::mutex lock_;
  std::string datagram_;
  std::thread thread_;
};

int parse_int(std::string_view text) {
  int value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ::setenv("DISCOVERY_BROADCAST_IP", "127.0.0.1", 1);  // discovery stays on loopback
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Responder responder;
  const auto [typed, host, port, datagram] = wt::fuzz::fields<4>(wt::fuzz::as_text(data, size));

  wt::RoomRegistry registry;
  if (!host.empty()) {
    wt::RoomEntry row;
    row.host_ip = host;
    row.port = parse_int(port);
    registry.get_room = [row](const std::string&) { return std::optional<wt::RoomEntry>(row); };
  }
  responder.answer_with(datagram);
  const wt::ServerAddress address = wt::decode_room_code(typed, registry, {responder.port(), 1s});
  check(address.port >= 1 && address.port <= 65535, "the address has a usable port");

  if (const std::optional<std::string> reply = wt::discovery_reply(datagram, OWN_CODE, OWN_PORT)) {
    check(wt::read_discovery_reply(*reply, OWN_CODE, 1) == OWN_PORT, "the answer reads back as the port");
  }
  check(!wt::discovery_reply(wt::discovery_request(typed), OWN_CODE, OWN_PORT) ||
            wt::to_upper_ascii(wt::utf8::trim(typed)) == OWN_CODE,
        "the server answers only for its own code");
  return 0;
}
