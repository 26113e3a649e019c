/*
 * Runs a battle between two players at one machine, with a physics engine for each tower and one
 * match, renderer and effects manager for both. A running frame steps the engines, begins the
 * match frame, turns input events into piece commands, ends the match frame, and then shows its
 * sounds and effects and draws. Keyboard and mouse play the left tower, while gamepads are matched
 * to players through their seats. A pause stops physics, match and effects, but events are still
 * handled and the picture is still drawn. The pause holds as long as a player waits for a pad.
 */
#include "game/couch_battle_screen.h"

#include <algorithm>
#include <array>
#include <string>

#include "audio/sound_manager.h"
#include "core/couch_layout.h"
#include "core/translation.h"
#include "core/utf8.h"
#include "display/display_manager.h"
#include "display/game_controllers.h"
#include "game/play_input.h"
#include "game/result_banner.h"
#include "render/couch_hud.h"
#include "render/frame_runner.h"
#include "render/hud.h"
#include "ui/focus.h"
#include "ui/widgets.h"

namespace wt {
namespace {

// Where each tower sounds: well to its side, yet still a little on the other.
constexpr std::array<double, 2> SIDE_PAN = {-0.6, 0.6};
// Indexed by player, like the other per-side arrays: 0 is the left tower, 1 the right.
constexpr std::array<double, 2> SIDE_OFFSET = {PLAYER_OFFSET, OPPONENT_OFFSET};
constexpr std::array<Rgb, 2> SIDE_COLOR = {ACCENT_COLOR, ACCENT_PINK};

// The player an input event belongs to: the keyboard and mouse are the left
// player's, a gamepad's events its seat's; none for a pad that plays for nobody
// and for events of no device.
std::optional<int> player_of(const SDL_Event& e, const CouchSeats& seats) {
  switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
    case SDL_MOUSEMOTION:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEWHEEL: return 0;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: return seats.owner(e.cbutton.which);
    default: return std::nullopt;
  }
}

// Window events belong to no player, yet they must reach both key trackers and the pause check, so
// handle() lets them past its test for a player.
bool window_event(const SDL_Event& e) { return e.type == SDL_WINDOWEVENT; }

}  // namespace

class CouchBattle::Screen {
 public:
  Screen(Canvas& screen, const CouchSettings& settings, CouchBattleOptions options)
      : screen_(screen),
        settings_(settings),
        match_(settings),
        seats_(options.pads ? *options.pads : connected_game_controllers()),
        controls_(options.controls ? *options.controls : load_key_bindings()),
        keys_{HeldKeyTracker(controls_), HeldKeyTracker(controls_)},
        renderer_(screen, std::move(options.scale)),
        lobby_button_(battle_lobby_button()),
        menu_button_(battle_menu_button()),
        continue_button_(0, 0, 10, 10, tr(layout::PAUSE_CONTINUE.data()), "play", PANEL_BG, BUTTON_HOVER_BG,
                         TEXT_COLOR, PANEL_BORDER, 12),
        leave_button_(0, 0, 10, 10, tr(layout::LEAVE_GO.data()), "log-out", PANEL_BG, BUTTON_HOVER_BG, TEXT_COLOR,
                      PANEL_BORDER, 12) {
    for (std::size_t i = 0; i < 2; ++i) {
      labels_[i] = utf8::to_upper(settings.names[i]);
      const double pan = SIDE_PAN[i];
      // pan is captured by value, because the engine keeps the callback long after this turn of
      // the loop is over.
      engines_[i].on_jelly_impact = [pan](double impulse, bool first_landing) {
        sound_mgr().play_jelly_impact(impulse, first_landing, pan);
      };
    }
    // Colour-blind pieces and calmer motion as the player chose them.
    renderer_.set_look(play_look(display_mgr()));
    // Without player 2's pad the battle waits for it from the first frame.
    if (seats_.waiting()) pause_.paused = true;
    // The result buttons get their places up front, so that a hit test does not depend on the
    // banner having been drawn.
    const layout::BannerLayout l = layout::battle_banner_layout(screen.width(), screen.height(), renderer_.scale());
    lobby_button_.rect = to_sdl(l.left_button);
    menu_button_.rect = to_sdl(l.right_button);
  }

