#include "net/client.h"

#include <cmath>
#include <nlohmann/json.hpp>

namespace wt {
namespace {

// A slot number 0 or 1 as a number or a text holding one.
std::optional<int> read_slot(const Message& value) {
  const std::optional<double> number = as_number(value);
  if (!number || (*number != 0.0 && *number != 1.0)) return std::nullopt;
  return static_cast<int>(*number);
}

std::string mode_or_race(const Message& message) {
  const auto it = message.find("mode");
  return it != message.end() && is_valid_mode(*it) ? it->get<std::string>() : std::string(MODE_RACE);
}

void take_server_name(ClientMirror& mirror, const Message& message) {
  const auto it = message.find("server_name");
  if (it != message.end() && it->is_string()) {
    mirror.server_name = clean_text(it->get_ref<const std::string&>(), MAX_ROOM_NAME);
  }
}

}  // namespace

std::optional<ClientMirror> apply_to_mirror(ClientMirror mirror, const Message& message) {
  const std::string type = message_type(message);
  if (type == msg::WELCOME) {
    // Missing members take their defaults; present ones that do not convert
    // make the whole message unusable.
    const auto number_or = [&](const char* name, double fallback) -> std::optional<double> {
      const auto it = message.find(name);
      return it == message.end() ? std::optional<double>(fallback) : as_number(*it);
    };
    const auto slot_it = message.find("player_id");
    const auto slot = slot_it == message.end() ? std::optional<int>(0) : read_slot(*slot_it);
    const auto target = number_or("target_height", DEFAULT_TARGET_HEIGHT);
    const auto drop = number_or("drop_seconds", DEFAULT_DROP_SECONDS);
    if (!slot || !target || !drop) return std::nullopt;
    mirror.player_id = *slot;
    take_server_name(mirror, message);
    mirror.game_mode = mode_or_race(message);
    mirror.target_height = *target;
    mirror.drop_seconds = *drop;
  } else if (type == msg::ROLE_UPDATE) {
    if (const auto it = message.find("player_id"); it != message.end()) {
      mirror.player_id = read_slot(*it).value_or(mirror.player_id);
    }
  } else if (type == msg::LOBBY_STATE) {
    take_server_name(mirror, message);
    mirror.game_mode = mode_or_race(message);
    if (const auto it = message.find("target_height"); it != message.end()) {
      mirror.target_height = as_number(*it).value_or(mirror.target_height);
    }
    if (const auto it = message.find("drop_seconds"); it != message.end()) {
      mirror.drop_seconds = as_number(*it).value_or(mirror.drop_seconds);
    }
  }
  return mirror;
}

NetworkClient::~NetworkClient() { disconnect(); }

bool NetworkClient::connect(const std::string& host, int port, const std::string& player_name) {
  if (used_ || port < 1 || port > 65535) return false;
  used_ = true;
  Socket socket = Socket::tcp();
  if (!socket.valid() || !socket.connect(host, port, CONNECT_TIMEOUT)) return false;
  return start_on(std::move(socket), player_name);
}

bool NetworkClient::attach(Socket socket, const std::string& player_name) {
  if (used_ || !socket.valid()) return false;
  used_ = true;
  return start_on(std::move(socket), player_name);
}

bool NetworkClient::start_on(Socket socket, const std::string& player_name) {
  socket.set_no_delay();  // 20 small lines a second must not wait for coalescing
  sock_ = std::move(socket);
  connected_ = true;
  receiver_ = std::thread(&NetworkClient::_receive_loop, this);
  send(make_set_name(player_name));
  return true;
}

bool NetworkClient::send(const Message& message) {
  std::lock_guard guard(send_mutex_);
  if (!connected_ || !sock_.valid()) return false;
  if (sock_.send_all(encode_line(message), SEND_TIMEOUT)) return true;
  connected_ = false;
  sock_.shutdown();  // a half-written line spoils the stream: end it
  return false;
}

std::vector<Message> NetworkClient::get_messages() {
  std::lock_guard guard(lock_);
  std::vector<Message> taken(std::make_move_iterator(inbox_.begin()), std::make_move_iterator(inbox_.end()));
  inbox_.clear();
  return taken;
}

void NetworkClient::reset_game_state() {
  std::lock_guard guard(lock_);
  opponent_state_.reset();
  opponent_snapshot_.reset();
  std::erase_if(inbox_, [](const Message& message) {
    const std::string type = message_type(message);
    return type == msg::STATE_UPDATE || type == msg::ROUND_OVER || type == msg::OPPONENT_DISCONNECTED;
  });
}

void NetworkClient::disconnect() {
  connected_ = false;
  sock_.shutdown();  // wakes the receive thread and any send in progress
  if (receiver_.joinable()) receiver_.join();
  std::lock_guard guard(send_mutex_);
  sock_.close();
  arrived_.notify_all();
}

ClientMirror NetworkClient::mirror() const {
  std::lock_guard guard(lock_);
  return mirror_;
}

std::optional<Message> NetworkClient::opponent_state() const {
  std::lock_guard guard(lock_);
  return opponent_state_;
}

std::optional<TowerSnapshot> NetworkClient::opponent_snapshot() const {
  std::lock_guard guard(lock_);
  return opponent_snapshot_;
}

bool NetworkClient::wait_for_messages(std::chrono::milliseconds timeout) {
  std::unique_lock guard(lock_);
  arrived_.wait_for(guard, timeout, [&] { return !inbox_.empty() || !connected_; });
  return !inbox_.empty();
}

void NetworkClient::_receive_loop() {
  LineFramer framer;
  char buffer[RECV_CHUNK_BYTES];
  const auto process = [this](Message&& message) { _process_message(std::move(message)); };
  while (connected_) {
    const ReceiveResult got = sock_.receive(buffer, sizeof buffer);
    if (got.bytes <= 0) break;
    if (!framer.feed(std::string_view(buffer, static_cast<std::size_t>(got.bytes)), process)) break;
  }
  connected_ = false;
  std::lock_guard guard(lock_);
  arrived_.notify_all();
}

void NetworkClient::_process_message(Message message) {
  const bool is_snapshot = message_type(message) == msg::STATE_UPDATE;
  std::optional<TowerSnapshot> snapshot;
  if (is_snapshot) snapshot = read_state_update(message);  // checked outside the lock
  std::lock_guard guard(lock_);
  std::optional<ClientMirror> updated = apply_to_mirror(mirror_, message);
  if (!updated) return;
  mirror_ = std::move(*updated);
  if (is_snapshot) {
    opponent_state_ = message;
    opponent_snapshot_ = std::move(snapshot);
  }
  inbox_.push_back(std::move(message));
  if (inbox_.size() > MAX_INBOX_MESSAGES) inbox_.pop_front();
  arrived_.notify_all();
}

}  // namespace wt
