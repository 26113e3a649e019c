/*
 * Shows the multiplayer menu and loops over layout, events and drawing until a tab's start button
 * yields a match or the player backs out. Events pass through the focus ring, then the tab buttons
 * and the back button, and then go to the handler of the selected tab. The host, computer and
 * couch tabs share one target field and one drop time, while each has its own mode. Network steps
 * block the loop, so they draw one frame with a status text first and leave any error in that same
 * status line. Servers and the computer opponent are held by the menu host, which is also where
 * the choices that outlive this menu are kept.
 */
#include "ui/lobby.h"

#include <SDL.h>

#include <chrono>
#include <exception>
#include <random>

#include "audio/sound_manager.h"
#include "core/couch_match.h"
#include "core/translation.h"
#include "core/utf8.h"
#include "display/display_manager.h"
#include "display/game_controllers.h"
#include "net/client.h"
#include "net/computer_opponent.h"
#include "net/game_server_join.h"
#include "net/game_server_protocol.h"
#include "net/lobby.h"
#include "net/clipboard/clipboard.h"
#include "net/room_codes.h"
#include "net/server.h"
#include "render/frame_runner.h"
#include "ui/focus.h"
#include "ui/lobby_layout.h"
#include "ui/lobby_rules.h"
#include "ui/quick_match.h"
#include "ui/waiting_room.h"
#include "ui/widgets.h"

namespace wt {
namespace {

constexpr Uint32 SERVER_SETTLE_MS = 60;  // after stopping a server, before the next one binds

// An empty host name means there is no game server. The same test decides whether the quick match
// tab is clickable, focusable and drawn, and whether hosting and joining try the game server
// first.
bool game_server_configured() { return !env_settings().game_server_host.empty(); }

constexpr Rgb ACTIVE_TAB_FILL{235, 245, 255};
constexpr Rgb JOIN_FILL{235, 255, 245};

// The selected value picks the event handler, the focus list and the drawn controls, so a new tab
// needs a branch in handle(), focusable() and draw().
enum class Tab { Host, Join, Computer, Quick, Couch };

// Cycles with each press: Easy, Medium, Hard, then Easy again.
ComputerStrength next_strength(ComputerStrength s) {
  return s == ComputerStrength::Easy ? ComputerStrength::Medium
         : s == ComputerStrength::Medium ? ComputerStrength::Hard
                                         : ComputerStrength::Easy;
}

// Only the pointer from data() reaches tr(), so strength_name has to return null-terminated text.
std::string strength_caption(ComputerStrength s) { return trf("Stärke: {strength}", {tr(strength_name(s).data())}); }

// An empty text means there is nothing to report: draw() then leaves the status line out, or shows
// the gamepad hint there on the couch tab. Assigning {} restores both the empty text and the muted
// colour.
struct Status {
  std::string text;
  Rgb color = TEXT_MUTED;
};

class LobbyMenu {
 public:
  // Opens on the computer tab, with its strength and mode, when the player left
  // the lobby from there before.
  explicit LobbyMenu(MenuHost& menu)
      : menu_(menu), computer_(menu.computer_choices()), couch_(menu.couch_choices()) {
    // The widgets are already built by their member initialisers when this body runs. It fills in
    // what depends on the player or on remembered choices, such as the mode captions, which start
    // out empty.
    server_name_.value = default_server_name(menu.player_name());
    mode_.text = tr("Modus: Race");
    computer_mode_.text = mode_caption(computer_.mode);
    quick_mode_.text = mode_caption(quick_mode_value_);
    strength_.text = strength_caption(computer_.strength);
    // If both open flags were set, the couch tab would win, because its check comes second.
    // select() never leaves both set.
    if (computer_.open) tab_ = Tab::Computer;
    couch_mode_.text = mode_caption(couch_.mode);
    second_player_.value = couch_.second_player;
    if (couch_.open) {
      // Back from a battle of two: the rematch is one press away.
      tab_ = Tab::Couch;
      drop_seconds_ = couch_.drop_seconds;
      drop_.text = drop_time_caption(drop_seconds_);
      target_.value = std::to_string(couch_.target_height);
    }
  }

  // Returns the match to start, or nothing when the player leaves. A handler that only changed the
  // menu returns an empty outer optional, and the loop goes on.
  std::optional<MatchStart> run() {
    for (;;) {
      // Runs before the events of each frame, so that clicks are tested against rectangles that
      // fit the current window and scale.
      layout();
      sound_mgr().update_music();
      for (const SDL_Event& raw : frames::poll_events()) {
        // One raw event can become several routed ones, or none. The focus list is built anew for
        // each raw event because the previous one may have switched tabs.
        for (const SDL_Event& e : focus_.route(raw, focusable())) {
          if (e.type == SDL_QUIT || (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_ESCAPE)) return back();
          if (auto done = handle(e)) return *done;
        }
      }
      draw(false);
      frames::present(menu_.screen());
    }
  }

