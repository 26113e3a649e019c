// The game's TLS client against a TLS server the test runs on loopback, so it
// also runs on Windows, where the game server program does not: the system's
// store alone does not trust a private authority, the authority given does;
// lines go both ways intact, and a server that ends without a closing alert
// still hands over every line it sent first. A one-line question gets the
// server's first line as its answer, or the reason it got none.
#include <gtest/gtest.h>

#include <thread>

#include "net/client.h"
#include "net/game_server_protocol.h"
#include "net/game_server_request.h"
#include "net/net_fixtures.h"
#include "net/tls.h"
#include "support/test_authority.h"

namespace wt::test {
namespace {

// Accepts connections and secures each; the first line each one sends is kept.
class TlsLineServer {
 public:
  TlsLineServer() {
    std::string error;
    context_ = TlsServerContext::create(test_authority().chain_file(), test_authority().key_file(), error);
    EXPECT_TRUE(context_) << error;
  }
  int port() const { return listener_.port(); }

  // The next connection, secured; null when none came or its handshake failed.
  std::unique_ptr<TlsStream> accept() {
    std::unique_ptr<RawPeer> peer = listener_.accept(5s);
    if (!peer || !context_) return nullptr;
    return TlsStream::accept(std::move(peer->socket()), *context_, 5s).stream;
  }

 private:
  RawServer listener_;
  std::shared_ptr<const TlsServerContext> context_;
};

std::string read_line(TlsStream& stream) {
  std::string text;
  char buffer[256];
  while (text.find('\n') == std::string::npos) {
    const ReceiveResult got = stream.receive(buffer, sizeof buffer, 5s);
    if (got.bytes <= 0) return text;
    text.append(buffer, static_cast<std::size_t>(got.bytes));
  }
  return text.substr(0, text.find('\n'));
}

TEST(TlsClient, TrustsOnlyItsAuthoritiesAndHandsOverEveryLineBeforeTheEnd) {
  TlsLineServer server;
  std::string error;
  const auto system_only = TlsClientContext::create("", error);
  const auto with_authority = TlsClientContext::create(test_authority().ca_file(), error);
  ASSERT_TRUE(system_only && with_authority) << error;

  std::thread refused([&] { server.accept(); });
  NetworkClient stranger;
  EXPECT_FALSE(stranger.connect_through("127.0.0.1", server.port(), make_quick_match(MODE_RACE), "Anna", 3s,
                                        *system_only));
  EXPECT_EQ(stranger.connect_error(),
            "Keine sichere Verbindung zum Spielserver: sein Zertifikat stammt von keiner vertrauenswürdigen Stelle.");
  refused.join();

  std::string first, second;
  std::thread serving([&] {
    std::unique_ptr<TlsStream> stream = server.accept();
    if (!stream) return;
    first = read_line(*stream);
    second = read_line(*stream);
    stream->send_all(encode_line(make_queued(MODE_RACE)) + encode_line(make_still_waiting(60)), 5s);
    // Closed without a closing alert, as a server's process ending does.
  });
  NetworkClient client;
  ASSERT_TRUE(client.connect_through("127.0.0.1", server.port(), make_quick_match(MODE_RACE), "Anna", 3s,
                                     *with_authority));
  EXPECT_EQ(client.connect_error(), "");
  serving.join();
  EXPECT_EQ(first + "\n", encode_line(make_quick_match(MODE_RACE)));
  EXPECT_EQ(second + "\n", encode_line(make_set_name("Anna")));
  EXPECT_TRUE(wait_until([&] { return client.connection_lost(); }));
  std::vector<std::string> types;
  for (const Message& message : client.get_messages()) types.push_back(message_type(message));
  EXPECT_EQ(types, (std::vector<std::string>{std::string(msg::QUEUED), std::string(msg::STILL_WAITING)}));
  client.disconnect();
}

TEST(TlsClient, AQuestionGetsTheFirstLineOrTheReasonThereIsNone) {
  TlsLineServer server;
  std::string error;
  const auto trust = TlsClientContext::create(test_authority().ca_file(), error);
  ASSERT_TRUE(trust) << error;
  const Message question = make_account_request(msg::SIGN_IN, "Anna", "geheim");

  struct Case {
    const char* what;
    std::string sent;  // "" closes without a line
    std::optional<std::string> answer_type;
  };
  for (const Case& c : {Case{"answered", encode_line(make_room_created("123456")) + encode_line(make_queued("RACE")),
                             std::string(msg::ROOM_CREATED)},
                        Case{"closed unanswered", "", std::nullopt},
                        Case{"not a message", "]]]\n", std::nullopt}}) {
    SCOPED_TRACE(c.what);
    std::string asked;
    std::thread serving([&] {
      std::unique_ptr<TlsStream> stream = server.accept();
      if (!stream) return;
      asked = read_line(*stream);
      if (!c.sent.empty()) stream->send_all(c.sent, 5s);
    });
    const GameServerAnswer answer = ask_game_server("127.0.0.1", server.port(), question, 3s, *trust);
    serving.join();
    EXPECT_EQ(asked + "\n", encode_line(question));
    EXPECT_FALSE(answer.unreachable);
    if (c.answer_type) {
      ASSERT_TRUE(answer.reply);
      EXPECT_EQ(message_type(*answer.reply), *c.answer_type);
      EXPECT_EQ(answer.error, "");
    } else {
      EXPECT_FALSE(answer.reply);
      EXPECT_EQ(answer.error, "Der Spielserver antwortet nicht.");
    }
  }

  // Port 1 on loopback refuses at once.
  const GameServerAnswer nobody = ask_game_server("127.0.0.1", 1, question, 3s, *trust);
  EXPECT_FALSE(nobody.reply);
  EXPECT_TRUE(nobody.unreachable);
  EXPECT_EQ(nobody.error, "Spielserver nicht erreichbar.");
}

}  // namespace
}  // namespace wt::test
