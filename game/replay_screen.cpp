/*
 * Plays a recorded game back with a control bar under it. Each frame places the buttons, handles
 * the events, advances the recording and draws, in that order, so clicks meet current rectangles
 * and the picture shows their effect. Keys and buttons both end in press(), which mostly sets
 * flags and the speed that advance() then turns into a number of recorded steps. A null player_
 * means the file could not be read: the bar still works, and a card shows the reason.
 */
#include "game/replay_screen.h"

#include <filesystem>
#include <system_error>

#include "audio/sound_manager.h"
#include "core/config.h"
#include "core/replay_store.h"
#include "core/translation.h"
#include "display/display_manager.h"
#include "game/battle_scene.h"
#include "game/solo_mode.h"
#include "net/clipboard/clipboard.h"
#include "render/frame_runner.h"
#include "render/hud.h"

namespace wt {
namespace {

using layout::ReplayControl;

constexpr Rgb ACTIVE_FILL{230, 242, 255};

// The rectangle is a placeholder; place_buttons() sets the real one in each frame before the
// events are handled.
PastelButton control_button(std::string text, std::string icon) {
  return PastelButton(0, 0, 60, 40, std::move(text), std::move(icon), PANEL_BG, BUTTON_HOVER_BG, TEXT_COLOR,
                      PANEL_BORDER, 8, false);
}

// The order has to follow ReplayControl: handle() turns an array index into a control, and
// place_buttons() and button() find a button by its control's value.
std::array<PastelButton, layout::REPLAY_CONTROLS> make_buttons() {
  return {control_button("", "pause"),        control_button("0,5×", ""),        control_button("1×", ""),
          control_button("2×", ""),           control_button("4×", ""),          control_button("", "rotate-ccw"),
          control_button("", "skip-forward"), control_button("", "pin"),         control_button(tr("Pfad"), "copy"),
          control_button(tr("Teilen"), "share-2"), control_button("", "x")};
}

// The card's two lines: the message split after its first sentence.
std::array<std::string, 2> message_lines(const std::string& message) {
  // "Cannot read. Try again." gives "Cannot read." and "Try again.": the full stop stays on the
  // first line and the space is dropped.
  const std::size_t cut = message.find(". ");
  if (cut == std::string::npos) return {message, ""};
  return {message.substr(0, cut + 1), message.substr(cut + 2)};
}

}  // namespace

ReplayScreen::ReplayScreen(Canvas& screen, std::string path, ScaleSource scale, std::string replay_folder)
    : screen_(screen),
      path_(std::move(path)),
      replay_folder_(replay_folder.empty() ? default_replay_folder() : std::move(replay_folder)),
      renderer_(screen, std::move(scale)),
      buttons_(make_buttons()) {
  ReplayReadResult read = read_replay_file(path_);
  if (read.file) {
    // The labels come from the header, so they are taken before the file is moved into the player.
    own_label_ = own_plate_label(read.file->header.player);
    opponent_label_ = opponent_plate_label(read.file->header.opponent);
    player_ = make_replay_player(std::move(*read.file));
  } else {
    load_message_ = std::move(read.message);
  }
}

std::string ReplayScreen::message() const {
  if (!player_) return translate(load_message_);
  // A replay that has simply ended gives an empty text, so no card covers the final tower.
  return player_->status() == ReplayStatus::Differs ? translate(player_->message()) : std::string{};
}

bool ReplayScreen::frame(std::span<const SDL_Event> events) {
  sound_mgr().update_music();
  place_buttons(screen_layout());
  for (const SDL_Event& event : events) handle(event);
  advance();
  draw();
  return !leaving_;
}

void ReplayScreen::handle(const SDL_Event& event) {
  if (event.type == SDL_QUIT || (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_ESCAPE)) {
    leaving_ = true;
    return;
  }
  if (follow_window_resize(event, renderer_)) return;
  if (event.type == SDL_KEYDOWN && event.key.repeat == 0) {
    switch (event.key.keysym.sym) {
      case SDLK_SPACE: return press(ReplayControl::PlayPause);
      case SDLK_1: return press(ReplayControl::Slower);
      case SDLK_2: return press(ReplayControl::Normal);
      case SDLK_3: return press(ReplayControl::Faster);
      case SDLK_4: return press(ReplayControl::Fastest);
      case SDLK_r: return press(ReplayControl::Restart);
      case SDLK_END: return press(ReplayControl::ToEnd);
      default: break;
    }
  }
  for (std::size_t i = 0; i < buttons_.size(); ++i) {
    if (buttons_[i].handle_event(event)) return press(static_cast<ReplayControl>(i));
  }
}

void ReplayScreen::press(ReplayControl control) {
  switch (control) {
    case ReplayControl::PlayPause: paused_ = !paused_; break;
    case ReplayControl::Slower:
    case ReplayControl::Normal:
    case ReplayControl::Faster:
    case ReplayControl::Fastest:
      // Slower is the first speed, so the distance from it is the index into REPLAY_SPEEDS: Faster
      // lies two further on and gives 2, the 2× entry.
      speed_index_ = static_cast<std::size_t>(control) - static_cast<std::size_t>(ReplayControl::Slower);
      break;
    case ReplayControl::Restart:
      if (player_) player_->restart();
      // The end of a run uses up the settling frames; without the refill, a second run would stop
      // dead after its last recorded frame.
      settle_left_ = REPLAY_SETTLE_FRAMES;
      jumping_ = false;
      paused_ = false;
      break;
    // Sets only the flag; advance() does the work in portions, so the window keeps drawing and
    // taking events meanwhile.
    case ReplayControl::ToEnd: jumping_ = true; break;
    case ReplayControl::Pin: pin(); break;
    case ReplayControl::CopyPath: copy_path(); break;
    case ReplayControl::Share: share(); break;
    case ReplayControl::Close: leaving_ = true; break;
    case ReplayControl::COUNT: break;
  }
}

void ReplayScreen::advance() {
  if (!player_ || player_->status() == ReplayStatus::Differs) return;
  // Tested before the pause, so a jump runs while paused too. It stops at the end of the
  // recording; the settling follows in later frames at the chosen speed, once playback is not
  // paused.
  if (jumping_) {
    for (int i = 0; i < REPLAY_JUMP_STEPS && player_->status() == ReplayStatus::Playing; ++i) step_once(false);
    if (player_->status() != ReplayStatus::Playing) jumping_ = false;
    return;
  }
  if (paused_) return;
  // At 0.5× the credit reaches 1.0 every second frame and one step runs; at 4× four steps run in
  // each frame.
  step_credit_ += speed();
  for (; step_credit_ >= 1.0; step_credit_ -= 1.0) step_once(speed() <= 1.0);
}

// One recorded frame, or one of settling after the end; sounds only at up to
// normal speed (faster, they would pile up).
void ReplayScreen::step_once(bool with_sounds) {
  // Past the end step() is still called, which lets the tower settle, until settle_left_ is used
  // up.
  if (player_->status() == ReplayStatus::Ended) {
    if (settle_left_ <= 0) return;
    --settle_left_;
  }
  const FrameEvents events = player_->step();
  EffectsManager& effects = renderer_.effects;
  for (const DropletEvent& d : events.droplets) effects.spawn_jelly_droplets(d.x, d.y, d.color, d.count);
  for (const ConfettiEvent& c : events.confetti) effects.spawn_confetti(c.x, c.y, c.count);
  for (const FloatingTextEvent& t : events.texts) effects.spawn_text(t.text, t.x, t.y, t.color, t.size);
  if (!with_sounds) return;
  for (std::string_view sound : events.sounds) sound_mgr().play(sound);
}

void ReplayScreen::pin() {
  if (const std::optional<std::string> pinned = pin_replay(replay_folder_, path_)) {
    // The pinned replay may have another path, so later copies, shares and the pin's highlight
    // have to use the returned one.
    path_ = *pinned;
    feedback_ = tr("Diese Wiederholung wird behalten.");
  } else {
    feedback_ = tr("Die Wiederholung konnte nicht behalten werden.");
  }
}

void ReplayScreen::copy_path() {
  feedback_ = copy_to_clipboard(path_) ? tr("Pfad kopiert!") : tr("Der Pfad konnte nicht kopiert werden.");
}

void ReplayScreen::share() {
  namespace fs = std::filesystem;
  const fs::path target = fs::path(DATA_DIR()) / ("wiederholung-" + fs::path(path_).filename().string());
  std::error_code ec;
  // With the error_code overload a failed copy gives a message instead of an exception, and the
  // clipboard is left alone. Sharing again replaces the earlier copy.
  fs::copy_file(fs::path(path_), target, fs::copy_options::overwrite_existing, ec);
  if (ec) {
    feedback_ = tr("Die Datei konnte nicht bereitgelegt werden.");
    return;
  }
  feedback_ = trf("Bereit zum Senden: {path}", {target.string()});
  (void)copy_to_clipboard(target.string());
}

void ReplayScreen::place_buttons(const layout::ReplayLayout& l) {
  for (std::size_t i = 0; i < buttons_.size(); ++i) buttons_[i].rect = to_sdl(l.buttons[i]);
  PastelButton& pin = buttons_[static_cast<std::size_t>(ReplayControl::Pin)];
  pin.bg_color = is_pinned(path_) ? ACTIVE_FILL : PANEL_BG;
  pin.border_color = is_pinned(path_) ? ACCENT_COLOR : PANEL_BORDER;
  PastelButton& play = buttons_[static_cast<std::size_t>(ReplayControl::PlayPause)];
  play.icon_name = paused_ ? "play" : "pause";
  for (std::size_t k = 0; k < layout::REPLAY_SPEEDS.size(); ++k) {
    PastelButton& b = buttons_[static_cast<std::size_t>(ReplayControl::Slower) + k];
    const bool active = k == speed_index_;
    b.bg_color = active ? ACTIVE_FILL : PANEL_BG;
    b.border_color = active ? ACCENT_COLOR : PANEL_BORDER;
  }
}

void ReplayScreen::draw() {
  const double s = renderer_.scale();
  // Computed anew, because a resize among this frame's events may have changed the size and scale
  // since frame() placed the buttons.
  const layout::ReplayLayout l = screen_layout();
  if (player_) {
    draw_game();
    const ReplayHeader& h = player_->header();
    const std::string who =
        h.battle() ? trf("{player} gegen {opponent}", {h.player, h.opponent}) : h.player;
    draw_text_fitted(screen_, renderer_.font_bold, trf("Wiederholung: {player}  |  {recorded}", {who, h.recorded_at}),
                     ACCENT_COLOR, l.title_center, l.bar.w);
  } else {
    screen_.clear(BG_COLOR);
  }
  draw_bar(l);
  const std::string why = message();
  if (why.empty()) return;
  const int radius = std::max(6, layout::scaled(16, s)), shadow = layout::scaled(6, s);
  draw_card(screen_, l.message_card,
            {radius, {shadow, shadow}, {200, 212, 230}, PANEL_BG, std::max(1, layout::scaled(2, s)), DANGER_COLOR});
  const std::array<std::string, 2> lines = message_lines(why);
  for (std::size_t i = 0; i < 2; ++i) {
    draw_text_fitted(screen_, renderer_.font_bold, lines[i], TEXT_COLOR, l.message_centers[i], l.max_text_width);
  }
}

layout::ReplayLayout ReplayScreen::screen_layout() const {
  const double s = renderer_.scale();
  // Without a player battle() is null as well, so a load error uses the solo layout.
  return battle() != nullptr ? layout::battle_replay_layout(screen_.width(), screen_.height(), s)
                             : layout::replay_layout(screen_.width(), screen_.height(), s);
}

// The game as its own screen draws it, without that screen's bars and cards.
void ReplayScreen::draw_game() {
  if (const BattleReplayPlayer* b = battle()) {
    // Held in a local so that the address passed below stays valid during the draw call. While
    // there is no opponent snapshot, null is passed and not the empty one.
    const OpponentSnapshot opponent = b->opponent() ? scene_of(*b->opponent()) : OpponentSnapshot{};
    draw_battle_scene(screen_, renderer_,
                      {player_->engine(), b->rules(), b->opponent(), b->opponent() ? &opponent : nullptr, own_label_,
                       opponent_label_, !paused_});
    return;
  }
  TowerPhysicsEngine& engine = player_->engine();
  // Camera and effects move on before anything is drawn, so all layers of a frame share one state.
  // A pause freezes the effects but not the camera.
  renderer_.update_camera(engine.get_top_y());
  if (!paused_) renderer_.effects.update();
  renderer_.draw_background();
  renderer_.draw_baseplate(&engine);
  renderer_.draw_blocks(engine);
  renderer_.effects.draw_foreground(screen_, renderer_.camera_y, 0.0, 0.0, renderer_.transform());
  draw_hud(renderer_, engine, solo_hud_info(player()->rules()));
}

void ReplayScreen::draw_bar(const layout::ReplayLayout& l) {
  const double s = renderer_.scale();
  _draw_panel(screen_, l.bar, s);
  for (PastelButton& b : buttons_) b.draw(screen_, renderer_.font_small);
  if (!player_) return;
  // At least 1, so an empty recording does not divide by zero, and a double, so that frame 150 of
  // 600 gives 0.25 and not 0.
  const double total = std::max<std::uint32_t>(1, player_->total_frames());
  // The wt:: is needed: inside the class, draw_bar names the member, which hides the free
  // function.
  wt::draw_bar(screen_, l.progress, l.progress.h / 2, player_->frame() / total, ACCENT_COLOR);
  std::string line = layout::replay_time(player_->frame()) + " / " + layout::replay_time(player_->total_frames());
  if (!feedback_.empty()) line += "   " + feedback_;
  draw_text_fitted(screen_, renderer_.font_small, line, TEXT_MUTED, l.time_center, l.bar.w);
}

void run_replay_screen(Canvas& screen, const std::string& path) {
  ReplayScreen replay(screen, path);
  for (bool open = true; open;) {
    open = replay.frame(frames::poll_events());
    frames::present(screen);
  }
}

}  // namespace wt