 private:
  // The outer optional says whether the menu ends; the inner one is its result.
  using Outcome = std::optional<std::optional<MatchStart>>;

  // Shared by Escape, closing the window and the back button, so each of these ways out shuts down
  // a server this menu host still holds.
  std::optional<MatchStart> back() {
    menu_.cleanup_server();
    return std::nullopt;
  }

  void layout() {
    menu_._check_scale();
    Canvas& screen = menu_.screen();
    // Several widgets get the same rectangle, for example the start buttons of the host, computer,
    // quick and couch tabs all use l_.create. That works because only the selected tab's widgets
    // are drawn and given events.
    l_ = lobby_layout(screen.width(), screen.height(), menu_.ui_scale());
    host_tab_.rect = l_.host_tab;
    join_tab_.rect = l_.join_tab;
    computer_tab_.rect = l_.computer_tab;
    quick_tab_.rect = l_.quick_tab;
    couch_tab_.rect = l_.couch_tab;
    second_player_.rect = l_.second_player;
    couch_mode_.rect = l_.mode;
    play_couch_.rect = l_.create;
    quick_mode_.rect = l_.mode;
    search_.rect = l_.create;
    strength_.rect = l_.strength;
    play_computer_.rect = l_.create;
    server_name_.rect = l_.server_name;
    mode_.rect = l_.mode;
    computer_mode_.rect = l_.mode;
    drop_.rect = l_.drop_time;
    target_.rect = l_.target;
    minus_.rect = l_.minus;
    plus_.rect = l_.plus;
    maximum_.rect = l_.maximum;
    create_.rect = l_.create;
    room_code_.rect = l_.room_code;
    paste_.rect = l_.paste;
    join_.rect = l_.join;
    back_.rect = l_.back;
  }

  Outcome handle(const SDL_Event& e) {
    // The layout is redone at once instead of waiting for the next frame, since later events of
    // the same batch may be clicks that must hit the resized positions.
    if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
      display_mgr().handle_resize(e.window.data1, e.window.data2);
      layout();
      return std::nullopt;
    }
    if (host_tab_.handle_event(e)) {
      select(Tab::Host);
    } else if (join_tab_.handle_event(e)) {
      select(Tab::Join);
    } else if (computer_tab_.handle_event(e)) {
      // The configuration check comes first, so the hidden tab never sees a click and Tab::Quick
      // cannot be selected without a game server.
      select(Tab::Computer);
    } else if (game_server_configured() && quick_tab_.handle_event(e)) {
      select(Tab::Quick);
    } else if (couch_tab_.handle_event(e)) {
      select(Tab::Couch);
    }
    // back() returns an empty inner optional, which is wrapped here in a filled outer one: the
    // menu ends, without a match. A plain nullopt from this method means the opposite, that the
    // menu stays open.
    if (back_.handle_event(e)) return back();
    switch (tab_) {
      case Tab::Host: return handle_host(e);
      case Tab::Join: return handle_join(e);
      case Tab::Computer: return handle_computer(e);
      case Tab::Quick: return handle_quick(e);
      case Tab::Couch: return handle_couch(e);
    }
    // Each enumerator returns inside the switch. This line covers the path past it that the
    // language still allows.
    return std::nullopt;
  }

  // The controls of the tab on show, in screen order.
  std::vector<FocusItem> focusable() {
    std::vector<FocusItem> items;
    // The condition has to match the one in draw() and handle(), otherwise the keyboard or gamepad
    // could focus a tab that is not shown.
    if (game_server_configured()) items.push_back(focus_item(quick_tab_));
    for (PastelButton* b : {&host_tab_, &join_tab_, &computer_tab_}) items.push_back(focus_item(*b));
    if (tab_ == Tab::Quick) {
      items.push_back(focus_item(quick_mode_));
      items.push_back(focus_item(search_));
    } else if (tab_ == Tab::Join) {
      items.push_back(focus_item(room_code_));
      items.push_back(focus_item(paste_));
      items.push_back(focus_item(join_));
    } else {
      // The three settings tabs share this sequence. Only the first field, the mode button and the
      // start button are looked up by tab.
      items.push_back(first_field());
      items.push_back(focus_item(mode_button()));
      items.push_back(focus_item(drop_));
      items.push_back(focus_item(target_));
      for (PastelButton* b : {&minus_, &plus_, &maximum_}) items.push_back(focus_item(*b));
      items.push_back(focus_item(start_button()));
    }
    items.push_back(focus_item(back_));
    // Comes after the back button because it sits to the right of it in the card's bottom row.
    items.push_back(focus_item(couch_tab_));
    return items;
  }

