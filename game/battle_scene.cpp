/*
 * Paints one frame of a two-tower battle and prepares the plate labels and opponent pieces that
 * picture needs. Rules and engine are only read; what changes is the renderer, whose camera and
 * effects move on with the drawing. Layers go from back to front, background first and HUD last.
 */
#include "game/battle_scene.h"

#include "core/battle_layout.h"
#include "core/translation.h"
#include "core/utf8.h"
#include "render/battle_hud.h"
#include "render/hud.h"
#include "ui/widgets.h"

namespace wt {

std::string own_plate_label(const std::string& player_name) {
  return trf("DU: {name}", {utf8::to_upper(player_name)});
}

std::string opponent_plate_label(const std::string& opponent_name) {
  return trf("GEGNER: {name}", {utf8::to_upper(opponent_name)});
}

OpponentSnapshot scene_of(const StateUpdate& update) {
  OpponentSnapshot scene;
  // The list is set even for an update without cubes, so the scene gets an empty tower and not an
  // unset one.
  std::vector<OpponentPiece>& pieces = scene.cubes.emplace();
  pieces.reserve(update.cubes.size());
  for (const CubeEntry& c : update.cubes) {
    pieces.push_back({c.x, c.y, c.angle, c.letter, c.rotation, c.squish_x, c.squish_y, {}});
  }
  return scene;
}

void draw_battle_scene(Canvas& screen, TowerRenderer& renderer, const BattleScene& scene) {
  const BattleRules& rules = scene.rules;
  const BattleSettings& s = rules.settings;
  const double top = scene.engine.get_top_y();
  // The camera moves first, since the foreground effects further down read camera_y.
  renderer.update_camera(top);
  // One step per call: drawing twice in a frame would run the effects at double speed.
  if (scene.effects_run) renderer.effects.update();
  renderer.draw_background();
  renderer.draw_baseplate(&scene.engine, PLAYER_OFFSET, scene.own_label, ACCENT_COLOR);
  renderer.draw_baseplate(nullptr, OPPONENT_OFFSET, scene.opponent_label, ACCENT_PINK);
  renderer.draw_blocks(scene.engine, PLAYER_OFFSET);
  if (scene.opponent_tower) renderer.draw_opponent_blocks(scene.opponent_tower, OPPONENT_OFFSET);
  // Both lines use the own engine, for the opponent has none here; they differ only in the offset.
  if (s.mode == BattleMode::Race) {
    const int readable = layout::battle_labels_top(renderer.scale());
    renderer.draw_target_line(scene.engine, s.target_height, PLAYER_OFFSET, readable);
    renderer.draw_target_line(scene.engine, s.target_height, OPPONENT_OFFSET, readable);
  }
  if (!rules.done) {
    renderer.draw_ghost_piece(rules.current_piece, rules.control.target_x_offset, rules.control.target_rot_idx, top,
                              PLAYER_OFFSET);
  }
  renderer.effects.draw_foreground(screen, renderer.camera_y, 0.0, 0.0, renderer.transform());
  draw_multiplayer_hud(renderer, scene.engine,
                       {s.player_name, s.opponent_name, rules.next_piece, rules.control.piece_timer,
                        rules.control.drop_time, s.mode, s.target_height, rules.race_hold_timer, scene.opponent});
}

}  // namespace wt