  std::optional<BattleExit> frame() {
    sound_mgr().update_music();
    // Paused: both worlds, timers and lost pieces stand still.
    const bool stepped = !pause_.paused;
    if (stepped) {
      for (TowerPhysicsEngine& e : engines_) e.step(FRAME_DT);
      // The held keys are those known after the last frame's events. This frame's presses arrive
      // as commands from handle(), between begin_frame and end_frame.
      match_.begin_frame(towers(), {keys_[0].held(), keys_[1].held()});
    }
    for (const SDL_Event& e : frames::poll_events()) {
      // Leaving ends the frame on the spot: the remaining events are not handled and nothing more
      // is drawn.
      if (auto exit = handle(e)) return exit;
    }
    // Asks the value taken before the events, not pause_.paused, which an event may have changed
    // since. A pause pressed in this frame still gets the end_frame that belongs to its
    // begin_frame, and a frame that began paused and was resumed gets neither.
    if (stepped) {
      const std::array<FrameEvents, 2> events = match_.end_frame(towers());
      for (std::size_t i = 0; i < 2; ++i) show(events[i], SIDE_PAN[i]);
    }
    draw();
    // Under the pause card the result card does not count as shown. Both can be due at once if the
    // match is decided after a pause in the same frame.
    card_keys_.frame_drawn(match_.done() && !pause_.paused);
    frames::present(screen_);
    return std::nullopt;
  }

  // side must be 0 or 1; it is used as an index without a check.
  TowerPhysicsEngine& engine(int side) { return engines_[static_cast<std::size_t>(side)]; }
  EffectsManager& effects() { return renderer_.effects; }
  const CouchMatch& match() const { return match_; }
  bool paused() const { return pause_.paused; }

 private:
  CouchMatch::Towers towers() { return {&towers_[0], &towers_[1]}; }

  // The order of the tests matters: quitting and pad changes count in any state, the pause then
  // takes what is left, and only after that come the result card and the pieces.
  std::optional<BattleExit> handle(const SDL_Event& e) {
    // Asked ahead of the early returns, so card_keys_ is shown each event whatever the state; the
    // answer counts only once the match is done.
    const bool confirm = card_keys_.confirms(e, /*with_return=*/true);
    if (e.type == SDL_QUIT) return BattleExit::Menu;
    (void)follow_window_resize(e, renderer_);
    // Handled before the pause test, so that a pad plugged in while the battle waits can still
    // take its seat.
    if (e.type == SDL_CONTROLLERDEVICEADDED || e.type == SDL_CONTROLLERDEVICEREMOVED) {
      follow_pads(e);
      return std::nullopt;
    }
    const std::optional<int> player = player_of(e, seats_);
    // The trackers are fed even while paused, so a key let go under the pause card is not still
    // held when play goes on. An event without a player equals neither index.
    for (int i = 0; i < 2; ++i) {
      if (player == i || window_event(e)) keys_[static_cast<std::size_t>(i)].on_event(e);
    }
    if (pause_.paused) return handle_paused(e);
    if (!player && !window_event(e)) return std::nullopt;  // a pad that plays for nobody
    if (leave_request(e) && match_.done()) return BattleExit::Menu;
    // While the battle runs, a leave request only toggles the pause; leaving takes a second step,
    // on the pause card.
    const std::optional<PauseRequest> request = leave_request(e) ? PauseRequest::Toggle : pause_request(e, controls_);
    if (request && pause_.request(*request, !match_.done())) {
      pause_focus_.show(pause_items(), &continue_button_);
      return std::nullopt;
    }
    // Either player may work the result card; a pad without a seat was turned away above.
    if (match_.done()) {
      if (lobby_button_.handle_event(e) || confirm) return BattleExit::Lobby;
      if (menu_button_.handle_event(e) || pad_pressed(e, SDL_CONTROLLER_BUTTON_B)) return BattleExit::Menu;
      return std::nullopt;
    }
    if (!player) return std::nullopt;
    const std::size_t i = static_cast<std::size_t>(*player);
    // The aim is measured from the tower of the player who sent the event, so the mouse always
    // aims at the left one.
    const AimFrame aim{screen_.width(), renderer_.scale(), SIDE_OFFSET[i]};
    if (const auto command = piece_command(e, aim, controls_)) {
      apply_piece_command(match_.side(*player), towers_[i], *command);
    }
    return std::nullopt;
  }

