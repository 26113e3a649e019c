#include "game/solo_mode.h"

#include "audio/sound_manager.h"
#include "core/banner_layout.h"
#include "core/translation.h"
#include "display/display_manager.h"
#include "game/result_banner.h"
#include "render/frame_runner.h"
#include "render/hud.h"
#include "render/solo_hud.h"

namespace wt {
namespace {

constexpr int BUTTON_W = 210, BUTTON_H = 48, BUTTON_RADIUS = 12;
// Where the buttons rest until the game-over banner first places them (window px).
constexpr int RESTART_X = 420, MENU_X = 650, BUTTONS_Y = 475;

PastelButton banner_button(int x, std::string text, std::string icon) {
  return PastelButton(x, BUTTONS_Y, BUTTON_W, BUTTON_H, std::move(text), std::move(icon), PANEL_BG, BUTTON_HOVER_BG,
                      TEXT_COLOR, PANEL_BORDER, BUTTON_RADIUS);
}

}  // namespace

SoloMode::SoloMode(Canvas& screen, std::string player_name, const SoloModeOptions& options)
    : screen_(screen),
      player_name_(std::move(player_name)),
      database_(options.database != nullptr ? *options.database : db()),
      renderer_(screen, options.scale),
      rules_(stored_best_height(), options.pieces ? options.pieces : uniform_piece_generator()),
      btn_restart_(banner_button(RESTART_X, tr("Neuer Turm"), "castle")),
      btn_menu_(banner_button(MENU_X, tr("Hauptmenü"), "log-out")),
      btn_continue_(banner_button(RESTART_X, tr(layout::PAUSE_CONTINUE.data()), "play")),
      btn_quit_(banner_button(MENU_X, tr(layout::PAUSE_QUIT.data()), "log-out")) {
  engine_.on_jelly_impact = [](double impulse, bool first_landing) {
    sound_mgr().play_jelly_impact(impulse, first_landing);
  };
}

double SoloMode::stored_best_height() { return database_.get_player_highscore(player_name_).height_blocks; }

bool SoloMode::frame(std::span<const SDL_Event> events) {
  sound_mgr().update_music();
  // Paused: physics, piece timer, hold timer and lost pieces stand still.
  if (!pause_.paused) {
    engine_.step(FRAME_DT);
    rules_.begin_frame(tower_, held_keys_.held());
  }
  for (const SDL_Event& event : events) handle(event);
  const SoloFrame result = rules_.end_frame();
  show(result.events);
  if (result.result_to_save) {
    const SoloResult& r = *result.result_to_save;
    database_.save_highscore(player_name_, r.score, r.height, r.pieces_placed, SOLO_MODE);
  }
  draw();
  card_keys_.frame_drawn(rules_.done);
  return !leaving_;
}

void SoloMode::handle(const SDL_Event& event) {
  const bool confirm = card_keys_.confirms(event, /*with_return=*/false);
  held_keys_.on_event(event);
  if (event.type == SDL_QUIT) {
    leaving_ = true;
    return;
  }
  if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
    display_mgr().handle_resize(event.window.data1, event.window.data2);
    renderer_._check_scale();
    return;
  }
  if (pause_.paused) return handle_paused(event);
  // Escape leaves an ended game at once; a running one it pauses, like P.
  if (leave_request(event) && rules_.done) {
    leaving_ = true;
    return;
  }
  const std::optional<PauseRequest> request = leave_request(event) ? PauseRequest::Toggle : pause_request(event);
  if (request && pause_.request(*request, !rules_.done)) {
    pause_focus_.show(pause_items(), &btn_continue_);
    return;
  }
  if (rules_.done) return handle_ended(event, confirm);
  const AimFrame aim{screen_.width(), renderer_.scale(), 0.0};
  if (const auto command = piece_command(event, aim)) apply_piece_command(rules_, tower_, *command);
}

// The pause card's two buttons, placed where it draws them, in screen order.
std::vector<FocusItem> SoloMode::pause_items() {
  place_choice_buttons(screen_.width(), screen_.height(), renderer_.scale(), btn_continue_, btn_quit_);
  return {focus_item(btn_continue_), focus_item(btn_quit_)};
}

