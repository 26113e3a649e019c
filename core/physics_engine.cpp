/*
 * Simulates a tower of four-cube pieces in a Chipmunk space above a static baseplate, with y
 * growing downward. The pieces in placed_blocks_ own their bodies and shapes, and each body's user
 * data points back to its record. A step runs the solver, whose contact callback marks landings,
 * queues impacts and squashes pieces, and then lets the squash spring back. Impacts and fallen
 * pieces wait in the engine until they are fetched, while height and wobble are computed from the
 * bodies on request.
 */
#include "core/physics_engine.h"

#include <chipmunk/chipmunk.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace wt {
namespace {

// A function-local static is built on first use, so the hook can be set or read during the static
// initialisation of other files.
JellyImpactHook& default_hook() {
  static JellyImpactHook hook;
  return hook;
}

constexpr double SQUASH_DIVISOR = 750.0;
constexpr double SQUASH_MIN = 0.02;
constexpr double SQUASH_MAX = 0.2;
constexpr double SPRING_STIFFNESS = 420.0;
constexpr double SPRING_DAMPING = 22.0;
constexpr Rgb FALLBACK_IMPACT_COLOR{160, 210, 255};

// A tower that has come to rest sleeps: Chipmunk stops solving it until
// something touches it or a piece in it is moved, which makes a standing tower
// nearly free to step. Chipmunk's own idle speed (gravity times one step, 15 px/s
// here) with half a second would freeze a piece that has only begun to tip over
// an edge; 2 px/s for 1.5 s lets even a piece a few hundredths of a pixel past
// the edge fall as it would awake, while a settled 60-piece tower (which keeps
// a solver residue of up to 1.5 px/s) still sleeps.
constexpr double SLEEP_IDLE_SPEED = 2.0;  // px/s
constexpr double SLEEP_AFTER = 1.5;       // s

// Pulls a scale s back to its rest value 1. The speed is updated first and the new speed moves s:
// from s = 0.8, v = 0 and dt = 1/60 the force is 84, v becomes 1.4 and s about 0.823. The damping
// is below critical (about 41 for this stiffness), so s swings past 1 before it settles.
void spring(double& s, double& v, double dt) {
  const double force = (1.0 - s) * SPRING_STIFFNESS - v * SPRING_DAMPING;
  v += force * dt;
  s += v * dt;
}

double finite_or(double v, double fallback) { return std::isfinite(v) ? v : fallback; }

}  // namespace

void set_default_jelly_impact_hook(JellyImpactHook hook) { default_hook() = std::move(hook); }

// ---- PlacedBlock -----------------------------------------------------------

PlacedBlock::~PlacedBlock() {
  if (body == nullptr) return;
  // Null for a piece that was detached; then there is nothing to unregister and only the memory is
  // freed. Shapes go before the body they are attached to.
  cpSpace* space = cpBodyGetSpace(body);
  for (cpShape* s : shapes) {
    if (s == nullptr) continue;
    if (space != nullptr && cpSpaceContainsShape(space, s)) cpSpaceRemoveShape(space, s);
    cpShapeFree(s);
  }
  if (space != nullptr && cpSpaceContainsBody(space, body)) cpSpaceRemoveBody(space, body);
  cpBodyFree(body);
}

Vec2 PlacedBlock::position() const {
  const cpVect p = cpBodyGetPosition(body);
  return {p.x, p.y};
}

double PlacedBlock::angle() const { return cpBodyGetAngle(body); }

// A sleeping body keeps the small speeds it had when it fell asleep; it is not
// moving, so it reports none.
Vec2 PlacedBlock::velocity() const {
  if (is_resting()) return {0.0, 0.0};
  const cpVect v = cpBodyGetVelocity(body);
  return {v.x, v.y};
}

double PlacedBlock::angular_velocity() const { return is_resting() ? 0.0 : cpBodyGetAngularVelocity(body); }

bool PlacedBlock::is_resting() const { return cpBodyIsSleeping(body) != cpFalse; }