  // A pad plugged in or pulled out pauses the battle (once it is decided there
  // is nothing left to stop); with a player waiting for a pad it cannot go on.
  void follow_pads(const SDL_Event& e) {
    SeatChange change = SeatChange::None;
    // SDL's `which` is a device index when a pad is added but an instance id when it is removed,
    // so only the first has to be turned into an id.
    if (e.type == SDL_CONTROLLERDEVICEADDED) {
      if (const auto id = added_game_controller(e.cdevice)) change = seats_.plugged(*id);
    } else {
      change = seats_.unplugged(e.cdevice.which);
    }
    if (change == SeatChange::None) return;
    // Kept for the pause card, whose line tells what happened to the pads.
    last_change_ = change;
    if (change == SeatChange::Lost) {
      for (HeldKeyTracker& k : keys_) k = HeldKeyTracker(controls_);  // a pad pulled out mid-press lets go
    }
    // If the battle is already paused, only the card's line changes and the focus stays on its
    // button.
    if (!pause_.paused && pause_.request(PauseRequest::FocusLost, !match_.done())) {
      pause_focus_.show(pause_items(), &continue_button_);
    }
  }

  // The buttons are placed anew on each call, so input and drawing both follow a resized window or
  // a changed scale.
  std::vector<FocusItem> pause_items() {
    place_choice_buttons(screen_.width(), screen_.height(), renderer_.scale(), continue_button_, leave_button_);
    return {focus_item(continue_button_), focus_item(leave_button_)};
  }

  // Paused: Escape, P, Start (and B or Back, which the focus hands on as
  // Escape) or "Weiter" go on, unless a player still waits for a pad;
  // "Verlassen" leaves for the main menu.
  std::optional<BattleExit> handle_paused(const SDL_Event& raw) {
    for (const SDL_Event& e : pause_focus_.route(raw, pause_items())) {
      // Tested first and without asking about seats: a player can leave even while the battle
      // waits for a pad.
      if (leave_button_.handle_event(e)) return BattleExit::Menu;
      const bool go_on = continue_button_.handle_event(e) || leave_request(e) ||
                         pause_request(e, controls_) == PauseRequest::Toggle;
      // While a player waits for a pad, a wish to go on is dropped and the pause stays.
      if (go_on && !seats_.waiting()) {
        pause_.paused = false;
        // Forgotten on resuming, or the next pause would still speak of an old pad change.
        last_change_ = SeatChange::None;
        return std::nullopt;
      }
    }
    return std::nullopt;
  }

  // Only the sounds are moved to the tower's side. Effects from both towers go into one shared
  // manager at the positions the events carry, with no offset added here.
  void show(const FrameEvents& events, double pan) {
    for (std::string_view sound : events.sounds) sound_mgr().play(sound, pan);
    EffectsManager& fx = renderer_.effects;
    for (const FloatingTextEvent& t : events.texts) fx.spawn_text(t.text, t.x, t.y, t.color, t.size);
    for (const ConfettiEvent& c : events.confetti) fx.spawn_confetti(c.x, c.y, c.count);
    for (const DropletEvent& d : events.droplets) fx.spawn_jelly_droplets(d.x, d.y, d.color, d.count);
  }

  // Built afresh for each drawing; it points into engines_, so it must not outlive the screen.
  CouchHudState hud() const {
    CouchHudState h;
    for (std::size_t i = 0; i < 2; ++i) {
      const BattleRules& r = match_.side(static_cast<int>(i));
      h.sides[i] = {&engines_[i],     settings_.names[i], r.next_piece,     r.control.piece_timer,
                    r.control.drop_time, r.multi_lives,   r.race_hold_timer};
    }
    h.mode = settings_.mode;
    h.target_height = match_.side(0).settings.target_height;
    return h;
  }