  // The settings tabs (host, computer, two players) differ in their first row,
  // their mode and their start button.
  FocusItem first_field() {
    if (tab_ == Tab::Host) return focus_item(server_name_);
    if (tab_ == Tab::Couch) return focus_item(second_player_);
    return focus_item(strength_);
  }
  // Meant for the three settings tabs only. On the join or quick tab, this and the two similar
  // helpers would fall through to the computer tab's widgets.
  PastelButton& mode_button() { return tab_ == Tab::Host ? mode_ : tab_ == Tab::Couch ? couch_mode_ : computer_mode_; }
  PastelButton& start_button() {
    return tab_ == Tab::Host ? create_ : tab_ == Tab::Couch ? play_couch_ : play_computer_;
  }

  // The open flags live in the menu host, so the next LobbyMenu reads them to reopen on the same
  // tab. Choosing host, join or quick clears both, and the next menu then starts on the host tab.
  // The status is cleared so that one tab's error does not show on another.
  void select(Tab tab) {
    tab_ = tab;
    computer_.open = tab == Tab::Computer;
    couch_.open = tab == Tab::Couch;
    status_ = {};
  }

  // An empty result from host() keeps the menu open on this tab, either after a failure or after a
  // waiting room that led to no match.
  Outcome handle_host(const SDL_Event& e) {
    server_name_.handle_event(e);
    handle_settings(e, mode_, mode_value_);
    if (create_.handle_event(e)) {
      if (auto start = host()) return Outcome(std::move(start));
    }
    return std::nullopt;
  }

  // Quick match: only the mode is chosen; the server's room has the usual
  // target and drop time, which the one who waited longer may change.
  Outcome handle_quick(const SDL_Event& e) {
    if (quick_mode_.handle_event(e)) {
      quick_mode_value_ = other_mode(quick_mode_value_);
      quick_mode_.text = mode_caption(quick_mode_value_);
    }
    if (search_.handle_event(e)) {
      // The search runs inside this call, so the lobby loop stands still until it returns. Without
      // a start its error text becomes the status; an empty text simply shows nothing.
      QuickMatchResult result = _run_quick_match(menu_, quick_mode_value_);
      if (result.start) return Outcome(std::move(result.start));
      status_ = {std::move(result.error), DANGER_COLOR};
    }
    return std::nullopt;
  }

  // Strength and mode are written straight into the menu host's choices, so they are remembered
  // even if no match is started.
  Outcome handle_computer(const SDL_Event& e) {
    if (strength_.handle_event(e)) {
      computer_.strength = next_strength(computer_.strength);
      strength_.text = strength_caption(computer_.strength);
    }
    handle_settings(e, computer_mode_, computer_.mode);
    if (play_computer_.handle_event(e)) {
      if (auto start = play_computer()) return Outcome(std::move(start));
    }
    return std::nullopt;
  }

  // Mode, drop time and target: the same controls on the host and computer
  // tabs; each tab has a mode of its own.
  void handle_settings(const SDL_Event& e, PastelButton& mode_button, BattleMode& mode) {
    // The field sees the event before the step buttons do, so those work on its up-to-date text.
    // The target and the drop time are shared: a change made on the host tab also shows on the
    // computer and couch tabs.
    target_.handle_event(e);
    if (mode_button.handle_event(e)) {
      // The mode is a reference to the calling tab's own value. Value and caption must change
      // together, because the caption is not derived again when drawing.
      mode = other_mode(mode);
      mode_button.text = mode_caption(mode);
    }
    if (drop_.handle_event(e)) {
      drop_seconds_ = next_drop_time(drop_seconds_);
      drop_.text = drop_time_caption(drop_seconds_);
    }
    if (minus_.handle_event(e)) target_.value = step_target_field(target_.value, -LOBBY_TARGET_STEP);
    if (plus_.handle_event(e)) target_.value = step_target_field(target_.value, +LOBBY_TARGET_STEP);
    if (maximum_.handle_event(e)) target_.value = std::to_string(LOBBY_MAX_TARGET);
  }

  Outcome handle_couch(const SDL_Event& e) {
    second_player_.handle_event(e);
    handle_settings(e, couch_mode_, couch_.mode);
    if (play_couch_.handle_event(e)) {
      if (auto start = play_couch()) return Outcome(std::move(start));
    }
    return std::nullopt;
  }

