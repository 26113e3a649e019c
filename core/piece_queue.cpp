/*
 * Decides letters lazily and stores them, so asking again for an index gives the same piece until
 * a restart.
 */
#include "core/piece_queue.h"

#include <random>
#include <utility>

#include "core/tetris_shapes.h"

namespace wt {

PieceGenerator uniform_piece_generator(std::uint64_t seed) {
  return [engine = std::mt19937_64(seed), pick = std::uniform_int_distribution<std::size_t>(
                                              0, SHAPE_NAMES.size() - 1)]() mutable {
    return SHAPE_NAMES[pick(engine)];
  };
}

PieceGenerator uniform_piece_generator() { return uniform_piece_generator(std::random_device{}()); }

PieceQueue::PieceQueue(std::string sequence, PieceGenerator generator)
    : pieces_(std::move(sequence)), generator_(std::move(generator)) {
  if (!generator_) generator_ = uniform_piece_generator();
  for (char& c : pieces_) {
    if (!is_shape_name(c)) c = generator_();
  }
}

char PieceQueue::at(std::size_t i) {
  // Fills every gap up to i, so looking ahead fixes the earlier pieces too.
  while (pieces_.size() <= i) {
    const char c = generator_();
    pieces_.push_back(is_shape_name(c) ? c : 'I');
  }
  return pieces_[i];
}

// The generator is not reseeded: its engine carries on, so the old order does not simply repeat.
void PieceQueue::restart_random() { pieces_.clear(); }

}  // namespace wt