  void draw() {
    // Smaller y is higher up: with tops of 420 and 260 the shared camera follows 260, while each
    // ghost below uses its own side's top.
    const std::array<double, 2> tops = {engines_[0].get_top_y(), engines_[1].get_top_y()};
    renderer_.update_camera(std::min(tops[0], tops[1]));  // the taller tower leads
    if (!pause_.paused) renderer_.effects.update();
    renderer_.draw_background();
    // Both plates are drawn before any blocks, so no plate covers a piece.
    for (std::size_t i = 0; i < 2; ++i) renderer_.draw_baseplate(&engines_[i], SIDE_OFFSET[i], labels_[i], SIDE_COLOR[i]);
    for (std::size_t i = 0; i < 2; ++i) renderer_.draw_blocks(engines_[i], SIDE_OFFSET[i]);
    if (settings_.mode == BattleMode::Race) {
      const int readable = layout::battle_labels_top(renderer_.scale());
      const double target = match_.side(0).settings.target_height;
      for (std::size_t i = 0; i < 2; ++i) renderer_.draw_target_line(engines_[i], target, SIDE_OFFSET[i], readable);
    }
    for (std::size_t i = 0; i < 2; ++i) {
      const BattleRules& r = match_.side(static_cast<int>(i));
      // Each side's own rules decide about its ghost, not the state of the whole match.
      if (r.done) continue;
      renderer_.draw_ghost_piece(r.current_piece, r.control.target_x_offset, r.control.target_rot_idx, tops[i],
                                 SIDE_OFFSET[i]);
    }
    renderer_.effects.draw_foreground(screen_, renderer_.camera_y, 0.0, 0.0, renderer_.transform());
    draw_couch_hud(renderer_, hud());
    draw_help_bar(renderer_, tr(layout::COUCH_HELP_TEXT.data()));
    if (const std::optional<int> winner = match_.winner()) {
      const std::array<double, 2> heights = {match_.side(0).max_height, match_.side(1).max_height};
      _draw_couch_result_banner(screen_, layout::couch_banner_content(settings_.names, *winner, settings_.mode, heights),
                                {renderer_.font_title, renderer_.font_bold}, lobby_button_, menu_button_,
                                renderer_.scale());
    }
    if (pause_.paused) {
      // "Weiter" reads as out of reach while a player waits for a pad.
      continue_button_.text_color = seats_.waiting() ? TEXT_MUTED : TEXT_COLOR;
      draw_choice_card(screen_, ChoiceLook::Pause, tr(layout::PAUSE_TITLE.data()),
                       layout::couch_pause_line(seats_.waiting(), last_change_),
                       {renderer_.font_title, renderer_.font_small, renderer_.font_bold}, continue_button_,
                       leave_button_, renderer_.scale());
      pause_focus_.draw(screen_, pause_items(), renderer_.scale());
    }
  }

  Canvas& screen_;
  // A copy, so the caller's settings need not outlive the battle.
  const CouchSettings settings_;
  std::array<TowerPhysicsEngine, 2> engines_;
  // Built on engines_, so it has to stay declared after it.
  std::array<EngineTower, 2> towers_{EngineTower(engines_[0]), EngineTower(engines_[1])};
  CouchMatch match_;
  CouchSeats seats_;
  // Must stay declared before keys_, whose trackers are constructed from it.
  KeyBindings controls_;  // the machine's keys and buttons, for both players
  std::array<HeldKeyTracker, 2> keys_;
  TowerRenderer renderer_;
  PastelButton lobby_button_;
  PastelButton menu_button_;
  PastelButton continue_button_;
  PastelButton leave_button_;
  FocusRing pause_focus_;
  PauseRule pause_;
  SeatChange last_change_ = SeatChange::None;
  ResultCardKeys card_keys_;
  std::array<std::string, 2> labels_;
};

CouchBattle::CouchBattle(Canvas& screen, const CouchSettings& settings, CouchBattleOptions options)
    : screen_(std::make_unique<Screen>(screen, settings, std::move(options))) {}

// Defined here, where Screen is complete, as the unique_ptr needs the full type to delete it.
CouchBattle::~CouchBattle() = default;

std::optional<BattleExit> CouchBattle::frame() { return screen_->frame(); }

TowerPhysicsEngine& CouchBattle::engine(int side) { return screen_->engine(side); }

EffectsManager& CouchBattle::effects() { return screen_->effects(); }

const CouchMatch& CouchBattle::match() const { return screen_->match(); }

bool CouchBattle::paused() const { return screen_->paused(); }

// Plays with the default options: the pads connected at the start, the stored key bindings.
// Returns only once a player leaves.
BattleExit run_couch_battle(Canvas& screen, const CouchSettings& settings) {
  CouchBattle battle(screen, settings);
  for (;;) {
    if (std::optional<BattleExit> exit = battle.frame()) return *exit;
  }
}

}  // namespace wt