  // Two players on this machine: no server, no client, nothing recorded; player
  // 2 needs a gamepad. The choices stay for the rematch.
  std::optional<MatchStart> play_couch() {
    // Checked before anything is built or remembered. The text for zero gamepads, otherwise shown
    // as a quiet hint, serves here as the error.
    if (connected_game_controllers().empty()) {
      status_ = {couch_input_hint(0), DANGER_COLOR};
      return std::nullopt;
    }
    MatchStart start;
    start.couch = true;
    start.player_name = menu_.player_name();
    start.opponent_name = couch_second_player(second_player_.value, start.player_name);
    // A random number from 1000 to 99999 seeds the piece sequence, which is fixed before the match
    // begins and travels in the start record.
    std::random_device random;
    const std::vector<char> pieces = draw_piece_sequence(std::uniform_int_distribution<int>(1000, 99999)(random));
    start.piece_sequence.assign(pieces.begin(), pieces.end());
    start.mode = couch_.mode;
    start.target_height = hosting_target_height(target_.value);
    start.drop_seconds = drop_seconds_;
    // Keeps the text as typed, not the opponent name worked out from it, so the field reads the
    // same on return. The target is stored after hosting_target_height, so the next menu shows the
    // height that was really played. The mode needs no copy, as the button edits couch_.mode
    // directly.
    couch_.second_player = second_player_.value;
    couch_.drop_seconds = drop_seconds_;
    couch_.target_height = static_cast<int>(start.target_height);
    return start;
  }

  Outcome handle_join(const SDL_Event& e) {
    room_code_.handle_event(e);
    if (paste_.handle_event(e)) {
      // When the clipboard holds no usable code, the field keeps what was typed.
      if (auto code = pasted_room_code(get_from_clipboard())) room_code_.value = *code;
    }
    if (join_.handle_event(e)) {
      if (auto start = join()) return Outcome(std::move(start));
    }
    return std::nullopt;
  }

  // Status message plus one frame showing it, before the screen blocks.
  void announce(std::string text, Rgb color) {
    // Set before drawing because draw() reads it. The text stays until a later step replaces it or
    // another tab is selected.
    status_ = {std::move(text), color};
    draw(true);
    frames::present(menu_.screen());
  }

  // Starts the match server of a room this player opens and seats the player in
  // slot 0: the server opens the player's own connection before it seats anyone,
  // so the player holds slot 0 whoever else connects meanwhile. nullptr, with
  // the status line saying why, when either step fails.
  std::shared_ptr<NetworkClient> open_room(ServerSettings settings, RoomRegistry registry, const char* seat_failed) {
    settings.seat_own_player = true;
    // A reference to the menu host's own pointer, so the server outlives this function and
    // cleanup_server() can stop it. Both callers have already cleaned up any earlier server before
    // this one is created.
    auto& server = menu_.active_server();
    server = std::make_unique<WimzelServer>(std::move(settings), std::move(registry));
    const StartResult started = server->start();
    if (!started.ok) {
      status_ = {trf("Server-Fehler: {error}", {started.error}), DANGER_COLOR};
      menu_.cleanup_server();
      return nullptr;
    }
    // The seat can only be taken from a server that has started, hence the order. The client is
    // handed out only after attaching succeeded; on failure the server is stopped too, so no
    // half-open room remains.
    auto client = std::make_shared<NetworkClient>();
    if (!client->attach(server->take_own_seat(), menu_.player_name())) {
      status_ = {seat_failed, DANGER_COLOR};
      menu_.cleanup_server();
      return nullptr;
    }
    return client;
  }

  // CREATE_ROOM on the game server with the player's token: the connection and
  // its first answer (none when it could not be reached or said nothing in time).
  struct RoomAsked {
    std::shared_ptr<NetworkClient> client;
    std::optional<Message> answer;
  };
  // The token is read on each call, so asking again after a renewed sign-in sends the new one.
  // Connecting and waiting for the answer are each given the same time limit. The wait ends on a
  // created room or an error, so a refusal is noticed without sitting out the limit.
  RoomAsked ask_for_room(const RoomSettings& room) {
    const EnvSettings& env = env_settings();
    RoomAsked asked{std::make_shared<NetworkClient>(), std::nullopt};
    if (asked.client->connect_through(env.game_server_host, env.game_server_port,
                                      with_token(make_create_room(room), menu_.services().room_token()),
                                      menu_.player_name(), GAME_SERVER_TIMEOUT)) {
      asked.answer =
          asked.client->wait_for_first_of({msg::ROOM_CREATED, msg::ERROR_MESSAGE}, GAME_SERVER_TIMEOUT, /*take=*/true);
    }
    return asked;
  }

