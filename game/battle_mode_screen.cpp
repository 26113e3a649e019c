#include "game/battle_mode_screen.h"

#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "audio/sound_manager.h"
#include "core/banner_layout.h"
#include "core/translation.h"
#include "core/battle_replay.h"
#include "core/log.h"
#include "core/replay_store.h"
#include "core/utf8.h"
#include "data/database.h"
#include "display/display_manager.h"
#include "game/battle_scene.h"
#include "game/battle_wire.h"
#include "game/play_input.h"
#include "game/replay_input.h"
#include "game/replay_screen.h"
#include "game/result_banner.h"
#include "net/client.h"
#include "net/messages.h"
#include "render/battle_hud.h"
#include "render/frame_runner.h"
#include "render/hud.h"
#include "render/renderer.h"
#include "ui/focus.h"
#include "ui/widgets.h"

namespace wt {
namespace {

constexpr Rgb LEAVE_BUTTON_FACE{255, 240, 240};
constexpr Rgb LEAVE_BUTTON_BORDER{245, 140, 140};
constexpr Rgb LEAVE_BUTTON_HOVER{255, 228, 228};
constexpr Rgb LEAVE_BUTTON_TEXT{195, 45, 45};
constexpr int KEEP_REPLAY_AFTER_FRAMES = 2 * FPS;  // the end's aftermath belongs to the replay

}  // namespace

class MultiplayerBattle::Screen {
 public:
  Screen(Canvas& screen, NetworkClient& client, const BattleSettings& settings, BattleScreenOptions options)
      : screen_(screen),
        client_(client),
        services_(given_or_database(options.services, options.database, own_services_)),
        rules_(settings),
        renderer_(screen, std::move(options.scale)),
        lobby_button_(battle_lobby_button()),
        menu_button_(battle_menu_button()),
        stay_button_(0, 0, 10, 10, tr(layout::LEAVE_STAY.data()), "swords", PANEL_BG, BUTTON_HOVER_BG, TEXT_COLOR,
                     PANEL_BORDER, 12),
        go_button_(0, 0, 10, 10, tr(layout::LEAVE_GO.data()), "log-out", LEAVE_BUTTON_FACE, LEAVE_BUTTON_HOVER,
                   LEAVE_BUTTON_TEXT, LEAVE_BUTTON_BORDER, 12),
        own_label_(own_plate_label(settings.player_name)),
        opponent_label_(opponent_plate_label(settings.opponent_name)),
        controls_(options.controls ? *options.controls : load_key_bindings()),
        help_text_(help_bar_text(controls_)),
        keys_(controls_),
        replay_folder_(options.replay_folder.value_or(default_replay_folder())),
        replay_button_(0, 0, 240, 40, "Wiederholung ansehen", "play", PANEL_BG, BUTTON_HOVER_BG, TEXT_COLOR,
                       PANEL_BORDER, 12) {
    recorder_.start(rules_.settings, replay_time_text(std::time(nullptr)));
    renderer_.set_look(options.look ? *options.look : play_look(display_mgr()));
    // Nothing queued before the battle counts.
    client_.reset_game_state();
    (void)client_.get_messages();
    // The server keeps both ready flags on after a start, so an opponent who is
    // back in the waiting room first could start the next battle while this one
    // is still on the screen; that battle would end at once on this side's old
    // flags. Unready from the first frame, the next start waits for this player.
    client_.send(make_ready(false));
    // Where the banner will put the buttons, so no click can land on a stale place.
    const layout::BannerLayout l = layout::battle_banner_layout(screen.width(), screen.height(), renderer_.scale());
    lobby_button_.rect = {l.left_button.x, l.left_button.y, l.left_button.w, l.left_button.h};
    menu_button_.rect = {l.right_button.x, l.right_button.y, l.right_button.w, l.right_button.h};
  }
  ~Screen() { keep_replay(); }

  std::optional<BattleExit> frame() {
    sound_mgr().update_music();
    engine_.step(FRAME_DT);
    read_opponent();
    const std::vector<BattleMessage> messages = take_messages();
    recorder_.begin_frame(keys_.held(), opponent_, messages);
    rules_.begin_frame(tower_, keys_.held(), opponent_, messages);
    for (const SDL_Event& e : frames::poll_events()) {
      if (auto exit = handle(e)) {
        leave(*exit);
        return exit;
      }
    }
    finish_frame(rules_.end_frame(tower_));
    recorder_.end_frame(engine_, rules_);
    if (rules_.done && ++frames_decided_ >= KEEP_REPLAY_AFTER_FRAMES) keep_replay();
    draw();
    card_keys_.frame_drawn(rules_.done);
    frames::present(screen_);
    return std::nullopt;
  }

