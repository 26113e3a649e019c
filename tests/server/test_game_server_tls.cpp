// TLS between games and the game server: what a game refuses to talk to, what
// the server says to a game that speaks plain text or never finishes its
// handshake, that it will not start without a certificate, and that SIGHUP puts
// a renewed certificate in place while the connections before it go on.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "e2e/child_process.h"
#include "net/client.h"
#include "net/game_server_protocol.h"
#include "net/net_fixtures.h"
#include "server/server_process.h"
#include "support/test_authority.h"

namespace wt::test {
namespace {

std::string text_of(const std::optional<Message>& message) {
  if (!message || !message->contains("msg") || !(*message)["msg"].is_string()) return {};
  return (*message)["msg"].get<std::string>();
}

TEST(GameServerTls, AGameRefusesAServerThatFailsACheckAndSaysWhy) {
  struct Case {
    const char* what;
    CertificateWish wish;
    bool trust_its_authority;  // else only the test program's
    std::string reason;
  };
  const Case cases[] = {
      {"another authority", {}, false, "sein Zertifikat stammt von keiner vertrauenswürdigen Stelle"},
      {"expired", {{"IP:127.0.0.1"}, -10, -1}, true, "sein Zertifikat ist abgelaufen"},
      {"not yet valid", {{"IP:127.0.0.1"}, 2, 10}, true, "sein Zertifikat ist noch nicht gültig"},
      {"another name", {{"DNS:towers.example.org"}, -1, 30}, true, "sein Zertifikat gilt nicht für „127.0.0.1“"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TestAuthority served(c.wish);
    ServerProcess server(served.server_args());
    ASSERT_GT(server.port(), 0) << server.log();
    std::string error;
    const std::string trusted = c.trust_its_authority ? served.ca_file() : test_authority().ca_file();
    EXPECT_FALSE(RawPeer::connect_tls(server.port(), trusted, &error));
    EXPECT_EQ(error, "Keine sichere Verbindung zum Spielserver: " + c.reason + ".");
    // The game's own client says the same, and nothing of the room begins.
    std::string unused;
    const auto trust = TlsClientContext::create(trusted, unused);
    ASSERT_TRUE(trust);
    NetworkClient client;
    EXPECT_FALSE(client.connect_through("127.0.0.1", server.port(), make_quick_match(MODE_RACE), "Anna", 3s, *trust));
    EXPECT_EQ(client.connect_error(), error);
    EXPECT_FALSE(client.connected());
  }
}

TEST(GameServerTls, PlainTextIsAnsweredInPlainTextAndAStalledHandshakeIsCut) {
  ServerProcess server({"--choose-timeout", "1"});
  ASSERT_GT(server.port(), 0) << server.log();
  // A game from before TLS: its first line gets a German answer it can read.
  auto old_game = server.connect_plain();
  ASSERT_TRUE(old_game);
  old_game->send(make_quick_match(MODE_RACE));
  EXPECT_EQ(text_of(old_game->next()), server_text::TLS_REQUIRED);
  EXPECT_TRUE(old_game->closed_by_peer());
  // A client that starts a handshake and never finishes it, and one that says
  // nothing at all: both are closed when the time to choose is up.
  auto stalled = server.connect_plain();
  ASSERT_TRUE(stalled);
  stalled->send_raw(std::string("\x16\x03\x01\x00\x40", 5));
  auto silent = server.connect_plain();
  ASSERT_TRUE(silent);
  int seen = 0;
  EXPECT_TRUE(stalled->closed_by_peer(5s, &seen));
  EXPECT_EQ(seen, 0);
  EXPECT_TRUE(silent->closed_by_peer(5s));
  // A game that does speak TLS is served as ever.
  auto game = server.connect();
  ASSERT_TRUE(game);
  game->send(make_quick_match(MODE_RACE));
  EXPECT_EQ(message_type(game->next().value_or(Message{})), msg::QUEUED);
}

TEST(GameServerTls, NoCertificateNoStartUnlessPlainTextIsAskedFor) {
  TempDir dir;
  const TestAuthority other;
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string line;  // a part of the line it ends with
  };
  const Case cases[] = {
      {"no files", {"--tls-key", test_authority().key_file()}, "Ohne Zertifikat startet der Spielserver nicht"},
      {"a missing chain", {"--tls-cert", dir.file("none.pem"), "--tls-key", test_authority().key_file()},
       "nicht lesbar"},
      {"a key of another certificate", {"--tls-cert", test_authority().chain_file(), "--tls-key", other.key_file()},
       "gehört nicht zum Zertifikat"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> argv{WT_SERVER_BINARY, "--bind", "127.0.0.1", "--port", "0"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    ChildProcess process(argv, {}, dir.file("log"));
    const auto end = process.wait(10s);
    ASSERT_TRUE(end);
    EXPECT_TRUE(end->exited);
    EXPECT_EQ(end->code, 1);
    std::ifstream log(dir.file("log"));
    const std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find(c.line), std::string::npos) << text;
  }
  ServerProcess plain({"--no-tls"});
  ASSERT_GT(plain.port(), 0) << plain.log();
  auto peer = plain.connect_plain();
  ASSERT_TRUE(peer);
  peer->send(make_quick_match(MODE_RACE));
  EXPECT_EQ(message_type(peer->next().value_or(Message{})), msg::QUEUED);
  EXPECT_FALSE(plain.connect()) << "a game never talks to a plain-text server";
}

TEST(GameServerTls, SighupTakesARenewedCertificateWhileOlderConnectionsGoOn) {
  TempDir dir;
  const TestAuthority first, renewed;
  const std::string chain = dir.file("fullchain.pem"), key = dir.file("privkey.pem");
  const auto install = [&](const TestAuthority& from) {
    std::filesystem::copy_file(from.chain_file(), chain, std::filesystem::copy_options::overwrite_existing);
    std::filesystem::copy_file(from.key_file(), key, std::filesystem::copy_options::overwrite_existing);
  };
  install(first);
  ServerProcess server({"--tls-cert", chain, "--tls-key", key});
  ASSERT_GT(server.port(), 0) << server.log();
  auto before = RawPeer::connect_tls(server.port(), first.ca_file());
  ASSERT_TRUE(before);
  before->send(make_create_room({}));
  ASSERT_EQ(message_type(before->next().value_or(Message{})), msg::ROOM_CREATED);

  // A broken file on SIGHUP: the server says so and keeps the certificate it has.
  std::filesystem::resize_file(key, 10);
  server.process().signal(SIGHUP);
  ASSERT_TRUE(wait_until([&] { return server.log().find("Das bisherige Zertifikat bleibt") != std::string::npos; }));
  EXPECT_TRUE(RawPeer::connect_tls(server.port(), first.ca_file()));

  install(renewed);
  server.process().signal(SIGHUP);
  ASSERT_TRUE(wait_until([&] { return server.log().find("Zertifikat neu gelesen") != std::string::npos; }));
  EXPECT_TRUE(RawPeer::connect_tls(server.port(), renewed.ca_file()));
  EXPECT_FALSE(RawPeer::connect_tls(server.port(), first.ca_file()));
  // The room made before the renewal still answers.
  before->send(make_set_name("Anna"));
  EXPECT_TRUE(before->next_of_type(msg::LOBBY_STATE));
}

}  // namespace
}  // namespace wt::test
