// The computer as the second player of a match server on this machine. It joins
// over loopback like any guest and speaks the same protocol: its name, "READY"
// in the lobby, and in a battle a "STATE_UPDATE" every third frame and its own
// "ROUND_OVER", from the same battle rules a player's screen runs. So the host's
// waiting room, battle screen, HUD and banners see an ordinary opponent.
//
// It plays on its own thread at 60 frames per second of wall time, with its own
// physics world; its thinking runs on a further worker thread (ComputerPilot),
// so a slow thought never holds up its frames. It stops when stopped, or when
// the server closes the connection.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "core/computer_player.h"
#include "net/client.h"
#include "net/messages.h"

namespace wt {

// When the computer reports ready, as plain state. The server keeps a ready flag
// on until its owner clears it, and starts a battle on every "READY" that finds
// both flags on; so one "READY" too many, arriving while the host is still
// flagged from the last start, would start a battle the host never asked for.
// The lobby sends a state for every join, name and flag change, and several can
// show the computer unready before its one "READY" is through: it answers only
// the first of them, once per lobby visit.
class ComputerReadiness {
 public:
  // A "LOBBY_STATE" outside a battle, seen from seat `own_slot`: true when the
  // computer should send "READY" now (two players seated, itself shown unready,
  // and not sent since the visit began).
  bool wants_ready(const LobbyStateView& view, int own_slot);
  // A "START_GAME": the visit is over; the next one may ready once again.
  void battle_started() { sent_ = false; }

 private:
  bool sent_ = false;
};

class ComputerOpponent {
 public:
  // seed: the aim's random draws (a fixed seed for tests, any for play).
  ComputerOpponent(ComputerStrength strength, std::uint64_t seed);
  ~ComputerOpponent();  // stops
  ComputerOpponent(const ComputerOpponent&) = delete;
  ComputerOpponent& operator=(const ComputerOpponent&) = delete;

  // Connects to the server at 127.0.0.1:port and starts playing; false when the
  // connection fails or this opponent was started before.
  bool start(int port);
  // Leaves the server and ends the thread; safe to call more than once.
  void stop();

  bool connected() const { return client_.connected(); }
  const std::string& name() const { return name_; }
  ComputerStrength strength() const { return strength_; }
  // Battles started so far (each "START_GAME").
  int battles() const { return battles_; }

 private:
  class Battle;
  void _play();

  ComputerStrength strength_;
  std::uint64_t seed_;
  std::string name_;
  NetworkClient client_;
  std::atomic<bool> running_{false};
  std::atomic<int> battles_{0};
  ComputerReadiness readiness_;  // the play thread's only
  bool started_ = false;
  std::thread thread_;
};

}  // namespace wt
