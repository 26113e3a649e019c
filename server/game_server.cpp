#include "server/game_server.h"

#include <algorithm>
#include <array>
#include <asio.hpp>
#include <asio/ssl.hpp>
#include <atomic>
#include <deque>
#include <filesystem>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "net/game_server_protocol.h"
#include "net/lobby.h"
#include "core/config.h"
#include "core/translation.h"
#include "data/text_rules.h"
#include "net/room_codes.h"
#include "net/snapshot.h"
#include "server/account_desk.h"
#include "server/account_service.h"
#include "server/address_limits.h"
#include "server/battle_watch.h"
#include "server/cores.h"
#include "server/match_window.h"
#include "server/room_directory.h"
#include "server/server_tls.h"
#include "server/session_tokens.h"
#include "server/sign_in_limits.h"

namespace wt {
namespace {

using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;
using Line = std::shared_ptr<const std::string>;
using TlsContextPtr = std::shared_ptr<asio::ssl::context>;

// A peer that has not taken its lines within this time, or lets this many bytes
// pile up, has stopped reading: it is disconnected, as the hosted room does.
constexpr std::chrono::milliseconds WRITE_TIMEOUT = SEND_TIMEOUT;
constexpr std::size_t MAX_OUTBOX_BYTES = 512 * 1024;
constexpr std::size_t MAX_GATHER = 64;  // lines per write
constexpr std::chrono::seconds SWEEP_EVERY{5};
constexpr std::chrono::minutes TOKEN_PRUNE_EVERY{1};  // expired tokens out of the accounts database
constexpr std::chrono::milliseconds ACCEPT_RETRY{50};
// Connections taken from the listen queue per wake-up: a burst of connects is
// seated in a few turns of the loops, not one turn per connection behind all
// the relaying.
constexpr int ACCEPT_BATCH = 64;
constexpr std::chrono::milliseconds DRAIN_POLL{50};
// Bounds the search for an unused code, which runs under the directory lock; after that the server
// reports itself full.
constexpr int MAX_CODE_TRIES = 1000;

// Encodes once into an immutable shared string, so the same bytes can sit in several outboxes
// without being copied for each receiver.
Line make_line(const Message& message) { return std::make_shared<const std::string>(encode_line(message)); }

}  // namespace

class Session;
using SessionPtr = std::shared_ptr<Session>;

// One room: the room rules and the connections seated in it.
struct Room {
  Room(std::string room_code, const RoomSettings& settings) : code(std::move(room_code)), lobby(settings) {}
  const std::string code;
  std::mutex mutex;
  MatchLobby lobby;
  std::vector<SessionPtr> members;
  std::optional<Clock::time_point> empty_since;
  BattleWatch battle;  // under `mutex`
  // Under `mutex`: the line to each of these members.
  void send_to(const std::vector<PlayerKey>& keys, const Line& line) const;
};
using RoomPtr = std::shared_ptr<Room>;

class GameServerCore {
 public:
  GameServerCore(ServerOptions options, ServerLog log)
      : options_(std::move(options)),
        log_(std::move(log)),
        limits_(options_.max_per_address, options_.rooms_per_address_per_minute),
        acceptor_(asio::make_strand(io_)),
        sweeper_(io_),
        drain_timer_(io_) {}

  bool start(std::string& error);
  // Reads the certificate files again; the old ones stay on failure.
  bool reload_tls(std::string& error);
  void drain();
  void wait();
  void stop_now();
  GameServerStats stats() const;
  int port() const { return port_; }

  // Called by sessions, from their strands.
  void choose(const SessionPtr& session, const ServerRequest& request);
  void session_closed(Session& session);
  void join_room(const RoomPtr& room, const SessionPtr& session);
  void leave_room(const RoomPtr& room, Session& session);
  void room_line(const RoomPtr& room, Session& from, std::string_view line);

  // Without a log function the text is discarded.
  void log(int level, const std::string& text) const {
    if (log_) log_(level, text);
  }
  const ServerOptions& options() const { return options_; }
  asio::io_context& io() { return io_; }
  void count_dropped() { ++dropped_lines_; }

 private:
  bool start_directory(std::string& error);
  bool start_accounts(std::string& error);
  // A password to check (sign-in or registration), within the limits.
  void check_account(const SessionPtr& session, const ServerRequest& request);
  void answer_account(const SessionPtr& session, const std::string& name, const AccountAnswer& answer);
  // A request outside rooms: answered by an account worker, then the connection closes.
  void serve_outside_room(const SessionPtr& session, const ServerRequest& request);
  // A room or a quick match, once the token (if any) is known.
  void go_on(const SessionPtr& session, const ServerRequest& request);
  void log_answer(const Session& session, const AccountAnswer& answer) const;
  TlsContextPtr tls() const {
    std::lock_guard lock(tls_mutex_);
    return tls_;
  }
  void accept_next();
  void admit(tcp::socket socket);
  void sweep();
  void drain_poll(Clock::time_point deadline);
  RoomPtr create_room(const RoomSettings& settings);  // under directory_mutex_
  // A room under a code the shared directory has claimed; under directory_mutex_.
  RoomPtr create_room_as(const std::string& code, const RoomSettings& settings);
  void open_room(const SessionPtr& session, const RoomSettings& settings, std::optional<std::string> claimed);
  void refuse_code(const SessionPtr& session);
  // Quick match through the shared directory, and what it says back.
  void quick_match_shared(const SessionPtr& session, const RoomSettings& settings);
  void quick_match_here(const SessionPtr& session, const RoomSettings& settings);
  // Out of the shared queue's waiting list; null when gone. Under directory_mutex_.
  SessionPtr take_waiting(std::uint64_t ticket, RoomSettings* wish = nullptr);
  // Under directory_mutex_: the queue's players still waiting, in order (the rest dropped).
  static std::vector<SessionPtr> live_queue(std::deque<std::weak_ptr<Session>>& queue);
  // From the sweep: pairs whose windows have grown to meet while they waited.
  void pair_the_patient();
  void pair_here(std::uint64_t older, std::uint64_t newer, const std::string& code);
  void open_here(std::uint64_t ticket, const std::string& code);
  void go_to(std::uint64_t ticket, const std::string& address, const std::string& code);
  // Both into `room`, the one who waited first; `arrived_here` when on the
  // arriving one's strand (it then speaks the room protocol at once).
  void seat_pair(const SessionPtr& waited, const SessionPtr& arrived, const RoomPtr& room, bool arrived_here);
  void deliver(Room& room, const Deliveries& deliveries);  // under room.mutex
  // Under room.mutex: what a battle's end line says, and a decided battle
  // written on an account worker (only between two signed-in players).
  void round_over(Room& room, PlayerKey from, const std::optional<Message>& line);
  void record_battle(const Room& room, const DecidedBattle& battle);
  // Under room.mutex: each seat's rating, in slot order (none: a guest).
  static std::vector<std::optional<RatingRow>> seat_ratings(const Room& room);
  void create(const SessionPtr& session, const ServerRequest& request);
  void join_by_code(const SessionPtr& session, const std::string& code);
  void quick_match(const SessionPtr& session, const RoomSettings& settings);