  TowerPhysicsEngine& engine() { return engine_; }
  EffectsManager& effects() { return renderer_.effects; }
  const BattleRules& rules() const { return rules_; }
  const std::string& last_replay_path() const { return last_replay_path_; }

 private:
  // The battle's replay, once.
  void keep_replay() {
    const std::optional<ReplayFile> file = recorder_.finish(rules_);
    if (!file) return;
    if (const auto path = save_replay(replay_folder_, *file, false, std::time(nullptr))) {
      last_replay_path_ = *path;
    } else {
      log_line("Wiederholung konnte nicht gespeichert werden: " + replay_folder_);
    }
  }

  // This frame's battle messages; when the connection has ended by itself, all
  // it brought before its end and then the loss, once, with the socket closed.
  std::vector<BattleMessage> take_messages() {
    const bool lost = !connection_lost_ && client_.connection_lost();  // before taking: nothing can follow it
    std::vector<BattleMessage> messages = battle_messages(client_.get_messages());
    if (lost) {
      connection_lost_ = true;
      messages.emplace_back(ConnectionLost{});
      client_.disconnect();
    }
    return messages;
  }

  void read_opponent() {
    std::optional<TowerSnapshot> snapshot = client_.opponent_snapshot();
    if (!snapshot) {
      opponent_.reset();
      scene_opponent_.reset();
      return;
    }
    opponent_ = to_state_update(*snapshot);
    scene_opponent_ = to_scene_snapshot(*snapshot);
  }

  // Closing the window leaves at once; Escape (or Back) leaves an ended battle
  // at once, and asks first while it runs, for leaving hands the opponent the win.
  std::optional<BattleExit> handle(const SDL_Event& e) {
    const bool confirm = card_keys_.confirms(e, /*with_return=*/true);
    if (e.type == SDL_QUIT) return BattleExit::Menu;
    (void)follow_window_resize(e, renderer_);
    keys_.on_event(e);
    if (asking()) return handle_question(e);
    if (leave_request(e)) {
      if (rules_.done) return BattleExit::Menu;
      asking_ = true;
      leave_focus_.show(question_items(), &stay_button_);
      return std::nullopt;
    }
    if (rules_.done) {
      // On a gamepad A stands for "Zurück zur Lobby" (like Space) and B for "Hauptmenü";
      // the keys only as a fresh press on a card that has been up a moment.
      if (lobby_button_.handle_event(e) || confirm) return BattleExit::Lobby;
      if (menu_button_.handle_event(e) || pad_pressed(e, SDL_CONTROLLER_BUTTON_B)) return BattleExit::Menu;
      if (!last_replay_path_.empty() && replay_button_.handle_event(e)) run_replay_screen(screen_, last_replay_path_);
      return std::nullopt;
    }
    const AimFrame aim{screen_.width(), renderer_.scale(), PLAYER_OFFSET};
    if (const auto command = piece_command(e, aim, controls_)) {
      record_piece_command(recorder_, *command, e, aim);
      apply_piece_command(rules_, tower_, *command);
    }
    return std::nullopt;
  }

  // The question before leaving, while the battle is still running (once it is
  // decided, leaving takes nothing away and the result card has its own buttons).
  bool asking() const { return asking_ && !rules_.done; }

  // Its two buttons, placed where the card draws them, in screen order.
  std::vector<FocusItem> question_items() {
    place_choice_buttons(screen_.width(), screen_.height(), renderer_.scale(), stay_button_, go_button_);
    return {focus_item(stay_button_), focus_item(go_button_)};
  }

  // The battle plays on under the question; the piece takes no input meanwhile.
  // Escape (B, Back) or "Weiterspielen" go back to it, "Verlassen" leaves.
  std::optional<BattleExit> handle_question(const SDL_Event& raw) {
    for (const SDL_Event& e : leave_focus_.route(raw, question_items())) {
      if (leave_request(e)) {
        asking_ = false;
        return std::nullopt;
      }
      if (go_button_.handle_event(e)) return BattleExit::Menu;
      if (stay_button_.handle_event(e)) {
        asking_ = false;
        return std::nullopt;
      }
    }
    return std::nullopt;
  }

  // Leaving in the middle of a frame: what the rules decided this frame still
  // goes out (end message, record) before the screen closes.
  void leave(BattleExit exit) {
    recorder_.leave();
    finish_frame(rules_.leave());
    recorder_.end_frame(engine_, rules_);
    keep_replay();
    if (exit == BattleExit::Lobby) {
      client_.send(make_return_to_lobby());
    } else {
      client_.disconnect();
    }
  }