Quad PlacedBlock::world_corners(std::size_t i) const {
  const cpVect p = cpBodyGetPosition(body);
  const cpVect rot = cpBodyGetRotation(body);
  Quad out{};
  for (std::size_t k = 0; k < 4; ++k) {
    const Vec2 c = relative_polys[i][k];
    // rot is (cos, sin) of the body's angle, so this is a plain 2D rotation plus the position:
    // with rot = (0, 1) a corner at (10, 0) lands at (p.x, p.y + 10).
    out[k] = {p.x + c.x * rot.x - c.y * rot.y, p.y + c.x * rot.y + c.y * rot.x};
  }
  return out;
}

// ---- TowerPhysicsEngine ----------------------------------------------------

struct TowerPhysicsEngine::Callbacks {
  // Chipmunk calls this from C code in the middle of a step, and a C++ exception must not unwind
  // through it.
  static void post_solve(cpArbiter* arb, cpSpace*, cpDataPointer data) {
    try {
      static_cast<TowerPhysicsEngine*>(data)->handle_post_solve(arb);
    } catch (...) {
      // A failed reaction costs one sound or squash, never the step.
    }
  }
};

TowerPhysicsEngine::TowerPhysicsEngine() : on_jelly_impact(default_hook()) { reset(); }

TowerPhysicsEngine::~TowerPhysicsEngine() { free_world(); }

void TowerPhysicsEngine::free_world() {
  // The pieces must go while the space still exists, because their destructors ask it to remove
  // their shapes and bodies.
  placed_blocks_.clear();  // each piece removes and frees its own body and shapes
  recent_impacts_.clear();
  if (space_ == nullptr) return;
  cpSpaceRemoveShape(space_, baseplate_shape_);
  cpSpaceRemoveBody(space_, baseplate_body_);
  cpShapeFree(baseplate_shape_);
  cpBodyFree(baseplate_body_);
  cpSpaceFree(space_);
  space_ = nullptr;
  baseplate_body_ = nullptr;
  baseplate_shape_ = nullptr;
}

// Starts an empty world. Also called by the constructor, where free_world() relies on space_ being
// null to skip the freeing.
void TowerPhysicsEngine::reset() {
  free_world();
  space_ = cpSpaceNew();
  cpSpaceSetGravity(space_, cpv(GRAVITY_X, GRAVITY_Y));
  cpSpaceSetIterations(space_, 25);
  cpSpaceSetDamping(space_, PHYSICS_DAMPING);
  cpSpaceSetIdleSpeedThreshold(space_, SLEEP_IDLE_SPEED);
  cpSpaceSetSleepTimeThreshold(space_, SLEEP_AFTER);

  baseplate_body_ = cpBodyNewStatic();
  cpBodySetPosition(baseplate_body_, cpv(BASEPLATE_X, BASEPLATE_Y));
  const double hw = BASEPLATE_WIDTH / 2.0;
  const double hh = BASEPLATE_HEIGHT / 2.0;
  const cpVect box[4] = {cpv(-hw, -hh), cpv(hw, -hh), cpv(hw, hh), cpv(-hw, hh)};
  baseplate_shape_ = cpPolyShapeNew(baseplate_body_, 4, box, cpTransformIdentity, 0.0);
  cpShapeSetFriction(baseplate_shape_, 1.4);
  cpShapeSetElasticity(baseplate_shape_, BASEPLATE_ELASTICITY);
  cpSpaceAddBody(space_, baseplate_body_);
  cpSpaceAddShape(space_, baseplate_shape_);

  ground_level_y_ = BASEPLATE_Y - BASEPLATE_HEIGHT / 2.0;
  elapsed_us_ = 0;
  baseplate_record_ = BodyRecord{};
  baseplate_record_.is_baseplate = true;
  baseplate_record_.has_landed = true;
  baseplate_record_.color = BASEPLATE_COLOR;
  // The space keeps raw pointers to this record and, through the handler below, to the engine
  // itself, so the engine must stay at its address while the world lives.
  cpBodySetUserData(baseplate_body_, &baseplate_record_);

  cpCollisionHandler* handler = cpSpaceAddDefaultCollisionHandler(space_);
  handler->postSolveFunc = &Callbacks::post_solve;
  handler->userData = this;
}

