// The order in which pieces come: a shared sequence first (a battle's 400 letters
// from the server; none in solo), then letters drawn uniformly from the catalogue.
// Every piece is decided once, when first asked for, so the "next piece" preview
// always shows the piece that really comes next.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace wt {

// Draws one piece letter; injected so tests are deterministic.
using PieceGenerator = std::function<char()>;

// Uniform over SHAPE_NAMES, from a seeded engine.
PieceGenerator uniform_piece_generator(std::uint64_t seed);
// Uniform over SHAPE_NAMES, seeded from the system's random source.
PieceGenerator uniform_piece_generator();

class PieceQueue {
 public:
  // Letters of `sequence` outside the catalogue are replaced by drawn ones.
  PieceQueue(std::string sequence, PieceGenerator generator);

  // Piece number i (from 0).
  char at(std::size_t i);
  // Forgets every piece and starts over with a fresh random order and no sequence.
  void restart_random();
  // Every piece decided so far, in order.
  const std::string& decided() const { return pieces_; }

 private:
  std::string pieces_;  // decided so far
  PieceGenerator generator_;
};

}  // namespace wt
