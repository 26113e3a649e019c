// Room codes, LAN discovery on loopback and the resolution order.
#include <gtest/gtest.h>

#include <cstdlib>

#include "support/env.h"
#include "net_fixtures.h"

namespace wt {
namespace {

using namespace test;

// The generator is sampled 300 times because one code proves little. The numeric range catches
// what the length check misses: "012345" has six characters but reads as 12345, below 100000.
TEST(RoomCodes, SixDigitsWithoutLeadingZero) {
  for (int i = 0; i < 300; ++i) {
    const std::string code = generate_room_code();
    ASSERT_EQ(code.size(), 6u) << code;
    const int value = std::stoi(code);
    EXPECT_GE(value, 100000);
    EXPECT_LE(value, 999999);
  }
  // Six digits pass through unchanged. Five digits are not padded or returned as they are; they
  // are replaced by some other code of six characters.
  EXPECT_EQ(encode_room_code("123456"), "123456");
  EXPECT_NE(encode_room_code("12345"), "12345");
  EXPECT_EQ(encode_room_code("12345").size(), 6u);
  EXPECT_TRUE(is_ipv4_address(get_local_ip()));
}

TEST(Discovery, RequestAndReplyDatagrams) {
  // The entered code is trimmed and put in capitals before it goes on the wire, so "  ab12 " asks
  // for "AB12".
  EXPECT_EQ(discovery_request("  ab12 "), R"({"find_room": "AB12"})");
  EXPECT_EQ(discovery_reply(R"({"find_room": "123456"})", "123456", 5556), R"({"room_code": "123456", "port": 5556})");
  // Only a string equal to the room's own code earns a reply. The number 123456 does not count as
  // the text "123456", and text that is no JSON, a list or an empty datagram gets no answer.
  for (const char* other : {R"({"find_room": "654321"})", R"({"find_room": 123456})", "not json", "[1]", ""}) {
    EXPECT_FALSE(discovery_reply(other, "123456", 5556)) << other;
  }
  // The default port 5555 stands in only when the reply has no port at all. A port that is present
  // but unusable (0, 70000 or text) rejects the whole reply, as does another room's code.
  const std::vector<std::pair<std::string, std::optional<int>>> replies = {
      {R"({"room_code": "123456", "port": 6000})", 6000},
      {R"({"room_code": "123456"})", 5555},
      {R"({"room_code": "123456", "port": 0})", std::nullopt},
      {R"({"room_code": "123456", "port": 70000})", std::nullopt},
      {R"({"room_code": "123456", "port": "abc"})", std::nullopt},
      {R"({"room_code": "654321", "port": 6000})", std::nullopt},
      {"garbage", std::nullopt},
  };
  for (const auto& [reply, port] : replies) EXPECT_EQ(read_discovery_reply(reply, "123456", 5555), port) << reply;
}

TEST(Discovery, TargetComesFromTheEnvironment) {
  EXPECT_TRUE(runner_kept_discovery_on_loopback()) << "CTest must set DISCOVERY_BROADCAST_IP=127.0.0.1";
  const std::string configured = process_env("DISCOVERY_BROADCAST_IP").value_or("");
  EXPECT_EQ(discovery_target(), configured);
  // The variable belongs to the whole process, so the configured value is saved above and put back
  // at the end. Otherwise later tests in this process would search with a target that is no
  // address.
  setenv("DISCOVERY_BROADCAST_IP", "not-an-address", 1);
  EXPECT_FALSE(discovery_target());
  EXPECT_FALSE(discover_room("123456"));  // sends nothing at all
  setenv("DISCOVERY_BROADCAST_IP", configured.c_str(), 1);
}

// Each test gets its own running server with the fixed code 424242. The server is not given the
// registry, so that code can be found only by asking on the network, while the registry holds just
// the rows a test adds.
class ResolveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ServerSettings settings = loopback_server_settings();
    settings.room_code = "424242";
    server = std::make_unique<WimzelServer>(settings);
    ASSERT_TRUE(server->start().ok);
    discovery = {server->discovery_port(), DISCOVERY_WAIT};
    patient = {server->discovery_port(), 5s};
  }
  FakeRegistry registry;
  std::unique_ptr<WimzelServer> server;
  // The short wait, for searches that are expected to run out or that matter only as a step on the
  // way to a fallback.
  DiscoveryOptions discovery;
  DiscoveryOptions patient;  // where an answer is expected: a busy machine may be slow
};