  // The room on the game server: the waiting room once the server has handed
  // out its code. An expired sign-in is renewed once. When the server cannot be
  // reached the status says so, and the next press opens the room on this
  // machine as without a game server.
  std::optional<MatchStart> host_on_game_server(const RoomSettings& room) {
    announce(tr("Verbinde mit dem Spielserver..."), ACCENT_COLOR);
    RoomAsked asked = ask_for_room(room);
    // The conditions are evaluated in order, so a renewal is tried only for this particular
    // refusal. If the renewal fails, or the second request is refused as well, the refusal is
    // reported by the error branch below.
    if (asked.answer && is_refusal(*asked.answer, server_text::SIGN_IN_EXPIRED) && menu_.services().renew_sign_in()) {
      asked.client->disconnect();
      asked = ask_for_room(room);
    }
    const std::shared_ptr<NetworkClient>& client = asked.client;
    const std::optional<Message>& answer = asked.answer;
    if (answer && message_type(*answer) == msg::ROOM_CREATED) {
      const auto code = answer->find("code");
      // The order of the checks matters: the key must exist and hold a string before it is read as
      // one. A reply whose code is missing or malformed opens no waiting room and falls through to
      // the handling for a server without a usable answer.
      if (code != answer->end() && code->is_string() && is_room_code(code->get<std::string>())) {
        return _wait_in_lobby(menu_, {client, true, code->get<std::string>(), room.server_name, mode_value_,
                                      room.target_height, room.drop_seconds});
      }
    }
    if (answer && message_type(*answer) == msg::ERROR_MESSAGE) {
      client->disconnect();
      status_ = {error_text(*answer), DANGER_COLOR};
      return std::nullopt;
    }
    // Reached without a usable answer. A stated connect error is shown and the next press asks the
    // game server again; only when there is none does the menu switch to hosting on this machine.
    client->disconnect();
    if (!client->connect_error().empty()) {  // it answered, but not as the server it must be
      status_ = {client->connect_error(), DANGER_COLOR};
      return std::nullopt;
    }
    // Nothing in this menu resets the flag, so later presses also open the room locally. A newly
    // opened lobby tries the game server again.
    host_here_ = true;
    status_ = {tr("Spielserver nicht erreichbar. Nochmal drücken: Raum auf diesem Rechner."), DANGER_COLOR};
    return std::nullopt;
  }

  std::optional<MatchStart> host() {
    const std::string name = hosting_server_name(server_name_.value, menu_.player_name());
    // Built before the choice between game server and local server, so both ways open the room
    // with the same name, mode, target and drop time.
    RoomSettings room{name, std::string(battle_mode_name(mode_value_)), hosting_target_height(target_.value),
                      drop_seconds_};
    if (game_server_configured() && !host_here_) return host_on_game_server(room);
    announce(tr("Starte Server..."), ACCENT_COLOR);
    try {
      // The old server is stopped and given a moment before the new one starts, since both may
      // want the same port.
      menu_.cleanup_server();
      SDL_Delay(SERVER_SETTLE_MS);
      ServerSettings settings;
      // Binds every IPv4 interface so that other machines can connect, unlike the loopback address
      // in play_computer().
      settings.host = "0.0.0.0";
      settings.room = room;
      settings.room_code = generate_room_code();
      auto client = open_room(settings, menu_.services().room_registry(), tr("Verbindung fehlgeschlagen!"));
      if (!client) return std::nullopt;
      return _wait_in_lobby(menu_, {client, true, menu_.active_server()->room_code(), room.server_name, mode_value_,
                                    room.target_height, room.drop_seconds});
    } catch (const std::exception& failure) {
      // The waiting room also runs inside the try block, so an exception thrown there ends up here
      // as well: the server is stopped and the player is back in the lobby with the reason shown.
      status_ = {trf("Server-Fehler: {error}", {failure.what()}), DANGER_COLOR};
      menu_.cleanup_server();
      return std::nullopt;
    }
  }