  void finish_frame(const BattleFrame& f) {
    if (f.round_over) client_.send(round_over_message(*f.round_over));
    if (f.state_update) client_.send_line(encode_state_update(to_tower_snapshot(*f.state_update)));
    if (f.record) {
      services_.record_battle(*f.record);
    }
    show(f.events);
  }

  void show(const FrameEvents& events) {
    for (std::string_view sound : events.sounds) sound_mgr().play(sound);
    EffectsManager& fx = renderer_.effects;
    for (const FloatingTextEvent& t : events.texts) fx.spawn_text(t.text, t.x, t.y, t.color, t.size);
    for (const ConfettiEvent& c : events.confetti) fx.spawn_confetti(c.x, c.y, c.count);
    for (const DropletEvent& d : events.droplets) {
      fx.spawn_jelly_droplets(d.x, d.y, renderer_.shown_color(d.color), d.count);
    }
  }

  void draw() {
    const BattleSettings& s = rules_.settings;
    draw_battle_scene(screen_, renderer_,
                      {engine_, rules_, opponent_, scene_opponent_ ? &*scene_opponent_ : nullptr, own_label_,
                       opponent_label_});
    draw_help_bar(renderer_, help_text_);
    if (rules_.done) {
      _draw_multiplayer_result_banner(screen_, rules_.won, s.opponent_name, rules_.max_height, s.mode,
                                      {renderer_.font_title, renderer_.font_bold}, lobby_button_, menu_button_,
                                      renderer_.scale());
      draw_replay_button();
    }
    if (asking()) {
      draw_choice_card(screen_, ChoiceLook::Dialog, tr(layout::LEAVE_TITLE.data()), tr(layout::LEAVE_LINE.data()),
                       {renderer_.font_title, renderer_.font_small, renderer_.font_bold}, stay_button_, go_button_,
                       renderer_.scale());
      leave_focus_.draw(screen_, question_items(), renderer_.scale());
    }
  }

  // "Wiederholung ansehen" under the result card, once the replay is kept.
  void draw_replay_button() {
    if (last_replay_path_.empty()) return;
    const layout::BannerLayout l = layout::battle_banner_layout(screen_.width(), screen_.height(), renderer_.scale());
    replay_button_.rect = to_sdl(layout::replay_button_below(l));
    replay_button_.radius = layout::scaled(12, l.card_scale);
    replay_button_.draw(screen_, renderer_.font_bold);
  }

  Canvas& screen_;
  NetworkClient& client_;
  std::unique_ptr<PlayerServices> own_services_;  // on `database` when no services were given
  PlayerServices& services_;
  TowerPhysicsEngine engine_;
  EngineTower tower_{engine_};
  BattleRules rules_;
  TowerRenderer renderer_;
  PastelButton lobby_button_;
  PastelButton menu_button_;
  PastelButton stay_button_;
  PastelButton go_button_;
  FocusRing leave_focus_;
  bool asking_ = false;
  ResultCardKeys card_keys_;
  std::string own_label_;
  std::string opponent_label_;
  KeyBindings controls_;
  std::string help_text_;  // the help bar for controls_
  HeldKeyTracker keys_;
  bool connection_lost_ = false;
  std::optional<StateUpdate> opponent_;
  std::optional<OpponentSnapshot> scene_opponent_;
  BattleReplayRecorder recorder_;
  std::string replay_folder_;
  std::string last_replay_path_;
  int frames_decided_ = 0;
  PastelButton replay_button_;
};

MultiplayerBattle::MultiplayerBattle(Canvas& screen, NetworkClient& client, const BattleSettings& settings,
                                     BattleScreenOptions options)
    : screen_(std::make_unique<Screen>(screen, client, settings, std::move(options))) {}

MultiplayerBattle::~MultiplayerBattle() = default;

std::optional<BattleExit> MultiplayerBattle::frame() { return screen_->frame(); }

TowerPhysicsEngine& MultiplayerBattle::engine() { return screen_->engine(); }

EffectsManager& MultiplayerBattle::effects() { return screen_->effects(); }

const BattleRules& MultiplayerBattle::rules() const { return screen_->rules(); }

const std::string& MultiplayerBattle::last_replay_path() const { return screen_->last_replay_path(); }

BattleExit run_multiplayer_battle(Canvas& screen, NetworkClient& client, const BattleSettings& settings,
                                  PlayerServices& services) {
  BattleScreenOptions options;
  options.services = &services;
  MultiplayerBattle battle(screen, client, settings, std::move(options));
  for (;;) {
    if (std::optional<BattleExit> exit = battle.frame()) return *exit;
  }
}

}  // namespace wt