// Adds a piece 48 px above the highest corner of the tower and gives it a small downward speed. An
// unknown letter becomes 'I', and an offset that is not finite counts as 0.
PlacedBlock& TowerPhysicsEngine::drop_piece(char shape_name, double x_offset, int rotation_idx) {
  if (!is_shape_name(shape_name)) shape_name = 'I';
  // The remainder of a negative number is negative in C++, hence the second step: -1 gives -1 + 4
  // = 3, and 5 gives 1.
  rotation_idx = ((rotation_idx % 4) + 4) % 4;
  const double top = get_top_y();
  const double x = BASEPLATE_X + finite_or(x_offset, 0.0);
  const double y = std::min(top - 48.0, ground_level_y_ - 48.0);

  auto block = std::make_unique<PlacedBlock>();
  block->shape_name = shape_name;
  block->rotation_idx = rotation_idx;
  block->color = shape_definition(shape_name).color;
  block->cube_centers = get_rotated_blocks(shape_name, rotation_idx);
  block->relative_polys = get_shape_polygons_relative(shape_name, rotation_idx);

  // The centre of gravity is the piece's origin, also where that is not the centroid.
  double moment = 0.0;
  std::array<std::array<cpVect, 4>, 4> verts{};
  for (std::size_t i = 0; i < 4; ++i) {
    for (std::size_t k = 0; k < 4; ++k) {
      verts[i][k] = cpv(block->relative_polys[i][k].x, block->relative_polys[i][k].y);
    }
    // Each cube weighs BLOCK_DENSITY, and its corners are relative to the piece's origin, so its
    // distance from there is already part of its moment. The sum matches the body's mass of four
    // cubes.
    moment += cpMomentForPoly(BLOCK_DENSITY, 4, verts[i].data(), cpvzero, 0.0);
  }
  block->body = cpBodyNew(4.0 * BLOCK_DENSITY, moment);
  cpBodySetPosition(block->body, cpv(x, y));
  cpBodySetVelocity(block->body, cpv(0.0, 15.0));
  for (std::size_t i = 0; i < 4; ++i) {
    block->shapes[i] = cpPolyShapeNew(block->body, 4, verts[i].data(), cpTransformIdentity, 0.0);
    cpShapeSetFriction(block->shapes[i], PHYSICS_FRICTION);
    cpShapeSetElasticity(block->shapes[i], PHYSICS_ELASTICITY);
  }
  cpSpaceAddBody(space_, block->body);
  for (cpShape* s : block->shapes) cpSpaceAddShape(space_, s);

  block->spawn_time = time_ms();
  // The cast to the base matters: the pointer comes back from void* as a BodyRecord*, so it must
  // be stored as exactly that type.
  cpBodySetUserData(block->body, static_cast<BodyRecord*>(block.get()));
  placed_blocks_.push_back(std::move(block));
  return *placed_blocks_.back();
}

// Rebuilds a piece from a saved state by dropping it and then overwriting its motion. Values that
// are not finite are replaced, so they never reach the solver. The spawn time is new, so the grace
// period before it can count as fallen starts again. With has_landed set, its next contact is no
// new landing.
PlacedBlock& TowerPhysicsEngine::place_piece(const PieceState& state) {
  PlacedBlock& block = drop_piece(state.letter, 0.0, state.rotation);
  cpBodySetPosition(block.body, cpv(finite_or(state.position.x, BASEPLATE_X), finite_or(state.position.y, 0.0)));
  cpBodySetAngle(block.body, finite_or(state.angle, 0.0));
  cpBodySetVelocity(block.body, cpv(finite_or(state.velocity.x, 0.0), finite_or(state.velocity.y, 0.0)));
  cpBodySetAngularVelocity(block.body, finite_or(state.angular_velocity, 0.0));
  block.has_landed = state.has_landed;
  return block;
}

std::vector<PieceState> TowerPhysicsEngine::piece_states() const {
  std::vector<PieceState> out;
  out.reserve(placed_blocks_.size());
  for (const auto& p : placed_blocks_) {
    // Goes through the accessors, so a sleeping piece is saved with zero speeds.
    out.push_back({p->shape_name, p->rotation_idx, p->position(), p->angle(), p->velocity(), p->angular_velocity(),
                   p->has_landed});
  }
  return out;
}