  const ServerOptions options_;
  const ServerLog log_;
  AddressLimits limits_;
  SignInLimits sign_in_limits_;
  std::unique_ptr<AccountDesk> accounts_;  // none: no sign-ins here
  Clock::time_point last_token_prune_{};   // sweep only
  asio::io_context io_;
  tcp::acceptor acceptor_;
  asio::steady_timer sweeper_;
  asio::steady_timer drain_timer_;
  std::vector<std::thread> loops_;
  int port_ = 0;
  mutable std::mutex tls_mutex_;
  TlsContextPtr tls_;  // null only with --no-tls
  // Goes from false to true once and is not reset. It is atomic because session strands, the
  // accept handler and the sweep read it without a lock.
  std::atomic<bool> draining_{false};
  PlayerKey next_key_ = 1;  // accept handler only

  // The directory: rooms by code, who waits for a quick match, every connection.
  mutable std::mutex directory_mutex_;
  std::unordered_map<std::string, RoomPtr> rooms_;
  // Weak pointers, so a queue does not keep a closed session alive. Stale entries stay until
  // quick_match_here pops them or sweep erases them.
  std::map<std::string, std::deque<std::weak_ptr<Session>>> queues_;  // by mode
  std::unordered_map<const Session*, SessionPtr> sessions_;
  // Waiting for a quick match through the shared directory, by ticket (their key).
  struct SharedWait {
    std::weak_ptr<Session> session;
    RoomSettings wish;
  };
  // An entry means the ticket is still open. Whoever erases it has the right to act on it, which
  // settles races between a match, a failed enqueue and a closing connection.
  std::unordered_map<std::uint64_t, SharedWait> shared_waiting_;
  std::unique_ptr<RoomDirectory> directory_;  // none: rooms in memory only

  // Atomic because they are increased from several loop threads without directory_mutex_.
  std::atomic<std::uint64_t> accepted_{0};
  std::atomic<std::uint64_t> relayed_lines_{0};
  std::atomic<std::uint64_t> dropped_lines_{0};
};

// One connection. Its reads, writes, timers and stage run in order on its
// strand; other threads only post to it (send, close, adopt a room).
class Session : public std::enable_shared_from_this<Session> {
 public:
  // Choosing accepts one request. Waiting covers the quick match queue, an open question to the
  // shared directory and a delayed error answer. Closed is set by shut, and completion handlers
  // test for it because they can still arrive after the close.
  enum class Stage { Choosing, Waiting, InRoom, Closed };

  Session(GameServerCore& server, tcp::socket socket, TlsContextPtr tls, std::string address, PlayerKey key)
      : server_(server),
        socket_(std::move(socket)),
        tls_context_(std::move(tls)),
        timer_(socket_.get_executor()),
        write_timer_(socket_.get_executor()),
        address_(std::move(address)),
        key_(key),
        snapshots_{double(server.options().lines_per_second), Clock::now()},
        room_lines_{double(server.options().lines_per_second), Clock::now()} {
    if (tls_context_) tls_.emplace(socket_, *tls_context_);
  }

  PlayerKey key() const { return key_; }
  const std::string& address() const { return address_; }
  asio::any_io_executor executor() { return socket_.get_executor(); }
  // On the strand.
  bool closed() const { return stage_ == Stage::Closed; }
  // On the strand: no second choice while the shared directory or an account
  // worker answers; a name said meanwhile is kept for the room.
  void hold() { stage_ = Stage::Waiting; }
  // Set and read under the server's directory lock: in the quick-match queue,
  // since when, and at which rating (a guest's counts as provisional).
  bool queued = false;
  Clock::time_point queued_since;
  MatchSeeker seeker(Clock::time_point now) const { return {rating_.rating, rating_.provisional, now - queued_since}; }
  // Set on the strand before its room or quick match: a signed-in player's rating.
  const std::optional<RatingRow>& rating() const { return rating_known_; }
  void set_rating(RatingRow rating) {
    rating_known_ = rating;
    rating_ = std::move(rating);
  }
  // On the strand: the signed-in player's account name, empty for a guest.
  const std::string& account() const { return account_; }
  void set_account(std::string name) { account_ = std::move(name); }

  // Secures the connection, then reads its choice; with a refusal (one of
  // server_text) the player is told it and the connection closes unread.
  void start(std::string_view refusal = {}) {
    asio::post(socket_.get_executor(), [self = shared_from_this(), refusal] {
      self->arm_timer(self->server_.options().choose_timeout, [self] {
        if (!self->secured_) self->shut();  // no handshake in time: nothing to say it in
        else if (self->stage_ == Stage::Choosing) self->finish(make_line(make_error(server_text::NO_CHOICE)));
      });
      if (self->tls_) self->look_at_first_byte(refusal);
      else self->begin(refusal);
    });
  }

  void send(Line line) {
    asio::post(socket_.get_executor(), [self = shared_from_this(), line = std::move(line)] { self->queue(line); });
  }
  // The line goes out, then the connection closes.
  void send_and_close(Line line) {
    asio::post(socket_.get_executor(), [self = shared_from_this(), line = std::move(line)] { self->finish(line); });
  }
  void close() {
    asio::post(socket_.get_executor(), [self = shared_from_this()] { self->shut(); });
  }
  // A quick match paired this connection into `room` (it is seated already):
  // MATCHED went out before the room's first line.
  void adopt(RoomPtr room) {
    asio::post(socket_.get_executor(), [self = shared_from_this(), room = std::move(room)] {
      if (self->stage_ == Stage::Closed) {
        self->server_.leave_room(room, *self);
        return;
      }
      self->timer_.cancel();
      self->room_ = room;
      self->stage_ = Stage::InRoom;
      self->replay_pending();
    });
  }
  // What a game said while it waited goes to the room it now sits in: its name
  // (said while it waits), and its ready, which a game may send as soon as the
  // room's first line has reached it, before this strand has taken the room.
  void replay_pending() {
    if (!room_ || stage_ != Stage::InRoom) return;
    for (std::string* line : {&pending_name_, &pending_ready_}) {
      if (!line->empty()) server_.room_line(room_, *this, std::exchange(*line, {}));
    }
  }
  // On the strand (from choose): the connection now speaks the room protocol.
  void enter(RoomPtr room) {
    timer_.cancel();
    room_ = std::move(room);
    stage_ = Stage::InRoom;
  }
  void wait_for_match() {
    stage_ = Stage::Waiting;
    waited_ = std::chrono::seconds(0);
    keep_waiting();
  }
  // On the strand: answer later (a slowed wrong code), then close.
  void finish_after(std::chrono::milliseconds delay, Line line) {
    stage_ = Stage::Waiting;  // no second choice meanwhile
    arm_timer(delay, [self = shared_from_this(), line] { self->finish(line); });
  }
  void finish(const Line& line) {
    if (stage_ == Stage::Closed) return;
    if (!secured_) {  // still in the handshake: a line cannot be said yet
      shut();
      return;
    }
    queue(line);
    closing_ = true;
    if (!writing_) shut();
  }

 private:
  template <typename Done>
  void arm_timer(std::chrono::steady_clock::duration after, Done done) {
    // A new expiry cancels the wait before it, so timer_ serves one purpose at a time. The
    // cancelled handler gets an error and skips done.
    timer_.expires_after(after);
    timer_.async_wait([done = std::move(done)](const std::error_code& error) {
      if (!error) done();
    });
  }

  void begin(std::string_view refusal) {
    secured_ = true;
    if (refusal.empty()) read_more();
    else finish(make_line(make_error(refusal)));
  }