TEST_F(ResolveTest, DiscoveryFindsTheServerOrTimesOut) {
  const auto found = discover_room(" 424242 ", patient);
  ASSERT_TRUE(found);
  EXPECT_EQ(*found, (Endpoint{"127.0.0.1", server->port()}));
  const auto started = std::chrono::steady_clock::now();
  EXPECT_FALSE(discover_room("111111", discovery));
  // A search without an answer has to use up its whole wait and not give up early. The 50 ms are
  // slack for timing differences.
  EXPECT_GE(std::chrono::steady_clock::now() - started, DISCOVERY_WAIT - 50ms);
}

TEST_F(ResolveTest, ResolutionOrder) {
  const int fallback = env_settings().default_network_port;
  // This row carries the machine's own LAN address, which is expected to come back as 127.0.0.1.
  // The row for 888888 keeps its foreign address.
  registry.rooms["777777"] = {get_local_ip(), 6001, "Hier", "RACE", 15, 10};
  registry.rooms["888888"] = {"192.168.1.50", 6002, "Dort", "RACE", 15, 10};
  registry.rooms["999999"] = {"192.168.1.51", 0, "Kaputt", "RACE", 15, 10};
  const RoomRegistry rooms = registry.registry();

  struct Case {
    std::string entered;
    ServerAddress expected;
  };
  const std::vector<Case> cases = {
      {" local ", {"127.0.0.1", fallback}},
      {"LocalHost", {"127.0.0.1", fallback}},
      {"127.0.0.1", {"127.0.0.1", fallback}},
      {"", {"127.0.0.1", fallback}},
  };
  for (const Case& c : cases) EXPECT_EQ(decode_room_code(c.entered, rooms, discovery), c.expected) << c.entered;
  // The counter runs for the whole test, so this check has to stand before the second table, whose
  // codes do reach the registry.
  EXPECT_EQ(registry.lookups, 0);  // local names never reach the registry

  const std::vector<Case> looked_up = {
      {"777777", {"127.0.0.1", 6001}},            // registered from this machine
      {"888888", {"192.168.1.50", 6002}},         // registered from another machine
      {"999999", {"127.0.0.1", fallback}},        // a registry row with an unusable port
      {"192.168.1.20:6000", {"192.168.1.20", 6000}},
      {"192.168.1.20:abc", {"192.168.1.20", fallback}},
      {"192.168.1.20:70000", {"192.168.1.20", fallback}},
      {"192.168.1.20", {"192.168.1.20", fallback}},
      {"host.example:6003", {"HOST.EXAMPLE", 6003}},
      {"WZ-C0A8-0102-15B3", {"192.168.1.2", 5555}},
      {"wz-c0a8010215b3", {"192.168.1.2", 5555}},
      {"WZ-C0A8-0102-0000", {"192.168.1.2", fallback}},
      {"WZ-C0A8-01XX-15B3", {"127.0.0.1", fallback}},
      {"123457", {"127.0.0.1", fallback}},  // nobody knows it
  };
  for (const Case& c : looked_up) EXPECT_EQ(decode_room_code(c.entered, rooms, discovery), c.expected) << c.entered;
  // Unregistered, answered on the LAN.
  EXPECT_EQ(decode_room_code("424242", rooms, patient), (ServerAddress{"127.0.0.1", server->port()}));
}

TEST(Resolve, RegistryFailuresAreIgnored) {
  RoomRegistry throwing;
  // The return type must be spelled out: a lambda that only throws would be deduced as returning
  // void and would not fit the callback.
  throwing.get_room = [](const std::string&) -> std::optional<RoomEntry> { throw std::runtime_error("db down"); };
  const DiscoveryOptions nowhere{1, 50ms};  // nothing answers on port 1 of loopback
  EXPECT_EQ(decode_room_code("10.0.0.7:6100", throwing, nowhere), (ServerAddress{"10.0.0.7", 6100}));
  // The same entry with a default-built registry, where get_room was not assigned: having no
  // lookup must end like a failing one.
  EXPECT_EQ(decode_room_code("10.0.0.7:6100", RoomRegistry{}, nowhere), (ServerAddress{"10.0.0.7", 6100}));
}

}  // namespace
}  // namespace wt