// Runs inside cpSpaceStep, while the space is locked: neither this code nor the hook it calls may
// add or remove bodies or shapes.
void TowerPhysicsEngine::handle_post_solve(void* arbiter) {
  auto* arb = static_cast<cpArbiter*>(arbiter);
  CP_ARBITER_GET_BODIES(arb, body_a, body_b);
  CP_ARBITER_GET_SHAPES(arb, shape_a, shape_b);
  (void)shape_a;
  (void)shape_b;
  auto* a = static_cast<BodyRecord*>(cpBodyGetUserData(body_a));
  auto* b = static_cast<BodyRecord*>(cpBodyGetUserData(body_b));
  const double impulse = cpvlength(cpArbiterTotalImpulse(arb));
  if (!std::isfinite(impulse)) return;

  bool new_landing = false;
  // Landing is recorded before the filter below, so a piece lands just once, however weak the
  // touch.
  for (BodyRecord* r : {a, b}) {
    if (r != nullptr && !r->has_landed) {
      r->has_landed = true;
      new_landing = true;
    }
  }
  const bool first_contact = cpArbiterIsFirstContact(arb);
  // The callback comes again in every step in which two shapes go on touching; only the first
  // contact counts, and then only for a landing or a hard enough hit.
  if (!first_contact || !(new_landing || impulse > IMPACT_IMPULSE_THRESHOLD)) return;

  if (on_jelly_impact) on_jelly_impact(impulse, new_landing);

  const cpContactPointSet points = cpArbiterGetContactPointSet(arb);
  if (points.count > 0) {
    const Rgb color = a != nullptr ? a->color : (b != nullptr ? b->color : FALLBACK_IMPACT_COLOR);
    recent_impacts_.push_back({points.points[0].pointA.x, points.points[0].pointA.y, color, impulse});
  }

  // An impulse of 75 gives 0.1, anything from 150 up gives 0.2, and 15 or less gives 0.02.
  const double squash = std::clamp(impulse / SQUASH_DIVISOR, SQUASH_MIN, SQUASH_MAX);
  for (BodyRecord* r : {a, b}) {
    if (r == nullptr) continue;
    // Flattens and widens within limits, and adds speed so the squash goes on for a moment. A
    // squash of 0.1 takes a resting piece to 0.9 high and 1.085 wide.
    r->squish_y = std::max(0.8, r->squish_y - squash);
    r->squish_x = std::min(1.25, r->squish_x + squash * 0.85);
    r->squish_vy -= squash * 20.0;
    r->squish_vx += squash * 18.0;
  }

  // A ripple runs through the newest pieces.
  const double ripple = squash * 0.15;
  const std::size_t n = placed_blocks_.size();
  // The last four pieces, or all when there are fewer; the test keeps the unsigned n - 4 from
  // wrapping.
  for (std::size_t i = n > 4 ? n - 4 : 0; i < n; ++i) {
    BodyRecord* r = placed_blocks_[i].get();
    if (r == a || r == b) continue;
    r->squish_y = std::max(0.88, r->squish_y - ripple);
    r->squish_x = std::min(1.12, r->squish_x + ripple * 0.85);
    r->squish_vy -= ripple * 12.0;
  }
}

void TowerPhysicsEngine::step(double dt) {
  step_world(dt);
  // Runs after the solver, so squash from this step's contacts already begins to relax.
  relax_squash(dt);
}

void TowerPhysicsEngine::step_world(double dt) {
  if (!std::isfinite(dt) || dt <= 0.0) return;
  cpSpaceStep(space_, dt);
  // Counts simulated time in whole microseconds: a step of 1/60 s adds 16667. At most one second
  // is added per step, which also keeps a huge dt within the integer's range.
  elapsed_us_ += static_cast<std::uint64_t>(std::llround(std::min(dt, 1.0) * 1e6));
}

void TowerPhysicsEngine::relax_squash(double dt) {
  if (!std::isfinite(dt) || dt <= 0.0) return;
  for (auto& p : placed_blocks_) {
    spring(p->squish_x, p->squish_vx, dt);
    spring(p->squish_y, p->squish_vy, dt);
  }
}