  // A match server on loopback only, in no registry and on no discovery port,
  // with the computer seated as the second player; then the waiting room as host.
  std::optional<MatchStart> play_computer() {
    RoomSettings room{trf("Duell gegen {name}", {computer_player_name(computer_.strength)}),
                      std::string(battle_mode_name(computer_.mode)), hosting_target_height(target_.value),
                      drop_seconds_};
    announce(tr("Starte Computer-Gegner..."), ACCENT_COLOR);
    try {
      // No settling pause follows, unlike in host(), because port 0 lets the system pick a free
      // port.
      menu_.cleanup_server();
      ServerSettings settings;
      settings.host = "127.0.0.1";
      settings.port = 0;            // any free port: never in the way of a LAN room
      settings.discovery_port = 0;  // and never answering LAN discovery
      settings.room = room;
      auto client = open_room(settings, {}, tr("Computer-Gegner konnte nicht starten!"));
      if (!client) return std::nullopt;
      // This reference dangles once cleanup_server() has released the server, so it must not be
      // used after that call.
      const WimzelServer& server = *menu_.active_server();
      auto& computer = menu_.active_computer();
      computer = std::make_unique<ComputerOpponent>(computer_.strength, std::random_device{}());
      // Started only after open_room(), for two reasons: the port is known only once the server is
      // bound, and the player's own seat is taken first, which leaves the second one to the
      // computer.
      if (!computer->start(server.port())) {
        status_ = {tr("Computer-Gegner konnte nicht starten!"), DANGER_COLOR};
        // The player's connection is closed before the server it belongs to is stopped.
        client->disconnect();
        menu_.cleanup_server();
        return std::nullopt;
      }
      return _wait_in_lobby(menu_, {client, true, server.room_code(), room.server_name, computer_.mode,
                                    room.target_height, room.drop_seconds, /*computer_room=*/true});
    } catch (const std::exception& failure) {
      status_ = {trf("Server-Fehler: {error}", {failure.what()}), DANGER_COLOR};
      menu_.cleanup_server();
      return std::nullopt;
    }
  }

  // Tries the game server first when the text looks like a room code, then falls back to the
  // registry, LAN or address lookup. Text of another form, such as an address, goes straight to
  // that lookup.
  std::optional<MatchStart> join() {
    const std::string code = utf8::trim(room_code_.value);
    if (code.empty()) {
      status_ = {tr("Bitte gib den Raum-Code deines Freundes ein!"), DANGER_COLOR};
      return std::nullopt;
    }
    if (game_server_configured() && is_room_code(code)) {
      announce(trf("Suche Raum {code} auf dem Spielserver...", {code}), ACCENT_COLOR);
      const EnvSettings& env = env_settings();
      // Reads the token anew on each call, so the single retry after a renewed sign-in uses the
      // fresh one.
      const auto ask = [&] {
        return join_on_game_server(env.game_server_host, env.game_server_port, code, menu_.player_name(),
                                   menu_.services().room_token());
      };
      GameServerJoin joined = ask();
      if (joined.sign_in_expired && menu_.services().renew_sign_in()) joined = ask();
      if (joined.client) {
        WaitingRoomEntry entry;
        entry.client = joined.client;
        entry.room_code = code;
        return _wait_in_lobby(menu_, std::move(entry));
      }
      // There are three outcomes: a client enters the waiting room above, an error text stops
      // here, and neither of them means going on to look for the room elsewhere.
      if (!joined.error.empty()) {
        status_ = {joined.error, DANGER_COLOR};
        return std::nullopt;
      }
    }
    try {
      // Inside the try block so that a failed lookup which throws becomes a status message instead
      // of ending the menu.
      const ServerAddress address = decode_room_code(code, menu_.services().room_registry());
      announce(trf("Verbinde zu {host}...", {address.host}), ACCENT_COLOR);
      auto client = std::make_shared<NetworkClient>();
      if (!client->connect(address.host, address.port, menu_.player_name())) {
        status_ = {trf("Konnte Raum '{code}' nicht erreichen!", {code}), DANGER_COLOR};
        return std::nullopt;
      }
      // Only the connection and the code are filled in. Unlike the host, a guest passes on no
      // settings of its own.
      WaitingRoomEntry entry;
      entry.client = client;
      entry.room_code = code;
      return _wait_in_lobby(menu_, std::move(entry));
    } catch (const std::exception& failure) {
      status_ = {trf("Verbindungsfehler: {error}", {failure.what()}), DANGER_COLOR};
      return std::nullopt;
    }
  }

