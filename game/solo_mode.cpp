/*
 * Runs one solo game from its first piece to the moment the player leaves. Each frame steps the
 * physics and the rules, then turns events into piece commands, records them, saves what has ended
 * and draws the scene. Three states decide where an event goes: paused, ended or running. The
 * recorder must see exactly the input and the frames that the rules see, so the order of calls
 * within a frame matters, as does the order in which a new game is set up.
 */
#include "game/solo_mode.h"

#include "audio/sound_manager.h"
#include "core/banner_layout.h"
#include "core/config.h"
#include "core/log.h"
#include "core/play_settings.h"
#include "core/replay_store.h"
#include "core/translation.h"
#include "display/display_manager.h"
#include "game/replay_input.h"
#include "game/replay_screen.h"
#include "game/result_banner.h"
#include "render/frame_runner.h"
#include "render/hud.h"
#include "render/solo_hud.h"

namespace wt {
namespace {

constexpr int BUTTON_W = 210, BUTTON_H = 48, BUTTON_RADIUS = 12;
constexpr int GHOST_ALPHA = 70;  // of 255: the recorded tower shows faint behind the own
// Where the buttons rest until the game-over banner first places them (window px).
constexpr int RESTART_X = 420, MENU_X = 650, BUTTONS_Y = 475;

PastelButton banner_button(int x, std::string text, std::string icon) {
  return PastelButton(x, BUTTONS_Y, BUTTON_W, BUTTON_H, std::move(text), std::move(icon), PANEL_BG, BUTTON_HOVER_BG,
                      TEXT_COLOR, PANEL_BORDER, BUTTON_RADIUS);
}

}  // namespace

// Members are initialised in the order the class declares them, not the order written here.
// Several depend on it: services_ may refer to own_services_, rules_ is built by first_game from
// player_name_, services_ and recorder_, and help_text_ and held_keys_ read controls_.
SoloMode::SoloMode(Canvas& screen, std::string player_name, const SoloModeOptions& options)
    : screen_(screen),
      player_name_(std::move(player_name)),
      services_(given_or_database(options.services, options.database, own_services_)),
      renderer_(screen, options.scale),
      replay_folder_(options.replay_folder.value_or(default_replay_folder())),
      show_ghost_(options.show_ghost.value_or(read_play_settings(DATA_DIR()).show_ghost)),
      rules_(first_game(options.pieces)),
      btn_restart_(banner_button(RESTART_X, tr("Neuer Turm"), "castle")),
      btn_menu_(banner_button(MENU_X, tr("Hauptmenü"), "log-out")),
      controls_(options.controls ? *options.controls : load_key_bindings()),
      help_text_(help_bar_text(controls_)),
      held_keys_(controls_),
      btn_continue_(banner_button(RESTART_X, tr(layout::PAUSE_CONTINUE.data()), "play")),
      btn_quit_(banner_button(MENU_X, tr(layout::PAUSE_QUIT.data()), "log-out")),
      btn_replay_(0, 0, 240, 40, tr("Wiederholung ansehen"), "play", PANEL_BG, BUTTON_HOVER_BG, TEXT_COLOR, PANEL_BORDER,
                  BUTTON_RADIUS) {
  engine_.on_jelly_impact = [](double impulse, bool first_landing) {
    sound_mgr().play_jelly_impact(impulse, first_landing);
  };
  renderer_.set_look(options.look ? *options.look : play_look(display_mgr()));
  load_ghost();
}

SoloMode::~SoloMode() { save_replay(); }

double SoloMode::stored_best_height() { return services_.get_player_highscore(player_name_).height_blocks; }

// Runs while the object is still being built, so it may touch only members declared before rules_.
// The recorder starts first, so that pieces drawn during the rules' construction already have a
// recording to go into.
SoloRules SoloMode::first_game(const PieceGenerator& pieces) {
  recorder_.start(player_name_, replay_time_text(std::time(nullptr)));
  return SoloRules(stored_best_height(), recorder_.recording(pieces ? pieces : uniform_piece_generator()));
}

// The best game so far starts again with each game, silent.
void SoloMode::load_ghost() {
  // Cleared before the early returns, so a switched-off ghost or a player without a recording
  // leaves a null pointer, not the last game's ghost.
  ghost_.reset();
  if (!show_ghost_) return;
  std::optional<ReplayFile> best = best_replay(replay_folder_, player_name_);
  if (!best) return;
  ghost_ = std::make_unique<SoloReplayPlayer>(std::move(*best));
  ghost_->engine().on_jelly_impact = {};
}

// The game's replay, once: when it ends, when a new one starts or when the player leaves.
void SoloMode::save_replay() {
  // Yields nothing when there is no recording to write, which lets the frame, a restart and the
  // destructor all call this without checking first.
  const std::optional<ReplayFile> file = recorder_.finish(rules_);
  if (!file) return;
  const ReplayHeader& h = file->header;
  // Only a finished game that strictly beats the earlier height is marked as best: with 12.0
  // stored, 12.5 counts and another 12.0 does not.
  const bool best = h.result.finished && h.result.height > 0.0 && h.result.height > h.prev_best_height;
  // The wt:: is needed because inside the class the plain name finds this method, which hides the
  // free function.
  if (const auto path = wt::save_replay(replay_folder_, *file, best, std::time(nullptr))) {
    last_replay_path_ = *path;
  } else {
    log_line("Wiederholung konnte nicht gespeichert werden: " + replay_folder_);
  }
}

bool SoloMode::frame(std::span<const SDL_Event> events) {
  sound_mgr().update_music();
  // Paused: physics, piece timer, hold timer and lost pieces stand still.
  const bool stepping = !pause_.paused;
  // The pause state is read once, before the events. A frame that gets paused midway still
  // completes its recorder frame, and one that is continued midway steps nothing until the next.
  steering_ = stepping;
  if (stepping) {
    // Recorder and rules are given the same held keys, as they stood before this frame's events;
    // handling events between the two calls would make the replay differ from the game.
    recorder_.begin_frame(held_keys_.held(), rules_);
    engine_.step(FRAME_DT);
    // Tested before the rules' frame, so the frame in which a game ends still counts. At 1/60 s a
    // frame, 600 frames are saved as 10 seconds.
    if (!rules_.done) ++played_frames_;
    // A ghost that has played to its end is no longer stepped and stays standing; one whose run
    // differs from its recording is dropped.
    if (ghost_ && ghost_->status() == ReplayStatus::Playing) (void)ghost_->step();
    if (ghost_ && ghost_->status() == ReplayStatus::Differs) ghost_.reset();
    rules_.begin_frame(tower_, held_keys_.held());
  }
  for (const SDL_Event& event : events) handle(event);
  const SoloFrame result = rules_.end_frame();
  if (stepping) recorder_.end_frame(engine_, rules_);
  // After the recorder's end_frame, so the last frame is part of the file.
  if (rules_.done) save_replay();
  show(result.events);
  if (result.result_to_save) {
    const SoloResult& r = *result.result_to_save;
    // The returned text is kept for the help bar; an empty one means the result was stored.
    unsaved_ =
        services_.save_solo_result(player_name_, {r.score, r.height, r.pieces_placed, played_frames_ * FRAME_DT});
  }
  draw();
  card_keys_.frame_drawn(rules_.done);
  return !leaving_;
}

void SoloMode::handle(const SDL_Event& event) {
  // Both key trackers see the event before any early return below, so a key released during a
  // pause does not stay held afterwards.
  const bool confirm = card_keys_.confirms(event, /*with_return=*/false);
  held_keys_.on_event(event);
  if (event.type == SDL_QUIT) {
    leaving_ = true;
    return;
  }
  if (follow_window_resize(event, renderer_)) return;
  if (pause_.paused) return handle_paused(event);
  // Escape leaves an ended game at once; a running one it pauses, like P.
  if (leave_request(event) && rules_.done) {
    leaving_ = true;
    return;
  }
  const std::optional<PauseRequest> request =
      leave_request(event) ? PauseRequest::Toggle : pause_request(event, controls_);
  // A request that is refused, as may happen once the game is over, falls through to the handling
  // below. An accepted one places the card's buttons at once, so later events of the same frame
  // already find them.
  if (request && pause_.request(*request, !rules_.done)) {
    pause_focus_.show(pause_items(), &btn_continue_);
    return;
  }
  if (rules_.done) return handle_ended(event, confirm);
  const AimFrame aim{screen_.width(), renderer_.scale(), 0.0};
  const std::optional<PieceCommand> command = piece_command(event, aim, controls_);
  if (!command || !steering_) return;
  // Recorded and applied behind the same guard, so a command the rules never receive does not
  // appear in the replay either.
  record(*command, event, aim);
  apply_piece_command(rules_, tower_, *command);
}

void SoloMode::record(const PieceCommand& command, const SDL_Event& event, const AimFrame& aim) {
  record_piece_command(recorder_, command, event, aim);
}

// The pause card's two buttons, placed where it draws them, in screen order.
std::vector<FocusItem> SoloMode::pause_items() {
  place_choice_buttons(screen_.width(), screen_.height(), renderer_.scale(), btn_continue_, btn_quit_);
  return {focus_item(btn_continue_), focus_item(btn_quit_)};
}

// Paused: Escape, P, Start (and B or Back, which the focus hands on as Escape)
// continue, as does "Weiter"; "Beenden" leaves without saving anything.
void SoloMode::handle_paused(const SDL_Event& raw) {
  // One raw event may come back as several or as a different one, so each result is handled by
  // itself.
  for (const SDL_Event& event : pause_focus_.route(raw, pause_items())) {
    const std::optional<PauseRequest> request =
        leave_request(event) ? PauseRequest::Toggle : pause_request(event, controls_);
    if (request) {
      // The pause may still stand after a request; then the remaining routed events are looked at
      // too.
      pause_.request(*request, true);
      if (!pause_.paused) return;
      continue;
    }
    if (btn_quit_.handle_event(event)) {
      // No result goes to the leaderboard, but the destructor still offers the unfinished game to
      // save_replay.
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
  // The path is tested first because until a replay is saved the button has not been placed and
  // would react in the canvas's top left corner.
  if (!last_replay_path_.empty() && btn_replay_.handle_event(event)) {
    run_replay_screen(screen_, last_replay_path_);
    return;
  }
  // Called on its own line, not inside the condition, so the button still gets the event when a
  // key has already confirmed.
  const bool restart_clicked = btn_restart_.handle_event(event);
  if (restart_clicked || confirm) restart();
}

// The stored best is read again, so it includes the game just saved.
void SoloMode::restart() {
  // The order matters: the old recording is saved before start begins another, the ghost is loaded
  // after that so the game just saved can be chosen, and the recorder runs before the rules
  // restart and draw new pieces.
  save_replay();
  load_ghost();
  recorder_.start(player_name_, replay_time_text(std::time(nullptr)));
  rules_.restart(tower_, stored_best_height());
  steering_ = false;
  played_frames_ = 0;
  unsaved_.clear();
}

void SoloMode::show(const FrameEvents& events) {
  EffectsManager& effects = renderer_.effects;
  for (const DropletEvent& d : events.droplets) {
    // The colour goes through the renderer, so droplets match the blocks as the current look shows
    // them.
    effects.spawn_jelly_droplets(d.x, d.y, renderer_.shown_color(d.color), d.count);
  }
  for (const ConfettiEvent& c : events.confetti) effects.spawn_confetti(c.x, c.y, c.count);
  for (const FloatingTextEvent& t : events.texts) effects.spawn_text(t.text, t.x, t.y, t.color, t.size);
  for (std::string_view sound : events.sounds) sound_mgr().play(sound);
}

void SoloMode::draw() {
  const double top = engine_.get_top_y();
  // Moved before anything is drawn, so all layers of the frame share one camera position.
  renderer_.update_camera(top);
  // During a pause effects stand still but are still drawn below.
  if (!pause_.paused) renderer_.effects.update();
  renderer_.draw_background();
  renderer_.draw_baseplate(&engine_);
  if (ghost_) renderer_.draw_blocks(ghost_->engine(), 0.0, GHOST_ALPHA);
  renderer_.draw_blocks(engine_);
  const PieceControl& control = rules_.control;
  if (!rules_.done) {
    // This previews the current piece at its target offset and rotation; it has nothing to do with
    // ghost_, the recorded tower.
    renderer_.draw_ghost_piece(rules_.current_piece, control.target_x_offset, control.target_rot_idx, top);
  }
  renderer_.effects.draw_foreground(screen_, renderer_.camera_y, 0.0, 0.0, renderer_.transform());

  draw_hud(renderer_, engine_, solo_hud_info(rules_));
  // A finished game that was not kept says why where the keys are told otherwise.
  if (rules_.done && !unsaved_.empty()) {
    draw_help_bar(renderer_, unsaved_, DANGER_COLOR);
  } else {
    draw_help_bar(renderer_, help_text_);
  }
  if (rules_.done) {
    _draw_game_over_banner(screen_, rules_.score, rules_.max_height, rules_.pieces_placed,
                           {renderer_.font_title, renderer_.font_bold}, btn_restart_, btn_menu_, renderer_.scale());
    if (!last_replay_path_.empty()) {
      // Computed from the same inputs as the banner just drawn, so the replay button sits right
      // beneath it.
      const layout::BannerLayout banner = layout::solo_banner_layout(screen_.width(), screen_.height(), renderer_.scale());
      btn_replay_.rect = to_sdl(layout::replay_button_below(banner));
      // The radius grows with the card: 12 becomes 18 at a card scale of 1.5.
      btn_replay_.radius = layout::scaled(BUTTON_RADIUS, banner.card_scale);
      btn_replay_.draw(screen_, renderer_.font_bold);
    }
  }
  if (pause_.paused) {
    draw_choice_card(screen_, ChoiceLook::Pause, tr(layout::PAUSE_TITLE.data()), tr(layout::PAUSE_HINT.data()),
                     {renderer_.font_title, renderer_.font_small, renderer_.font_bold}, btn_continue_, btn_quit_,
                     renderer_.scale());
    // Last of all, so the focus mark lies on top of the card's buttons.
    pause_focus_.draw(screen_, pause_items(), renderer_.scale());
  }
}

SoloHudInfo solo_hud_info(const SoloRules& rules) {
  SoloHudInfo hud;
  hud.next_piece = rules.next_piece;
  hud.score = rules.score;
  hud.timer_seconds = rules.control.piece_timer;
  hud.max_timer = rules.control.drop_time;
  hud.mode_label = "SOLO";
  hud.hold_timer = rules.hud_hold_timer();
  hud.max_hold_time = SOLO_HOLD_TIME;
  hud.hold_title = rules.hold_title();
  hud.lives = rules.lives;
  hud.max_lives = MAX_LIVES;
  return hud;
}

void run_solo_mode(Canvas& screen, std::string_view player_name) { run_solo_mode(screen, player_name, {}); }

void run_solo_mode(Canvas& screen, std::string_view player_name, const SoloModeOptions& options,
                   const SoloFrameObserver& observe) {
  SoloMode mode(screen, std::string(player_name), options);
  for (bool playing = true; playing;) {
    // The frame in which the player leaves is still observed and presented. The replay of an
    // unfinished game is written after the loop, when mode is destroyed.
    playing = mode.frame(frames::poll_events());
    if (observe) observe(mode);
    frames::present(screen);
  }
}

}  // namespace wt