std::vector<Impact> TowerPhysicsEngine::get_and_clear_recent_impacts() {
  // Takes the list and leaves it empty, so each impact is handed out once; until then impacts of
  // several steps pile up.
  return std::exchange(recent_impacts_, {});
}

// Finds the smallest y of any corner, starting from the ground, so an empty tower yields ground
// level. Pieces far below the ground are skipped, but those still in the air count.
double TowerPhysicsEngine::get_top_y() const {
  double top = ground_level_y_;
  const double limit = ground_level_y_ + MEASURE_LIMIT_BELOW_GROUND;
  for (const auto& p : placed_blocks_) {
    const cpVect pos = cpBodyGetPosition(p->body);
    if (pos.y > limit) continue;
    const cpVect rot = cpBodyGetRotation(p->body);
    for (const Quad& q : p->relative_polys) {
      for (const Vec2& c : q) top = std::min(top, pos.y + c.x * rot.y + c.y * rot.x);
    }
  }
  return top;
}

double TowerPhysicsEngine::get_height_in_blocks() const {
  return std::max(0.0, ground_level_y_ - get_top_y()) / BLOCK_SIZE;
}

// Averages speed plus 15 times the spin over the newest eight pieces: 6 px/s with 0.2 rad/s scores
// 9. Sleeping pieces add 0 but still count, which lowers the average; pieces more than 50 px below
// the ground are left out.
double TowerPhysicsEngine::get_wobble_factor() const {
  const std::size_t n = placed_blocks_.size();
  double sum = 0.0;
  int count = 0;
  for (std::size_t i = n > 8 ? n - 8 : 0; i < n; ++i) {
    const PlacedBlock& p = *placed_blocks_[i];
    if (p.position().y > ground_level_y_ + 50.0) continue;
    const Vec2 v = p.velocity();
    sum += std::sqrt(v.x * v.x + v.y * v.y) + 15.0 * std::abs(p.angular_velocity());
    ++count;
  }
  return count == 0 ? 0.0 : sum / count;
}

// Hands a piece to the caller with its body and shapes out of the space, so it no longer collides
// but can still be read. Iterators into placed_blocks_ from this position on are invalid
// afterwards.
PlacedBlockPtr TowerPhysicsEngine::detach(std::vector<PlacedBlockPtr>::iterator it) {
  PlacedBlockPtr taken = std::move(*it);
  placed_blocks_.erase(it);
  for (cpShape* s : taken->shapes) {
    if (cpSpaceContainsShape(space_, s)) cpSpaceRemoveShape(space_, s);
  }
  if (cpSpaceContainsBody(space_, taken->body)) cpSpaceRemoveBody(space_, taken->body);
  return taken;
}

std::vector<PlacedBlockPtr> TowerPhysicsEngine::check_fallen_blocks() {
  std::vector<PlacedBlockPtr> fallen;
  const std::uint64_t now = time_ms();
  const double limit = ground_level_y_ + FALL_LIMIT_BELOW_GROUND;
  for (std::size_t i = 0; i < placed_blocks_.size();) {
    const PlacedBlock& p = *placed_blocks_[i];
    // The first test keeps the unsigned difference from wrapping if the spawn time lies ahead of
    // now.
    const bool old_enough = now >= p.spawn_time && now - p.spawn_time >= FALL_GRACE_MS;
    if (old_enough && cpBodyGetPosition(p.body).y > limit) {
      // The index stays, because erasing moves the next piece into this slot.
      fallen.push_back(detach(placed_blocks_.begin() + static_cast<std::ptrdiff_t>(i)));
    } else {
      ++i;
    }
  }
  return fallen;
}

// Matches by address, not by content, and returns null for a piece the engine does not hold. The
// record lives only as long as the returned pointer.
PlacedBlockPtr TowerPhysicsEngine::remove_block(const PlacedBlock& record) {
  auto it = std::find_if(placed_blocks_.begin(), placed_blocks_.end(),
                         [&](const PlacedBlockPtr& p) { return p.get() == &record; });
  if (it == placed_blocks_.end()) return nullptr;
  return detach(it);
}

}  // namespace wt
