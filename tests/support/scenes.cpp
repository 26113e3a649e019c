/*
 * Fills physics engines with repeatable towers by dropping a fixed pattern of pieces and stepping
 * the simulation between drops. The settled tower drives the caller's engine directly and moves
 * the game clock along. The replay builder owns its engine and feeds every input to both the
 * recorder and the solo rules.
 */
#include "support/scenes.h"

#include "core/clock.h"
#include "core/solo_replay.h"

namespace wt::test {

void run_frames(TowerPhysicsEngine& engine, int frames) {
  for (int i = 0; i < frames; ++i) {
    engine.step(1.0 / 60.0);
    // A frame of 1/60 s is 16.67 ms, taken here as 17 whole milliseconds, so 60 frames move the
    // clock by 1020 ms.
    clock::advance_ms(17);
  }
}

int build_settled_tower(TowerPhysicsEngine& engine, int pieces, int settle_frames) {
  // Small gaps between neighbours keep the rows from grinding against each other.
  static constexpr double O_ROW[] = {-76.0, 0.0, 76.0};
  static constexpr double I_ROW[] = {-74.0, 74.0};
  int dropped = 0;
  for (int row = 0; dropped < pieces; ++row) {
    const bool o_row = row % 2 == 0;
    const int count = o_row ? 3 : 2;
    for (int i = 0; i < count && dropped < pieces; ++i, ++dropped) {
      engine.drop_piece(o_row ? 'O' : 'I', o_row ? O_ROW[i] : I_ROW[i], 0);
      run_frames(engine, settle_frames);
    }
  }
  (void)engine.get_and_clear_recent_impacts();
  return static_cast<int>(engine.placed_blocks().size());
}

PlacedBlock& drop_off_side(TowerPhysicsEngine& engine, int side) {
  return engine.drop_piece('I', side < 0 ? -260.0 : 260.0, 0);
}

ReplayFile record_tower_game(const std::string& player, int pieces, int frames_between) {
  static constexpr double ROW_X[] = {-76.0, 0.0, 76.0, -74.0, 74.0};  // O, O, O, I, I
  TowerPhysicsEngine engine;
  EngineTower tower(engine);
  SoloReplayRecorder recorder;
  recorder.start(player, "2027-01-01 12:00");
  int next = 0;
  // Letters follow this counter and offsets follow `dropped`, so they match only while each drop
  // uses up one letter in turn.
  SoloRules rules(0.0, recorder.recording([&next] { return "OOOII"[next++ % 5]; }));
  for (int dropped = 0; dropped < pieces; ++dropped) {
    for (int f = 0; f < frames_between; ++f) {
      recorder.begin_frame({}, rules);
      engine.step(FRAME_DT);
      rules.begin_frame(tower, {});
      // The drop falls in the first frame of each batch; with 30 frames, 29 more let the piece
      // settle.
      if (f == 0) {
        const double x = ROW_X[dropped % 5];
        recorder.aim(x);
        rules.aim(x);
        recorder.drop();
        rules.request_drop(tower);
      }
      (void)rules.end_frame();
      recorder.end_frame(engine, rules);
    }
  }
  std::optional<ReplayFile> file = recorder.finish(rules);
  return file ? std::move(*file) : ReplayFile{};
}

}  // namespace wt::test