  // A TLS connection starts with a handshake record. A game from before TLS
  // starts with its JSON line: it is told in plain text what it lacks.
  void look_at_first_byte(std::string_view refusal) {
    socket_.async_receive(asio::buffer(first_byte_), tcp::socket::message_peek,
                          [self = shared_from_this(), refusal](const std::error_code& error, std::size_t bytes) {
                            if (self->stage_ == Stage::Closed) return;
                            if (error || bytes == 0) {
                              self->shut();
                            } else if (self->first_byte_[0] != TLS_HANDSHAKE_RECORD) {
                              self->tls_.reset();
                              self->server_.log(6, "Unverschlüsselte Verbindung von " + self->address_ + " abgewiesen.");
                              self->begin(server_text::TLS_REQUIRED);
                            } else {
                              self->handshake(refusal);
                            }
                          });
  }

  void handshake(std::string_view refusal) {
    tls_->async_handshake(asio::ssl::stream_base::server,
                          [self = shared_from_this(), refusal](const std::error_code& error) {
                            if (self->stage_ == Stage::Closed) return;
                            if (error) {
                              self->server_.log(6, "TLS-Handshake mit " + self->address_ +
                                                       " gescheitert: " + error.message());
                              self->shut();
                              return;
                            }
                            self->begin(refusal);
                          });
  }

  template <typename Handler>
  void read_some(Handler done) {
    if (tls_) tls_->async_read_some(asio::buffer(buffer_), std::move(done));
    else socket_.async_read_some(asio::buffer(buffer_), std::move(done));
  }

  template <typename Handler>
  void write_all(Handler done) {
    if (tls_) asio::async_write(*tls_, asio::buffer(write_buffer_), std::move(done));
    else asio::async_write(socket_, asio::buffer(write_buffer_), std::move(done));
  }

  void keep_waiting() {
    const auto patience = server_.options().quick_match_patience;
    arm_timer(patience, [self = shared_from_this(), patience] {
      if (self->stage_ != Stage::Waiting) return;
      // Adds up whole periods instead of reading a clock: with a patience of 20 s the notices
      // report 20, 40 and 60.
      self->waited_ += patience;
      self->queue(make_line(make_still_waiting(static_cast<int>(self->waited_.count()))));
      self->keep_waiting();
    });
  }

  void read_more() {
    read_some([self = shared_from_this()](const std::error_code& error, std::size_t bytes) {
      if (self->stage_ == Stage::Closed) return;
      if (error) {
        self->shut();
        return;
      }
      const bool kept = self->framer_.feed_lines(std::string_view(self->buffer_.data(), bytes),
                                                 [&](std::string_view line) { self->on_line(line); });
      if (!kept) {
        self->shut();
        return;
      }
      if (self->stage_ != Stage::Closed) self->read_more();
    });
  }

  // A line within the player's rate, from one of two buckets: snapshots, and
  // the room's own lines, so a burst of snapshots (a game catching up after a
  // stall) never costs a ready or the end of a round.
  struct Bucket {
    double tokens = 0.0;
    Clock::time_point refilled;
  };
  bool within_rate(Bucket& bucket) {
    // A rate of zero or less turns the limit off.
    const int rate = server_.options().lines_per_second;
    if (rate <= 0) return true;
    const Clock::time_point now = Clock::now();
    // A bucket holds two seconds' worth. At 30 lines per second it starts with 30 tokens, fills up
    // to 60 and regains 3 in 0.1 s, so a client may exceed the rate briefly after a quiet spell.
    const double burst = 2.0 * rate;
    bucket.tokens = std::min(burst, bucket.tokens + rate * std::chrono::duration<double>(now - bucket.refilled).count());
    bucket.refilled = now;
    if (bucket.tokens < 1.0) return false;
    bucket.tokens -= 1.0;
    return true;
  }

  void on_line(std::string_view line) {
    if (closing_) return;
    switch (stage_) {
      case Stage::Choosing: {
        const std::optional<Message> message = parse_message(line);
        const ServerRequestOrError read =
            message ? read_server_request(*message) : ServerRequestOrError{std::nullopt, server_text::UNKNOWN_REQUEST};
        if (!read.request) {
          finish(make_line(make_error(read.error)));
          return;
        }
        server_.choose(shared_from_this(), *read.request);
        return;
      }
      case Stage::Waiting: {
        // CANCEL ends the wait and the connection; the last name and ready are
        // kept for the room.
        const auto message = parse_message(line);
        const std::string type = message ? message_type(*message) : std::string();
        if (type == msg::CANCEL) shut();
        if (type == msg::SET_NAME) pending_name_.assign(line);
        if (type == msg::READY) pending_ready_.assign(line);
        return;
      }
      case Stage::InRoom:
        if (!within_rate(line.starts_with(SNAPSHOT_LINE_START) ? snapshots_ : room_lines_)) {
          server_.count_dropped();
          return;
        }
        server_.room_line(room_, *this, line);
        return;
      case Stage::Closed: return;
    }
  }

  void queue(const Line& line) {
    // Once the final line has been written nothing may follow it. While that write is still
    // running, further lines are accepted and go out before the close.
    if (stage_ == Stage::Closed || (closing_ && !writing_ && outbox_.empty())) return;
    outbox_bytes_ += line->size();
    outbox_.push_back(line);
    // Lines being written still count, since write_next subtracts them on completion. More than
    // 524288 unsent bytes closes the connection without a message, which would only join the same
    // backlog.
    if (outbox_bytes_ > MAX_OUTBOX_BYTES) {
      shut();
      return;
    }
    // One write at a time: overlapping async_write calls on one socket could mix their bytes. A
    // running write picks up the new line when it completes.
    if (!writing_) write_next();
  }

  void write_next() {
    if (outbox_.empty()) {
      writing_ = false;
      write_timer_.cancel();
      if (closing_) shut();
      return;
    }
    writing_ = true;
    // One buffer for the gathered lines: through TLS each buffer would be a
    // record and a write of its own.
    const std::size_t count = std::min(outbox_.size(), MAX_GATHER);
    write_buffer_.clear();
    for (std::size_t i = 0; i < count; ++i) write_buffer_ += *outbox_[i];
    write_timer_.expires_after(WRITE_TIMEOUT);
    write_timer_.async_wait([self = shared_from_this()](const std::error_code& error) {
      if (!error && self->writing_) self->shut();
    });
    write_all([self = shared_from_this(), count](const std::error_code& error, std::size_t) {
      if (self->stage_ == Stage::Closed) return;
      if (error) {
        self->shut();
        return;
      }
      for (std::size_t i = 0; i < count; ++i) {
        self->outbox_bytes_ -= self->outbox_.front()->size();
        self->outbox_.pop_front();
      }
      self->write_next();
    });
  }

  void shut() {
    // Timeouts, read and write errors, CANCEL and a finished answer can each lead here; the first
    // one does the work.
    if (stage_ == Stage::Closed) return;
    stage_ = Stage::Closed;
    timer_.cancel();
    write_timer_.cancel();
    // Out of the room and the queue before the peer can see the close: a game
    // that asks again at once must not be paired with this gone one.
    if (room_) server_.leave_room(room_, *this);
    // Breaks the cycle between session and room, so the session can be freed once its last pending
    // handler is gone.
    room_.reset();
    // Frees the place under the connection limits and withdraws an open quick match ticket.
    server_.session_closed(*this);
    // Errors are ignored because the peer may have dropped the connection already.
    std::error_code ignored;
    socket_.shutdown(tcp::socket::shutdown_both, ignored);
    socket_.close(ignored);
    outbox_.clear();
    outbox_bytes_ = 0;
  }