  // blocking: the one frame drawn before a blocking step (clouds stand still,
  // the title in the logo font).
  void draw(bool blocking) {
    Canvas& c = menu_.screen();
    const MenuFonts& f = menu_.fonts();
    draw_menu_card(menu_, l_.card, /*still=*/blocking);
    c.draw_text_centered(blocking ? f.logo : f.modal_title, tr("Multiplayer Duell"), ACCENT_COLOR, l_.center_x,
                         l_.title_y);
    for (auto [button, tab] : {std::pair{&host_tab_, Tab::Host}, std::pair{&join_tab_, Tab::Join},
                               std::pair{&computer_tab_, Tab::Computer}, std::pair{&quick_tab_, Tab::Quick},
                               std::pair{&couch_tab_, Tab::Couch}}) {
      if (tab == Tab::Quick && !game_server_configured()) continue;
      const bool active = tab == tab_;
      button->bg_color = active ? ACTIVE_TAB_FILL : PANEL_BG;
      button->border_color = active ? ACCENT_COLOR : PANEL_BORDER;
      // The quick match tab's caption is longer than the corner gives it room for;
      // the couch tab's is in a small window.
      const bool small = tab == Tab::Quick || (tab == Tab::Couch && !corner_tab_fits(f.btn, button->text, button->rect));
      button->draw(c, small ? f.small : f.btn);
    }
    if (tab_ == Tab::Quick) {
      c.draw_text_centered(f.small, tr("Spiele gegen jemanden, der gerade auch sucht."), TEXT_MUTED, l_.center_x,
                           l_.server_name.y + l_.server_name.h / 2);
      quick_mode_.draw(c, f.btn);
      search_.draw(c, f.btn);
    } else if (tab_ != Tab::Join) {
      // Exactly one of these three is drawn, all in the same rectangle. The controls below are
      // common to the settings tabs.
      if (tab_ == Tab::Host) server_name_.draw(c, f.small, f.main);
      if (tab_ == Tab::Computer) strength_.draw(c, f.btn);
      if (tab_ == Tab::Couch) second_player_.draw(c, f.small, f.main);
      mode_button().draw(c, f.btn);
      drop_.draw(c, f.btn);
      target_.draw(c, f.small, f.main);
      minus_.draw(c, f.btn);
      plus_.draw(c, f.btn);
      maximum_.draw(c, f.small);
      start_button().draw(c, f.btn);
    } else {
      room_code_.draw(c, f.small, f.main);
      paste_.draw(c, f.small);
      join_.draw(c, f.btn);
    }
    if (!status_.text.empty()) {
      // A long one (a failed certificate check says why at its end) on two lines.
      const std::vector<std::string> lines = wrap_to_lines(f.small, status_.text, l_.status_room, 2);
      // Centres the block of lines on status_y. With a gap of 22, one line sits at status_y
      // itself, while two lines start at status_y - 22 / 2 and so land 11 above and 11 below it.
      const int first_y = l_.status_y - (static_cast<int>(lines.size()) - 1) * l_.status_line_gap / 2;
      for (std::size_t i = 0; i < lines.size(); ++i) {
        c.draw_text_centered(f.small, lines[i], status_.color, l_.center_x,
                             first_y + static_cast<int>(i) * l_.status_line_gap);
      }
    } else if (tab_ == Tab::Couch) {
      c.draw_text_centered(f.small, couch_input_hint(connected_game_controllers().size()), TEXT_MUTED, l_.center_x,
                           l_.status_y);
    }
    back_.draw(c, f.btn);
    // Drawn last so that the focus mark lies on top of the controls.
    focus_.draw(c, focusable(), l_.c);
  }