// Paused: Escape, P, Start (and B or Back, which the focus hands on as Escape)
// continue, as does "Weiter"; "Beenden" leaves without saving anything.
void SoloMode::handle_paused(const SDL_Event& raw) {
  for (const SDL_Event& event : pause_focus_.route(raw, pause_items())) {
    const std::optional<PauseRequest> request =
        leave_request(event) ? PauseRequest::Toggle : pause_request(event);
    if (request) {
      pause_.request(*request, true);
      if (!pause_.paused) return;
      continue;
    }
    if (btn_quit_.handle_event(event)) {
      leaving_ = true;
      return;
    }
    if (btn_continue_.handle_event(event)) {
      pause_.request(PauseRequest::Toggle, true);
      return;
    }
  }
}

// Both buttons see every event (so both show hover); the menu button first.
// On a gamepad B stands for "Hauptmenü" and A, like Space, for "Neuer Turm";
// the keys only as a fresh press on a card that has been up a moment.
void SoloMode::handle_ended(const SDL_Event& event, bool confirm) {
  if (btn_menu_.handle_event(event) || pad_pressed(event, SDL_CONTROLLER_BUTTON_B)) {
    leaving_ = true;
    return;
  }
  const bool restart_clicked = btn_restart_.handle_event(event);
  if (restart_clicked || confirm) restart();
}

// The stored best is read again, so it includes the game just saved.
void SoloMode::restart() { rules_.restart(tower_, stored_best_height()); }

void SoloMode::show(const FrameEvents& events) {
  EffectsManager& effects = renderer_.effects;
  for (const DropletEvent& d : events.droplets) effects.spawn_jelly_droplets(d.x, d.y, d.color, d.count);
  for (const ConfettiEvent& c : events.confetti) effects.spawn_confetti(c.x, c.y, c.count);
  for (const FloatingTextEvent& t : events.texts) effects.spawn_text(t.text, t.x, t.y, t.color, t.size);
  for (std::string_view sound : events.sounds) sound_mgr().play(sound);
}

void SoloMode::draw() {
  const double top = engine_.get_top_y();
  renderer_.update_camera(top);
  if (!pause_.paused) renderer_.effects.update();
  renderer_.draw_background();
  renderer_.draw_baseplate(&engine_);
  renderer_.draw_blocks(engine_);
  const PieceControl& control = rules_.control;
  if (!rules_.done) {
    renderer_.draw_ghost_piece(rules_.current_piece, control.target_x_offset, control.target_rot_idx, top);
  }
  renderer_.effects.draw_foreground(screen_, renderer_.camera_y, 0.0, 0.0, renderer_.transform());

  SoloHudInfo hud;
  hud.next_piece = rules_.next_piece;
  hud.score = rules_.score;
  hud.timer_seconds = control.piece_timer;
  hud.max_timer = control.drop_time;
  hud.mode_label = "SOLO";
  hud.hold_timer = rules_.hud_hold_timer();
  hud.max_hold_time = SOLO_HOLD_TIME;
  hud.hold_title = rules_.hold_title();
  hud.lives = rules_.lives;
  hud.max_lives = MAX_LIVES;
  draw_hud(renderer_, engine_, hud);
  draw_help_bar(renderer_);
  if (rules_.done) {
    _draw_game_over_banner(screen_, rules_.score, rules_.max_height, rules_.pieces_placed,
                           {renderer_.font_title, renderer_.font_bold}, btn_restart_, btn_menu_, renderer_.scale());
  }
  if (pause_.paused) {
    draw_choice_card(screen_, ChoiceLook::Pause, tr(layout::PAUSE_TITLE.data()), tr(layout::PAUSE_HINT.data()),
                     {renderer_.font_title, renderer_.font_small, renderer_.font_bold}, btn_continue_, btn_quit_,
                     renderer_.scale());
    pause_focus_.draw(screen_, pause_items(), renderer_.scale());
  }
}

void run_solo_mode(Canvas& screen, std::string_view player_name) { run_solo_mode(screen, player_name, {}); }

void run_solo_mode(Canvas& screen, std::string_view player_name, const SoloModeOptions& options,
                   const SoloFrameObserver& observe) {
  SoloMode mode(screen, std::string(player_name), options);
  for (bool playing = true; playing;) {
    playing = mode.frame(frames::poll_events());
    if (observe) observe(mode);
    frames::present(screen);
  }
}

}  // namespace wt