  GameServerCore& server_;
  tcp::socket socket_;
  const TlsContextPtr tls_context_;  // kept for the session: a reload makes a new one
  std::optional<asio::ssl::stream<tcp::socket&>> tls_;  // none: plain text (--no-tls, or refused so)
  bool secured_ = false;  // handshake done (or no TLS): lines can be said
  std::array<unsigned char, 1> first_byte_{};
  std::string write_buffer_;
  asio::steady_timer timer_;        // choosing, waiting for a match, a slowed answer
  asio::steady_timer write_timer_;  // the write in progress
  const std::string address_;
  const PlayerKey key_;
  Stage stage_ = Stage::Choosing;
  RoomPtr room_;  // the strand's own copy
  LineFramer framer_;
  std::array<char, RECV_CHUNK_BYTES> buffer_{};
  std::deque<Line> outbox_;
  std::size_t outbox_bytes_ = 0;
  bool writing_ = false;
  bool closing_ = false;  // the last line is queued; close once it is written
  std::chrono::seconds waited_{0};
  std::string pending_name_, pending_ready_;  // SET_NAME and READY received while waiting
  std::string account_;
  RatingRow rating_;  // a guest's: provisional
  std::optional<RatingRow> rating_known_;
  Bucket snapshots_, room_lines_;
};

// Called with the room's mutex held. send just posts to the receiver's strand, so a slow receiver
// does not hold the lock up. Keys without a member are passed over.
void Room::send_to(const std::vector<PlayerKey>& keys, const Line& line) const {
  for (PlayerKey key : keys) {
    for (const SessionPtr& member : members) {
      if (member->key() == key) member->send(line);
    }
  }
}

// ---- GameServerCore -------------------------------------------------------

bool GameServerCore::start(std::string& error) {
  if (options_.no_tls) {
    log(4, "Ohne TLS (--no-tls): Spiele verbinden sich mit diesem Server nicht.");
  } else if (options_.tls_chain_file.empty() || options_.tls_key_file.empty()) {
    error = "Ohne Zertifikat startet der Spielserver nicht: --tls-cert DATEI --tls-key DATEI "
            "(nur für Messungen ohne Spiele: --no-tls).";
    return false;
  } else if (!reload_tls(error)) {
    return false;
  }
  std::error_code ec;
  const asio::ip::address address = asio::ip::make_address(options_.bind, ec);
  if (ec) {
    error = "Ungültige Adresse '" + options_.bind + "'.";
    return false;
  }
  const tcp::endpoint endpoint(address, static_cast<unsigned short>(options_.port));
  acceptor_.open(endpoint.protocol(), ec);
  if (!ec) acceptor_.set_option(tcp::acceptor::reuse_address(true), ec);
  if (!ec) acceptor_.bind(endpoint, ec);
  if (!ec) acceptor_.listen(asio::socket_base::max_listen_connections, ec);
  if (!ec) acceptor_.non_blocking(true, ec);  // the batch's further accepts must not wait
  if (ec) {
    error = "Port " + std::to_string(options_.port) + " auf " + options_.bind + " ist nicht nutzbar (" + ec.message() +
            ").";
    return false;
  }
  port_ = acceptor_.local_endpoint().port();
  if ((options_.directory_database && !start_directory(error)) || !start_accounts(error)) {
    acceptor_.close(ec);
    return false;
  }
  accept_next();
  sweeper_.expires_after(SWEEP_EVERY);
  sweeper_.async_wait([this](const std::error_code& e) {
    if (!e) sweep();
  });
  const int threads = options_.threads > 0 ? options_.threads : usable_cores();
  for (int i = 0; i < threads; ++i) loops_.emplace_back([this] { io_.run(); });
  log(6, "Spielserver lauscht auf " + options_.bind + ":" + std::to_string(port_) + " (" + std::to_string(threads) +
             (threads == 1 ? " Ereignisschleife)." : " Ereignisschleifen)."));
  return true;
}

bool GameServerCore::reload_tls(std::string& error) {
  if (options_.no_tls) return true;
  TlsContextPtr loaded = load_server_tls(options_.tls_chain_file, options_.tls_key_file, error);
  if (!loaded) return false;
  std::lock_guard lock(tls_mutex_);
  tls_ = std::move(loaded);
  return true;
}

bool GameServerCore::start_directory(std::string& error) {
  std::string public_address = options_.public_address;
  if (public_address.empty()) {
    // A wildcard bind address means every local interface and is no address another process could
    // send a player to.
    if (options_.bind == "0.0.0.0" || options_.bind == "::") {
      error = "Mit gemeinsamem Verzeichnis (DB_HOST) braucht der Server --public-address.";
      return false;
    }
    public_address = options_.bind;
  }
  // Without a port, the one this process listens on.
  const auto host_port = parse_host_port(public_address, port_);
  if (!host_port) {
    error = "Ungültige öffentliche Adresse '" + public_address + "'.";
    return false;
  }
  const std::string& host = host_port->first;
  // An IPv6 host needs brackets to keep its colons apart from the port: ::1 with port 7000 becomes
  // [::1]:7000.
  public_address = (host.find(':') != std::string::npos ? "[" + host + "]" : host) + ":" +
                   std::to_string(host_port->second);
  // The handlers take directory_mutex_, and session_closed calls the directory while holding it.
  // Posting them to io_ keeps them from running inside such a call and locking the mutex twice.
  QuickMatchEvents events;
  events.pair_here = [this](std::uint64_t older, std::uint64_t newer, const std::string& code) {
    asio::post(io_, [this, older, newer, code] { pair_here(older, newer, code); });
  };
  events.open_here = [this](std::uint64_t ticket, const std::string& code) {
    asio::post(io_, [this, ticket, code] { open_here(ticket, code); });
  };
  events.go_to = [this](std::uint64_t ticket, const std::string& address, const std::string& code) {
    asio::post(io_, [this, ticket, address, code] { go_to(ticket, address, code); });
  };
  directory_ = std::make_unique<RoomDirectory>(DirectorySettings{*options_.directory_database, public_address}, log_,
                                               std::move(events));
  if (!directory_->start(error)) {
    directory_.reset();
    return false;
  }
  log(6, "Gemeinsames Verzeichnis in der Datenbank; andere Prozesse leiten Spieler hierher: " + public_address + ".");
  return true;
}

bool GameServerCore::start_accounts(std::string& error) {
  DatabaseSettings settings;
  if (const auto& database = options_.directory_database) {
    settings.mysql_hosts = {database->host};
    settings.mysql_port = database->port;
    settings.mysql_user = database->user;
    settings.mysql_password = database->password;
    settings.mysql_schema = database->schema;
  } else if (!options_.accounts_file.empty()) {
    settings.sqlite_path = options_.accounts_file;
  } else {
    log(5, "Keine Kontendatenbank (DB_HOST oder --accounts-file): Anmeldungen werden abgewiesen.");
    return true;
  }
  // The key of the passwords' encrypted copies: beside the accounts file, else
  // in the data folder of the user the server runs as.
  const std::string key_dir = options_.accounts_file.empty()
                                  ? DATA_DIR()
                                  : std::filesystem::absolute(options_.accounts_file).parent_path().string();
  settings.key_file = key_file_paths(key_dir, key_dir);
  settings.keep_password_copies = false;  // the server keeps only the hashes
  auto desk = std::make_unique<AccountDesk>();
  if (!desk->start(settings, options_.account_workers, error)) return false;
  accounts_ = std::move(desk);
  log(6, options_.directory_database ? "Konten in der Datenbank." : "Konten in " + options_.accounts_file + ".");
  return true;
}

// The acceptor and its handlers run on a strand of their own (drain closes it there too).
void GameServerCore::accept_next() {
  acceptor_.async_accept(asio::make_strand(io_), [this](const std::error_code& error, tcp::socket socket) {
    if (draining_ || !acceptor_.is_open()) return;
    if (error) {
      // Out of descriptors or a peer that gave up: try again shortly, no busy loop.
      auto retry = std::make_shared<asio::steady_timer>(acceptor_.get_executor(), ACCEPT_RETRY);
      retry->async_wait([this, retry](const std::error_code&) {
        if (!draining_) accept_next();
      });
      return;
    }
    admit(std::move(socket));
    // Whatever else waits in the listen queue, without another turn of the loops.
    for (int i = 1; i < ACCEPT_BATCH; ++i) {
      tcp::socket next(asio::make_strand(io_));
      std::error_code none_waiting;
      acceptor_.accept(next, none_waiting);
      if (none_waiting) break;
      admit(std::move(next));
    }
    accept_next();
  });
}

void GameServerCore::admit(tcp::socket socket) {
  ++accepted_;
  std::error_code ec;
  const tcp::endpoint peer = socket.remote_endpoint(ec);
  const std::string address = ec ? std::string("?") : peer.address().to_string();
  socket.set_option(tcp::no_delay(true), ec);
  auto session = std::make_shared<Session>(*this, std::move(socket), tls(), address, next_key_++);
  std::string_view refusal;
  {
    std::lock_guard lock(directory_mutex_);
    if (options_.max_connections > 0 && sessions_.size() >= static_cast<std::size_t>(options_.max_connections)) {
      refusal = server_text::SERVER_FULL;
    } else if (!limits_.open_connection(address)) {
      refusal = server_text::TOO_MANY_CONNECTIONS;
    } else {
      sessions_.emplace(session.get(), session);
    }
  }
  // Refused: not in the directory; told, then closed, without reading a line.
  if (!refusal.empty()) log(5, "Verbindung von " + address + " abgewiesen: " + std::string(refusal));
  session->start(refusal);
}

void GameServerCore::session_closed(Session& session) {
  std::lock_guard lock(directory_mutex_);
  session.queued = false;
  // The ticket is withdrawn from the shared queue only if it was still open; a pairing that took
  // it first has already erased it here.
  if (shared_waiting_.erase(session.key()) > 0 && directory_) directory_->dequeue(session.key());
  // A refused connection was not entered in sessions_, so closing it does not lower a count it was
  // never part of.
  if (sessions_.erase(&session) > 0) limits_.close_connection(session.address());
}

void GameServerCore::choose(const SessionPtr& session, const ServerRequest& request) {
  using Kind = ServerRequest::Kind;
  if (draining_) {
    session->finish(make_line(make_error(server_text::SHUTTING_DOWN)));
    return;
  }
  if (request.kind == Kind::SignIn || request.kind == Kind::Register) {
    check_account(session, request);
    return;
  }
  const bool outside_room = needs_token(request.kind) || request.kind == Kind::Leaderboard || request.kind == Kind::Ratings;
  if (outside_room || !request.token.empty()) {
    if (!accounts_) {
      // Nobody signs in here, so no token is valid.
      const std::string_view refusal = outside_room ? server_text::ACCOUNTS_UNAVAILABLE : server_text::SIGN_IN_EXPIRED;
      session->finish(make_line(make_error(refusal)));
      return;
    }
    if (outside_room) {
      serve_outside_room(session, request);
      return;
    }
    // The token's account and its battle rating (the waiting room shows it,
    // quick match pairs by it) from the database; lines said meanwhile are kept for the room.
    session->hold();
    accounts_->post([this, session, request](DatabaseManager& database) {
      TokenOwner owner = token_owner(database, request.token);
      std::optional<PlayerRating> rating = owner.refusal.empty() ? database.get_rating(owner.username) : std::nullopt;
      asio::post(session->executor(), [this, session, request, owner = std::move(owner), rating = std::move(rating)] {
        if (session->closed()) return;
        if (!owner.refusal.empty()) {
          session->finish(make_line(make_error(owner.refusal)));
          return;
        }
        session->set_account(owner.username);
        session->set_rating(rating ? as_rating_row(*rating)
                                   : RatingRow{owner.username, START_RATING, START_DEVIATION, 0, true});
        go_on(session, request);
        session->replay_pending();
      });
    });
    return;
  }
  go_on(session, request);
}

void GameServerCore::go_on(const SessionPtr& session, const ServerRequest& request) {
  if (draining_) {  // began while the token and rating were read
    session->finish(make_line(make_error(server_text::SHUTTING_DOWN)));
    return;
  }
  switch (request.kind) {
    case ServerRequest::Kind::CreateRoom: create(session, request); return;
    case ServerRequest::Kind::JoinRoom: join_by_code(session, request.code); return;
    case ServerRequest::Kind::QuickMatch: quick_match(session, request.settings); return;
    default: session->finish(make_line(make_error(server_text::UNKNOWN_REQUEST))); return;
  }
}

void GameServerCore::log_answer(const Session& session, const AccountAnswer& answer) const {
  if (!answer.log.empty()) log(answer.log_level, answer.log + " (" + session.address() + ").");
}

// On the session's strand. The password is checked on a worker of the account
// desk; the answer comes back to the strand.
void GameServerCore::check_account(const SessionPtr& session, const ServerRequest& request) {
  if (!accounts_) {
    session->finish(make_line(make_error(server_text::ACCOUNTS_UNAVAILABLE)));
    return;
  }
  // The name as the account code keeps it (a 10 KB name counts as its first 64 characters).
  const std::string name = clean_name(request.username, MAX_USERNAME_LENGTH);
  const auto wait = sign_in_limits_.admit(name, session->address(), Clock::now());
  if (wait.count() > 0) {
    log(5, "Anmeldeversuch von " + session->address() + " abgewiesen (Grenze erreicht).");
    session->finish(make_line(make_error(sign_in_wait_text(wait))));
    return;
  }
  session->hold();
  accounts_->post([this, session, name, request, lifetime = options_.token_lifetime](DatabaseManager& database) {
    AccountAnswer answer = sign_in_account(database, request, lifetime);
    asio::post(session->executor(),
               [this, session, name, answer = std::move(answer)] { answer_account(session, name, answer); });
  });
}

void GameServerCore::answer_account(const SessionPtr& session, const std::string& name, const AccountAnswer& answer) {
  // Only a wrong password or an unknown name counts against the account, not
  // a database that did not answer.
  if (answer.outcome == AccountAnswer::Outcome::WrongCredentials) sign_in_limits_.failed(name, Clock::now());
  if (answer.outcome == AccountAnswer::Outcome::Answered) sign_in_limits_.succeeded(name);
  log_answer(*session, answer);
  session->finish(make_line(answer.line));
}

void GameServerCore::serve_outside_room(const SessionPtr& session, const ServerRequest& request) {
  session->hold();
  accounts_->post([this, session, request](DatabaseManager& database) {
    AccountAnswer answer = serve_account_request(database, request);
    asio::post(session->executor(), [this, session, answer = std::move(answer)] {
      log_answer(*session, answer);
      session->finish(make_line(answer.line));
    });
  });
}

RoomPtr GameServerCore::create_room(const RoomSettings& settings) {
  for (int i = 0; i < MAX_CODE_TRIES; ++i) {
    std::string code = generate_room_code();
    // Codes are drawn at random and may repeat, so a taken one costs a try and the next is drawn.
    if (rooms_.contains(code)) continue;
    auto room = std::make_shared<Room>(code, settings);
    rooms_.emplace(std::move(code), room);
    return room;
  }
  return nullptr;
}

RoomPtr GameServerCore::create_room_as(const std::string& code, const RoomSettings& settings) {
  // A code already used here is not replaced by another, because the directory announced this very
  // one.
  if (rooms_.contains(code)) return nullptr;
  auto room = std::make_shared<Room>(code, settings);
  rooms_.emplace(code, room);
  return room;
}

void GameServerCore::create(const SessionPtr& session, const ServerRequest& request) {
  if (!limits_.may_create_room(session->address(), Clock::now())) {
    session->finish(make_line(make_error(server_text::TOO_MANY_ROOMS)));
    return;
  }
  if (!directory_) {
    open_room(session, request.settings, std::nullopt);
    return;
  }
  // A code no other process holds; without the database one of this process's.
  session->hold();
  directory_->claim_code([this, session, settings = request.settings](std::optional<std::string> code) {
    asio::post(session->executor(), [this, session, settings, code = std::move(code)] {
      open_room(session, settings, code);
      session->replay_pending();
    });
  });
}

// On the session's strand.
void GameServerCore::open_room(const SessionPtr& session, const RoomSettings& settings,
                               std::optional<std::string> claimed) {
  // The player left while the code was being claimed; it is given back, or it would stay reserved
  // with no room behind it.
  if (session->closed()) {
    if (claimed && directory_) directory_->release_code(*claimed);
    return;
  }
  RoomPtr room;
  {
    std::lock_guard lock(directory_mutex_);
    room = claimed ? create_room_as(*claimed, settings) : create_room(settings);
  }
  if (!room) {
    session->finish(make_line(make_error(server_text::SERVER_FULL)));
    return;
  }
  log(7, "Raum " + room->code + " eröffnet von " + session->address() + ".");
  // Posted before join_room posts the lobby's first lines to the same strand, so the client learns
  // the code first.
  session->send(make_line(make_room_created(room->code)));
  session->enter(room);
  join_room(room, session);
}

void GameServerCore::join_by_code(const SessionPtr& session, const std::string& code) {
  const Clock::time_point now = Clock::now();
  // Tested before the lookup, so a refused address is turned away even with a right code and
  // learns nothing from the answer.
  if (limits_.guessing_refused(session->address(), now)) {
    session->finish(make_line(make_error(server_text::TOO_MANY_GUESSES)));
    return;
  }
  RoomPtr room;
  {
    std::lock_guard lock(directory_mutex_);
    // The shared pointer is copied under the lock and used after it, so the room outlives a sweep
    // that drops it from the map.
    if (const auto it = rooms_.find(code); it != rooms_.end()) room = it->second;
  }
  if (room) {
    session->enter(room);
    join_room(room, session);
    return;
  }
  if (!directory_) {
    refuse_code(session);
    return;
  }
  // Perhaps another process's room: the game is sent there.
  session->hold();
  directory_->find_holder(code, [this, session, code](std::optional<std::string> address) {
    asio::post(session->executor(), [this, session, code, address = std::move(address)] {
      if (session->closed()) return;
      // No holder and an address that does not parse both count as a wrong code.
      const auto host_port = address ? parse_host_port(*address, DEFAULT_GAME_SERVER_PORT) : std::nullopt;
      if (!host_port) {
        refuse_code(session);
        return;
      }
      log(7, "Raum " + code + " liegt bei " + *address + ": " + session->address() + " wird dorthin geschickt.");
      session->finish(make_line(make_redirect(host_port->first, host_port->second, code)));
    });
  });
}

// On the session's strand: no such room anywhere. Wrong codes from one address
// are answered ever later, then refused.
void GameServerCore::refuse_code(const SessionPtr& session) {
  // The first five wrong codes are answered at once, the sixth after 1 s and the tenth after 5 s.
  // After twenty within the window join_by_code refuses the address before it gets here.
  const auto delay = limits_.wrong_code(session->address(), Clock::now());
  if (delay.count() > 0) log(5, "Falscher Raumcode von " + session->address() + ", Antwort verzögert.");
  session->finish_after(delay, make_line(make_error(server_text::ROOM_NOT_FOUND)));
}

void GameServerCore::quick_match(const SessionPtr& session, const RoomSettings& settings) {
  if (directory_) {
    quick_match_shared(session, settings);
  } else {
    quick_match_here(session, settings);
  }
}

// On the session's strand: the queue of this process.
void GameServerCore::quick_match_here(const SessionPtr& session, const RoomSettings& settings) {
  SessionPtr partner;
  RoomPtr room;
  {
    std::lock_guard lock(directory_mutex_);
    auto& queue = queues_[settings.mode];
    const Clock::time_point now = Clock::now();
    std::vector<SessionPtr> waiting = live_queue(queue);
    std::erase_if(waiting, [&](const SessionPtr& s) { return s.get() == session.get(); });
    std::vector<MatchSeeker> seekers;
    for (const SessionPtr& s : waiting) seekers.push_back(s->seeker(now));
    session->queued_since = now;
    if (const auto pick = pick_partner(session->seeker(now), seekers)) partner = waiting[*pick];
    if (partner) {
      partner->queued = false;
      room = create_room(settings);
    } else {
      session->queued = true;
      queue.push_back(session);
    }
  }
  if (!partner) {
    session->send(make_line(make_queued(settings.mode)));
    session->wait_for_match();
    return;
  }
  if (!room) {
    const Line full = make_line(make_error(server_text::SERVER_FULL));
    partner->send_and_close(full);
    session->finish(full);
    return;
  }
  seat_pair(partner, session, room, /*arrived_here=*/true);
}

std::vector<SessionPtr> GameServerCore::live_queue(std::deque<std::weak_ptr<Session>>& queue) {
  std::vector<SessionPtr> live;
  std::erase_if(queue, [&live](const std::weak_ptr<Session>& weak) {
    SessionPtr session = weak.lock();
    if (!session || !session->queued) return true;
    live.push_back(std::move(session));
    return false;
  });
  return live;
}

void GameServerCore::pair_the_patient() {
  struct Pair {
    SessionPtr waited, other;
    RoomPtr room;
  };
  std::vector<Pair> pairs;
  {
    std::lock_guard lock(directory_mutex_);
    const Clock::time_point now = Clock::now();
    for (auto& [mode, queue] : queues_) {
      for (;;) {
        std::vector<SessionPtr> waiting = live_queue(queue);
        std::vector<MatchSeeker> seekers;
        for (const SessionPtr& s : waiting) seekers.push_back(s->seeker(now));
        const auto pick = pick_waiting_pair(seekers);
        if (!pick) break;
        RoomSettings settings;
        settings.server_name = std::string(QUICK_MATCH_ROOM_NAME);
        settings.mode = mode;
        RoomPtr room = create_room(settings);
        if (!room) break;  // full: they wait on
        waiting[pick->first]->queued = false;
        waiting[pick->second]->queued = false;
        pairs.push_back({waiting[pick->first], waiting[pick->second], std::move(room)});
      }
    }
  }
  for (const Pair& pair : pairs) seat_pair(pair.waited, pair.other, pair.room, /*arrived_here=*/false);
}

void GameServerCore::seat_pair(const SessionPtr& waited, const SessionPtr& arrived, const RoomPtr& room,
                               bool arrived_here) {
  // Who is who: the account names were set on each strand before its request
  // reached the queue (under the directory lock).
  const auto who = [](const SessionPtr& s) {
    return (s->account().empty() ? std::string("Gast") : s->account()) + " (" + s->address() + ")";
  };
  log(7, "Schnelles Spiel " + room->code + ": " + who(waited) + " gegen " + who(arrived) + ".");
  // The one who waited takes slot 0. Lines posted to one strand keep their
  // order, so MATCHED reaches each before the room's first line.
  // Both are seated before a waiting strand takes the room (adopt), so the
  // name and ready it kept while waiting reach a room that knows it.
  const Line matched = make_line(make_matched(room->code));
  waited->send(matched);
  arrived->send(matched);
  if (arrived_here) arrived->enter(room);
  join_room(room, waited);
  join_room(room, arrived);
  waited->adopt(room);
  if (arrived_here) {
    arrived->replay_pending();
  } else {
    arrived->adopt(room);
  }
}

// On the session's strand: a ticket in the shared queue; the directory pairs it.
void GameServerCore::quick_match_shared(const SessionPtr& session, const RoomSettings& settings) {
  {
    std::lock_guard lock(directory_mutex_);
    // Entered before enqueue, because the pairing may be reported at once and take_waiting must
    // find the ticket.
    shared_waiting_[session->key()] = {session, settings};
  }
  session->send(make_line(make_queued(settings.mode)));
  session->wait_for_match();
  // Weak, so an unanswered enqueue does not keep a closed session alive.
  const std::weak_ptr<Session> weak = session;
  directory_->enqueue(session->key(), settings.mode, [this, weak, settings](bool queued) {
    if (queued) return;
    // No database just now: this process pairs it itself.
    SessionPtr waiting = weak.lock();
    if (!waiting) return;
    asio::post(waiting->executor(), [this, waiting, settings] {
      {
        std::lock_guard lock(directory_mutex_);
        // Nothing erased means that the session closed or a pairing took the ticket; queueing it
        // here as well could seat it twice.
        if (shared_waiting_.erase(waiting->key()) == 0) return;
      }
      if (!waiting->closed()) quick_match_here(waiting, settings);
    });
  });
}

SessionPtr GameServerCore::take_waiting(std::uint64_t ticket, RoomSettings* wish) {
  const auto it = shared_waiting_.find(ticket);
  if (it == shared_waiting_.end()) return nullptr;
  SessionPtr session = it->second.session.lock();
  // Filled in even when the session itself is gone, so a null result does not mean that wish is
  // untouched.
  if (wish != nullptr) *wish = it->second.wish;
  shared_waiting_.erase(it);
  return session;
}

void GameServerCore::pair_here(std::uint64_t older, std::uint64_t newer, const std::string& code) {
  SessionPtr waited, arrived;
  RoomSettings wish;
  RoomPtr room;
  {
    std::lock_guard lock(directory_mutex_);
    // Both tickets are used up here, even if only one of the two players is still present. The
    // room takes the settings of the one who waited longer.
    waited = take_waiting(older, &wish);
    arrived = take_waiting(newer);
    if (waited && arrived) room = create_room_as(code, wish);
  }
  if (room) {
    seat_pair(waited, arrived, room, /*arrived_here=*/false);
    return;
  }
  // One of them left meanwhile: the other waits on, with a new ticket.
  directory_->release_code(code);
  for (const SessionPtr& left : {waited, arrived}) {
    if (!left) continue;
    asio::post(left->executor(), [this, left, wish] {
      if (!left->closed()) quick_match_shared(left, wish);
    });
  }
}

void GameServerCore::open_here(std::uint64_t ticket, const std::string& code) {
  SessionPtr waiting;
  RoomSettings wish;
  RoomPtr room;
  {
    std::lock_guard lock(directory_mutex_);
    waiting = take_waiting(ticket, &wish);
    if (waiting) room = create_room_as(code, wish);
  }
  if (!room) {
    // Gone meanwhile: the partner sent here finds no room and is told so.
    directory_->release_code(code);
    return;
  }
  log(7, "Schnelles Spiel " + code + ": " + waiting->address() + " gegen einen Spieler eines anderen Prozesses.");
  waiting->send(make_line(make_matched(code)));
  // Seated before adopt for the same reason as in seat_pair. The partner is redirected by its own
  // process and comes in through join_by_code with this code.
  join_room(room, waiting);
  waiting->adopt(room);
}

void GameServerCore::go_to(std::uint64_t ticket, const std::string& address, const std::string& code) {
  SessionPtr waiting;
  {
    std::lock_guard lock(directory_mutex_);
    waiting = take_waiting(ticket);
  }
  // The ticket was withdrawn or the session is gone, and this process holds no room for the code,
  // so there is nothing to undo.
  if (!waiting) return;
  const auto host_port = parse_host_port(address, DEFAULT_GAME_SERVER_PORT);
  if (!host_port) {
    waiting->send_and_close(make_line(make_error(server_text::SERVER_FULL)));
    return;
  }
  log(7, "Schnelles Spiel " + code + " bei " + address + ": " + waiting->address() + " wird dorthin geschickt.");
  waiting->send_and_close(make_line(make_redirect(host_port->first, host_port->second, code)));
}

void GameServerCore::join_room(const RoomPtr& room, const SessionPtr& session) {
  std::lock_guard lock(room->mutex);
  std::optional<Deliveries> joined = room->lobby.join(session->key());
  if (!joined) {
    // The session is not added to members, so the leave_room that follows from its close finds
    // nothing to remove.
    session->send_and_close(make_line(make_error(LOBBY_FULL_TEXT)));
    return;
  }
  room->members.push_back(session);
  // Stops the countdown of a room that had been empty, so sweep does not close it under the new
  // member.
  room->empty_since.reset();
  deliver(*room, *joined);
}

void GameServerCore::leave_room(const RoomPtr& room, Session& session) {
  std::lock_guard lock(room->mutex);
  const auto it = std::find_if(room->members.begin(), room->members.end(),
                               [&](const SessionPtr& s) { return s.get() == &session; });
  if (it == room->members.end()) return;
  // Leaving an undecided battle loses it; a server that shuts down decides nothing.
  if (draining_) room->battle.abandon();
  if (const auto decided = room->battle.left(session.key())) record_battle(*room, *decided);
  room->members.erase(it);
  deliver(*room, room->lobby.leave(session.key()));
  room->battle.after_lobby(room->lobby);
  if (room->members.empty()) room->empty_since = Clock::now();
}

void GameServerCore::room_line(const RoomPtr& room, Session& from, std::string_view line) {
  if (relays_as_is(line)) {
    const Line relayed = std::make_shared<const std::string>(std::string(line) + '\n');
    std::lock_guard lock(room->mutex);
    room->send_to(room->lobby.relay_targets(from.key()), relayed);
    ++relayed_lines_;
    if (line.starts_with(SNAPSHOT_LINE_START)) {
      room->battle.snapshot(from.key(), relayed);
    } else {
      round_over(*room, from.key(), parse_message(line));
    }
    return;
  }
  std::optional<Message> message = parse_message(line);
  if (!message) return;
  const std::string type = message_type(*message);
  std::lock_guard lock(room->mutex);
  if (type == msg::ROUND_OVER) round_over(*room, from.key(), message);
  if (type == msg::RETURN_TO_LOBBY) {
    if (const auto decided = room->battle.left(from.key())) record_battle(*room, *decided);
  }
  deliver(*room, room->lobby.handle(from.key(), std::move(*message)));
  room->battle.after_lobby(room->lobby);
}

std::vector<std::optional<RatingRow>> GameServerCore::seat_ratings(const Room& room) {
  std::vector<std::optional<RatingRow>> out;
  for (const LobbySeat& seat : room.lobby.seats()) {
    const auto member = std::find_if(room.members.begin(), room.members.end(),
                                     [&seat](const SessionPtr& s) { return s->key() == seat.key; });
    out.push_back(member == room.members.end() ? std::nullopt : (*member)->rating());
  }
  return out;
}

void GameServerCore::round_over(Room& room, PlayerKey from, const std::optional<Message>& line) {
  if (!line) return;
  const RoundOverSeen seen = room.battle.round_over(room.lobby, from, *line);
  if (seen.decided) record_battle(room, *seen.decided);
  if (seen.disagrees) {
    log(5, "Raum " + room.code + ": widersprüchliche Meldungen zum Ende des Duells; es gilt die erste, die der "
           "Server erhielt.");
  }
}

void GameServerCore::record_battle(const Room& room, const DecidedBattle& battle) {
  const auto account_of = [&room](PlayerKey key) {
    for (const SessionPtr& member : room.members) {
      if (member->key() == key) return member->account();
    }
    return std::string();
  };
  const std::string first = account_of(battle.sides[0]);
  const std::string second = account_of(battle.sides[1]);
  if (first.empty() || second.empty() || first == second || !accounts_) {
    log(7, "Duell in Raum " + room.code + " nicht gewertet (ein Gast, zweimal dasselbe Konto oder keine Konten).");
    return;
  }
  const bool first_won = battle.verdict.winner == battle.sides[0];
  const std::string& winner = first_won ? first : second;
  const std::string& loser = first_won ? second : first;
  const std::string what = "Duell in Raum " + room.code + ": " + winner + " gewinnt gegen " + loser +
                           (battle.verdict.by_leaving ? " (" + loser + " hat das Duell verlassen)" : "");
  accounts_->record_battle({first, second, first_won, battle.heights[0], battle.heights[1]}, [this, what](bool ok) {
    log(ok ? 6 : 4, what + (ok ? "; gewertet." : "; konnte nicht gespeichert werden."));
  });
}

void GameServerCore::deliver(Room& room, const Deliveries& deliveries) {
  for (const Delivery& delivery : deliveries) {
    const Line line = make_line(message_type(delivery.message) == msg::LOBBY_STATE
                                    ? with_seat_ratings(delivery.message, seat_ratings(room))
                                    : delivery.message);
    // A line no reader takes would cut the receiver off: dropped instead.
    if (line->size() > MAX_LINE_BYTES) continue;
    room.send_to(delivery.to, line);
  }
}

void GameServerCore::sweep() {
  const Clock::time_point now = Clock::now();
  std::vector<std::string> gone;
  {
    std::lock_guard lock(directory_mutex_);
    std::erase_if(rooms_, [&](auto& item) {
      Room& room = *item.second;
      std::lock_guard room_lock(room.mutex);
      const bool old = room.empty_since && now - *room.empty_since >= options_.empty_room_lifetime;
      if (old) gone.push_back(item.first);
      return old;
    });
  }
  pair_the_patient();  // also drops the ones gone from the queues
  limits_.prune(now);
  sign_in_limits_.prune(now);
  if (accounts_ && now - last_token_prune_ >= TOKEN_PRUNE_EVERY) {
    last_token_prune_ = now;
    accounts_->post([](DatabaseManager& database) { database.prune_sessions(wall_clock_ms()); });
  }
  if (!gone.empty()) log(7, std::to_string(gone.size()) + " leere Räume geschlossen.");
  if (directory_) {
    for (const std::string& code : gone) directory_->release_code(code);
  }
  if (draining_) return;
  sweeper_.expires_after(SWEEP_EVERY);
  sweeper_.async_wait([this](const std::error_code& e) {
    if (!e) sweep();
  });
}

void GameServerCore::drain() {
  asio::post(acceptor_.get_executor(), [this] {
    if (draining_.exchange(true)) return;
    std::error_code ignored;
    acceptor_.close(ignored);
    sweeper_.cancel();
    std::vector<SessionPtr> all;
    std::unordered_set<const Session*> battling;
    {
      std::lock_guard lock(directory_mutex_);
      for (const auto& [key, session] : sessions_) all.push_back(session);
      for (const auto& [code, room] : rooms_) {
        std::lock_guard room_lock(room->mutex);
        if (!room->lobby.game_started()) continue;
        for (const SessionPtr& member : room->members) battling.insert(member.get());
      }
    }
    log(6, "Spielserver wird beendet: " + std::to_string(all.size()) + " Verbindungen werden benachrichtigt.");
    const Line battle = make_line(make_error(server_text::BATTLE_ENDED_BY_SERVER));
    const Line other = make_line(make_error(server_text::SHUTTING_DOWN));
    for (const SessionPtr& session : all) session->send_and_close(battling.contains(session.get()) ? battle : other);
    drain_poll(Clock::now() + options_.drain_timeout);
  });
}

void GameServerCore::drain_poll(Clock::time_point deadline) {
  bool empty = false;
  {
    std::lock_guard lock(directory_mutex_);
    empty = sessions_.empty();
  }
  // Ends early once the registered connections have closed, and at the latest at the first poll
  // after the deadline. Stopping io_ makes run return in the loop threads, which lets wait finish.
  if (empty || Clock::now() >= deadline) {
    io_.stop();
    return;
  }
  drain_timer_.expires_after(DRAIN_POLL);
  drain_timer_.async_wait([this, deadline](const std::error_code& error) {
    if (!error) drain_poll(deadline);
  });
}

// Must not be called from a loop thread, which would then join itself. The list is emptied, so a
// second call returns at once.
void GameServerCore::wait() {
  for (std::thread& loop : loops_) {
    if (loop.joinable()) loop.join();
  }
  loops_.clear();
}

void GameServerCore::stop_now() {
  io_.stop();
  wait();
  accounts_.reset();
  directory_.reset();  // this process's rows out of the shared directory at once
  // Sessions and rooms hold each other until closed: let go of every link.
  std::lock_guard lock(directory_mutex_);
  for (auto& [code, room] : rooms_) {
    std::lock_guard room_lock(room->mutex);
    room->members.clear();
  }
  rooms_.clear();
  sessions_.clear();
  queues_.clear();
}

GameServerStats GameServerCore::stats() const {
  GameServerStats s;
  {
    std::lock_guard lock(directory_mutex_);
    s.connections = sessions_.size();
    s.rooms = rooms_.size();
  }
  // Read outside the lock, so the counters may be slightly newer than the two sizes above.
  s.accepted = accepted_;
  s.relayed_lines = relayed_lines_;
  s.dropped_lines = dropped_lines_;
  return s;
}

// ---- GameServer -------------------------------------------------------------

GameServer::GameServer(ServerOptions options, ServerLog log)
    : impl_(std::make_unique<GameServerCore>(std::move(options), std::move(log))) {}

// Stops without notifying players; for a farewell, drain and wait have to come first. It joins the
// loop threads, so the object must not be destroyed on one of them.
GameServer::~GameServer() { impl_->stop_now(); }

bool GameServer::start(std::string& error) { return impl_->start(error); }
int GameServer::port() const { return impl_->port(); }
void GameServer::drain() { impl_->drain(); }
bool GameServer::reload_tls(std::string& error) { return impl_->reload_tls(error); }
void GameServer::wait() { impl_->wait(); }
GameServerStats GameServer::stats() const { return impl_->stats(); }

}  // namespace wt