  MenuHost& menu_;
  LobbyLayout l_;
  Tab tab_ = Tab::Host;
  BattleMode mode_value_ = BattleMode::Race;  // the host tab's
  BattleMode quick_mode_value_ = BattleMode::Race;
  // Both are references into the menu host, so changes made here outlast this menu; the menu host
  // must outlive it in turn.
  ComputerTabChoices& computer_;
  CouchTabChoices& couch_;
  // Has to be the same entry that the drop_ button below builds its caption from, or the first
  // caption would not match the value.
  double drop_seconds_ = DROP_TIMES[1];
  Status status_;
  // The game server did not answer "Raum erstellen": the next press opens the room here.
  bool host_here_ = false;
  FocusRing focus_;
  // The position and size given to the widgets here are placeholders that layout() replaces before
  // the first event or frame. Captions are translated once, when the menu is built.
  PastelButton host_tab_{
      0, 0, 10, 10, tr("Raum erstellen"), "server", PANEL_BG, BUTTON_HOVER_BG, TEXT_COLOR, PANEL_BORDER, 10};
  PastelButton join_tab_{
      0, 0, 10, 10, tr("Raum beitreten"), "swords", PANEL_BG, BUTTON_HOVER_BG, TEXT_COLOR, PANEL_BORDER, 10};
  PastelButton computer_tab_{0, 0, 10, 10, tr("Computer"), "bot", PANEL_BG, BUTTON_HOVER_BG, TEXT_COLOR, PANEL_BORDER,
                             10};
  PastelButton quick_tab_{0, 0, 10, 10, tr("Schnelles Spiel"), "zap", PANEL_BG, BUTTON_HOVER_BG, TEXT_COLOR,
                          PANEL_BORDER, 10};
  PastelButton couch_tab_{0, 0, 10, 10, tr("Zu zweit"), "users", PANEL_BG, BUTTON_HOVER_BG, TEXT_COLOR, PANEL_BORDER, 10};
  TextInputField second_player_{0, 0, 10, 10, tr("Name von Spieler 2 (ohne Anmeldung):"), "", false,
                                static_cast<int>(COUCH_NAME_FIELD_CHARS)};
  PastelButton couch_mode_{0, 0, 10, 10, "", "flag", PANEL_BG, BUTTON_HOVER_BG, TEXT_COLOR, PANEL_BORDER, 10};
  PastelButton play_couch_{0, 0, 10, 10, tr("Zu zweit spielen"), "users", ACTIVE_TAB_FILL, BUTTON_HOVER_BG, TEXT_COLOR,
                           ACCENT_COLOR, 12};
  PastelButton quick_mode_{0, 0, 10, 10, "", "flag", PANEL_BG, BUTTON_HOVER_BG, TEXT_COLOR, PANEL_BORDER, 10};
  PastelButton search_{
      0, 0, 10, 10, tr("Gegner suchen"), "swords", ACTIVE_TAB_FILL, BUTTON_HOVER_BG, TEXT_COLOR, ACCENT_COLOR, 12};
  PastelButton strength_{0, 0, 10, 10, "", "bot", PANEL_BG, BUTTON_HOVER_BG, TEXT_COLOR, PANEL_BORDER, 10};
  PastelButton play_computer_{0,
                              0,
                              10,
                              10,
                              tr("Gegen den Computer spielen"),
                              "swords",
                              ACTIVE_TAB_FILL,
                              BUTTON_HOVER_BG,
                              TEXT_COLOR,
                              ACCENT_COLOR,
                              12};
  TextInputField server_name_{
      0, 0, 10, 10, tr("Name deines Servers:"), "", false, static_cast<int>(SERVER_NAME_FIELD_CHARS)};
  PastelButton mode_{0, 0, 10, 10, "", "flag", PANEL_BG, BUTTON_HOVER_BG, TEXT_COLOR, PANEL_BORDER, 10};
  PastelButton computer_mode_{0, 0, 10, 10, "", "flag", PANEL_BG, BUTTON_HOVER_BG, TEXT_COLOR, PANEL_BORDER, 10};
  PastelButton drop_{0, 0, 10, 10, drop_time_caption(DROP_TIMES[1]), "timer", PANEL_BG, BUTTON_HOVER_BG,
                     TEXT_COLOR, PANEL_BORDER, 10};
  // Holds text, not a number. hosting_target_height() turns it into the height when a room or
  // match is started.
  TextInputField target_{0,     0, 10,  10, tr("Ziel-Höhe (1-50 Blöcke):"), std::to_string(LOBBY_DEFAULT_TARGET),
                         false, 2, true};
  // The step shown on these two buttons is fixed text, so a change to LOBBY_TARGET_STEP has to be
  // repeated here. The same goes for LOBBY_MAX_TARGET and the caption of maximum_.
  PastelButton minus_{0, 0, 10, 10, "-5", "", PANEL_BG, BUTTON_HOVER_BG, TEXT_COLOR, PANEL_BORDER, 10};
  PastelButton plus_{0, 0, 10, 10, "+5", "", PANEL_BG, BUTTON_HOVER_BG, TEXT_COLOR, PANEL_BORDER, 10};
  PastelButton maximum_{0, 0, 10, 10, tr("50 Blöcke (Max)"), "", PANEL_BG, BUTTON_HOVER_BG, TEXT_COLOR, PANEL_BORDER,
                        10};
  PastelButton create_{0,
                       0,
                       10,
                       10,
                       tr("Server erstellen & Raum-Code generieren"),
                       "server",
                       ACTIVE_TAB_FILL,
                       BUTTON_HOVER_BG,
                       TEXT_COLOR,
                       ACCENT_COLOR,
                       12};
  TextInputField room_code_{
      0, 0, 10, 10, tr("Raum-Code (6-stellig):"), "", false, static_cast<int>(ROOM_CODE_FIELD_CHARS)};
  PastelButton paste_{0, 0, 10, 10, tr("Einfügen"), "copy", PANEL_BG, BUTTON_HOVER_BG, TEXT_COLOR, PANEL_BORDER, 10};
  PastelButton join_{
      0, 0, 10, 10, tr("Dem Raum beitreten"), "swords", JOIN_FILL, BUTTON_HOVER_BG, TEXT_COLOR, SUCCESS_COLOR, 12};
  PastelButton back_{0, 0, 10, 10, tr("Zurück zum Hauptmenü"), "x", PANEL_BG, BUTTON_HOVER_BG, TEXT_COLOR, PANEL_BORDER,
                     10};
};

}  // namespace

// The menu object lives for one call. Tab, status and typed texts go with it, except for what was
// stored in the menu host's choices.
std::optional<MatchStart> _run_multiplayer_lobby_menu(MenuHost& menu) {
  LobbyMenu lobby(menu);
  return lobby.run();
}

}  // namespace wt
