// The physics world of one tower: a Chipmunk space with a static baseplate onto
// which whole pieces are dropped, plus the "jelly" squash state of every piece.
// World pixels throughout, y downward; times in milliseconds of the world's own
// clock, which runs only while the world is stepped (1/60 s per frame), so a
// tower behaves the same however fast the frames come, paused or replayed.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "core/config.h"
#include "core/tetris_shapes.h"

struct cpBody;
struct cpShape;
struct cpSpace;

namespace wt {

// What a Chipmunk body points back to: a dropped piece or the baseplate.
struct BodyRecord {
  bool is_baseplate = false;
  bool has_landed = false;
  Rgb color{};
  double squish_x = 1.0;   // horizontal scale of the drawn cubes
  double squish_y = 1.0;   // vertical scale of the drawn cubes
  double squish_vx = 0.0;  // per second
  double squish_vy = 0.0;  // per second
};

// One dropped piece. Owns its body and shapes: destroying the record takes them
// out of their space (if still in one) and frees them. The address is stable for
// the record's whole life, since the body's user data points at it.
struct PlacedBlock : BodyRecord {
  cpBody* body = nullptr;
  std::array<cpShape*, 4> shapes{};
  char shape_name = 'I';
  int rotation_idx = 0;
  std::array<Vec2, 4> cube_centers{};
  std::array<Quad, 4> relative_polys{};
  std::uint64_t spawn_time = 0;  // ms of the world's clock at the drop

  PlacedBlock() = default;
  PlacedBlock(const PlacedBlock&) = delete;
  PlacedBlock& operator=(const PlacedBlock&) = delete;
  ~PlacedBlock();

  Vec2 position() const;  // body origin = centre of gravity
  double angle() const;   // radians
  Vec2 velocity() const;
  double angular_velocity() const;
  // True while the piece sleeps: it and everything touching it have been at rest
  // for a while, and the solver leaves them alone until something disturbs them.
  bool is_resting() const;
  // Corners of cube i in world coordinates.
  Quad world_corners(std::size_t i) const;
};

using PlacedBlockPtr = std::unique_ptr<PlacedBlock>;

// Where one piece stands and how it moves: enough to rebuild a tower in another
// world (a scratch copy to try drops in). World pixels, radians, per second.
struct PieceState {
  char letter = 'I';
  int rotation = 0;
  Vec2 position{};
  double angle = 0.0;
  Vec2 velocity{};
  double angular_velocity = 0.0;
  bool has_landed = false;
};

struct Impact {
  double x = 0.0, y = 0.0;
  Rgb color{};
  double impulse = 0.0;
};

// Called from inside step() for each reacting contact: (impulse, is_first_landing).
using JellyImpactHook = std::function<void(double, bool)>;

// Hook new engines start with; the audio layer sets it to its jelly sound.
void set_default_jelly_impact_hook(JellyImpactHook hook);

inline constexpr double IMPACT_IMPULSE_THRESHOLD = 70.0;
inline constexpr std::uint64_t FALL_GRACE_MS = 650;
inline constexpr double FALL_LIMIT_BELOW_GROUND = 40.0;
inline constexpr double MEASURE_LIMIT_BELOW_GROUND = 150.0;

class TowerPhysicsEngine {
 public:
  TowerPhysicsEngine();
  ~TowerPhysicsEngine();
  TowerPhysicsEngine(const TowerPhysicsEngine&) = delete;
  TowerPhysicsEngine& operator=(const TowerPhysicsEngine&) = delete;

  void reset();
  PlacedBlock& drop_piece(char shape_name, double x_offset, int rotation_idx);
  // Puts a piece into the world exactly as `state` says (a non-finite value
  // counts as 0). For scratch copies of a tower, not for play.
  PlacedBlock& place_piece(const PieceState& state);
  // Every piece as it stands now, oldest first.
  std::vector<PieceState> piece_states() const;
  // One frame: the space, then the squash springs.
  void step(double dt);
  void step_world(double dt);   // the rigid bodies and collision reactions only
  void relax_squash(double dt); // the squash springs only
  std::vector<Impact> get_and_clear_recent_impacts();
  double get_top_y() const;
  double get_height_in_blocks() const;
  double get_wobble_factor() const;
  // Removes and hands over the pieces that fell off the platform, oldest first.
  std::vector<PlacedBlockPtr> check_fallen_blocks();
  // Takes a piece out of the world; returns it (empty when it was not there).
  PlacedBlockPtr remove_block(const PlacedBlock& record);

  // The world's clock: ms stepped since the last reset.
  std::uint64_t time_ms() const { return elapsed_us_ / 1000; }
  const std::vector<PlacedBlockPtr>& placed_blocks() const { return placed_blocks_; }
  double ground_level_y() const { return ground_level_y_; }
  cpSpace* space() const { return space_; }

  JellyImpactHook on_jelly_impact;

 private:
  struct Callbacks;
  void free_world();
  void handle_post_solve(void* arbiter);
  PlacedBlockPtr detach(std::vector<PlacedBlockPtr>::iterator it);

  cpSpace* space_ = nullptr;
  cpBody* baseplate_body_ = nullptr;
  cpShape* baseplate_shape_ = nullptr;
  BodyRecord baseplate_record_;
  std::vector<PlacedBlockPtr> placed_blocks_;
  double ground_level_y_ = BASEPLATE_Y - BASEPLATE_HEIGHT / 2.0;
  std::vector<Impact> recent_impacts_;
  std::uint64_t elapsed_us_ = 0;  // stepped since the last reset, microseconds
};

}  // namespace wt
