/*
 * Runs the quick match search as one frame loop on the calling thread: it connects, asks the game
 * server to queue the player, then polls the connection's inbox once per frame between drawing and
 * event handling. A pairing leads into _wait_in_lobby, whose result becomes the start of the
 * QuickMatchResult; other endings go through end(), which leaves start empty. client_ is the
 * shared state: a renewed sign-in or a redirect replaces it, and the waiting room takes a share of
 * the one that holds the room.
 */
#include "ui/quick_match.h"

#include <SDL.h>

#include <memory>

#include "audio/sound_manager.h"
#include "core/clock.h"
#include "core/translation.h"
#include "display/display_manager.h"
#include "net/client.h"
#include "net/game_server_join.h"
#include "net/game_server_protocol.h"
#include "net/game_server_request.h"
#include "render/frame_runner.h"
#include "ui/focus.h"
#include "ui/lobby_layout.h"
#include "ui/lobby_rules.h"
#include "ui/waiting_room.h"
#include "ui/widgets.h"

namespace wt {
namespace {

// Both texts are only marked for translation here; tr() translates them where they are used.
constexpr const char* LOST = tr_noop("Verbindung zum Spielserver verloren.");
constexpr const char* PARTNER_GONE = tr_noop("Der Gegner ist nicht mehr da. Bitte suche noch einmal.");

// "0:07", "1:32", "12:00".
std::string waited_text(std::uint64_t ms) {
  // Rounds down to whole seconds and never carries into hours: 7999 ms gives "0:07", 92000 ms
  // gives 92 s and so "1:32", and 3600000 ms gives "60:00".
  const std::uint64_t seconds = ms / 1000;
  const std::uint64_t rest = seconds % 60;
  return std::to_string(seconds / 60) + (rest < 10 ? ":0" : ":") + std::to_string(rest);
}

// One object serves one search: queued_, renewed_ and notice_ are not reset, so run() is meant to
// be called once.
class QuickMatchSearch {
 public:
  QuickMatchSearch(MenuHost& menu, BattleMode mode) : menu_(menu), mode_(mode) {}

  QuickMatchResult run() {
    // draw() needs the rectangles from layout(), and the first frame is presented before
    // connecting because the connection attempt holds up this thread.
    layout();
    searching_ = tr("Verbinde mit dem Spielserver...");
    draw();
    frames::present(menu_.screen());
    if (!ask_to_queue()) return not_reached();
    searching_.clear();
    // The displayed time starts once the connection stands, so connecting does not count as
    // waiting.
    started_ms_ = clock::ticks_ms();
    for (;;) {
      layout();
      sound_mgr().update_music();
      // A renewal inside read_answers() replaces client_, and `ended` then speaks of the old
      // connection; the changed count keeps that from ending the search.
      const int asked = asks_;
      const bool ended = !client_->connected();  // asked first: all it brought is queued by then
      if (auto outcome = read_answers()) return std::move(*outcome);
      if (ended && asks_ == asked) return end(tr(LOST));  // (not when it asked anew after a renewal)
      // The time-out covers only the wait for the first QUEUED or STILL_WAITING. Once queued, the
      // search has no limit of its own and runs until an answer, a lost connection or a cancel.
      if (!queued_ && clock::ticks_ms() - started_ms_ > static_cast<std::uint64_t>(GAME_SERVER_TIMEOUT.count())) {
        return end(tr(GAME_SERVER_NO_ANSWER));
      }
      for (const SDL_Event& raw : frames::poll_events()) {
        for (const SDL_Event& e : focus_.route(raw, focusable())) {
          if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
            display_mgr().handle_resize(e.window.data1, e.window.data2);
            layout();
          }
          const bool closes = e.type == SDL_QUIT || (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_ESCAPE);
          if (closes || cancel_.handle_event(e)) {
            // The cancel has to go out before end() disconnects. The empty error tells the caller
            // that the player left, so there is nothing to report.
            client_->send(make_cancel());
            return end({});
          }
        }
      }
      draw();
      frames::present(menu_.screen());
    }
  }

 private:
  // QUICK_MATCH with the player's token on a new connection; false when the
  // server could not be reached.
  bool ask_to_queue() {
    const EnvSettings& env = env_settings();
    // Each attempt gets a fresh client, so answers left in the old inbox cannot be taken for
    // answers to the new request.
    client_ = std::make_shared<NetworkClient>();
    ++asks_;
    return client_->connect_through(env.game_server_host, env.game_server_port,
                                    with_token(make_quick_match(battle_mode_name(mode_)), menu_.services().room_token()),
                                    menu_.player_name(), GAME_SERVER_TIMEOUT);
  }

  QuickMatchResult end(std::string error) {
    // Needs client_ to be set, which holds because ask_to_queue() assigns it before any path gets
    // here.
    client_->disconnect();
    return {std::nullopt, std::move(error)};
  }

  QuickMatchResult not_reached() {
    return end(client_->connect_error().empty() ? std::string(tr(GAME_SERVER_NOT_REACHED)) : client_->connect_error());
  }

  // The server's answers so far; a result once the search is over. The room's
  // own lines (WELCOME, LOBBY_STATE, ...) stay in the inbox for the waiting room.
  std::optional<QuickMatchResult> read_answers() {
    for (;;) {
      // With a wait of zero this only picks up what has already arrived, so the frame loop keeps
      // running. Taking an answer removes it, and the outer loop continues until none of these
      // five types is left.
      const auto answer = client_->wait_for_first_of(
          {msg::QUEUED, msg::STILL_WAITING, msg::MATCHED, msg::REDIRECT, msg::ERROR_MESSAGE},
          std::chrono::milliseconds(0), /*take=*/true);
      if (!answer) return std::nullopt;
      const std::string type = message_type(*answer);
      if (type == msg::QUEUED) {
        queued_ = true;
      } else if (type == msg::STILL_WAITING) {
        queued_ = true;
        notice_ = tr("Noch niemand gefunden. Du kannst weiter warten oder abbrechen.");
      } else if (type == msg::ERROR_MESSAGE) {
        // renewed_ is set before the attempt, so a second refusal ends the search instead of
        // looping. If the renewal fails, control falls through and the server's refusal text
        // becomes the error.
        if (!renewed_ && is_refusal(*answer, server_text::SIGN_IN_EXPIRED)) {
          // An expired sign-in is renewed once, then the search starts again.
          renewed_ = true;
          if (menu_.services().renew_sign_in()) {
            client_->disconnect();
            // nullopt here means "keep searching": run() goes on with the new client_ and reads
            // its answers in the next frame.
            return ask_to_queue() ? std::nullopt : std::optional<QuickMatchResult>(not_reached());
          }
        }
        const std::string text = error_text(*answer);
        return end(text.empty() ? std::string(tr(LOST)) : text);
      } else if (type == msg::REDIRECT) {
        return follow(*answer);
      } else {
        // Only MATCHED remains, since the wait above asks for no other type.
        return enter_room(*answer);
      }
    }
  }

  // Paired: the room's first line says which seat this game holds.
  QuickMatchResult enter_room(const Message& matched) {
    const auto code = matched.find("code");
    // WELCOME is awaited but left in the inbox, because the waiting room reads it too. The code is
    // tested for presence, then type, then form, in that order, as a missing member must not be
    // dereferenced; any failure ends the search as a lost connection.
    const auto welcome = client_->wait_for_first_of({msg::WELCOME}, GAME_SERVER_TIMEOUT, /*take=*/false);
    if (!welcome || code == matched.end() || !code->is_string() || !is_room_code(code->get<std::string>())) {
      return end(tr(LOST));
    }
    return wait_in_room(code->get<std::string>());
  }

  // Paired by another server process, which holds the room: there by its code.
  QuickMatchResult follow(const Message& redirect) {
    // The first connection has done its work once the redirect is read. The new caption is
    // presented before the join, which holds up the loop until it succeeds or fails.
    client_->disconnect();
    const std::optional<RedirectView> there = read_redirect(redirect);
    if (!there) return end(tr(LOST));
    searching_ = tr("Gegner gefunden, verbinde...");
    draw();
    frames::present(menu_.screen());
    GameServerJoin joined =
        join_on_game_server(there->host, there->port, there->code, menu_.player_name(), menu_.services().room_token());
    if (!joined.client) return end(joined.error.empty() ? std::string(tr(PARTNER_GONE)) : joined.error);
    // From here on the joined connection is the search's client, so wait_in_room() reads the
    // mirror of the server that holds the room.
    client_ = std::move(joined.client);
    return wait_in_room(there->code);
  }

  QuickMatchResult wait_in_room(const std::string& code) {
    sound_mgr().play("bling");
    // Seat, name and settings come from the room as the server described it, not from this
    // player's request. Player id 0 is the host's seat, and the requested mode only stands in when
    // the room's mode name cannot be parsed.
    const ClientMirror room = client_->mirror();
    WaitingRoomEntry entry;
    entry.client = client_;
    entry.is_host = room.player_id == 0;
    entry.room_code = code;
    entry.server_name = room.server_name;
    entry.mode = parse_battle_mode(room.game_mode).value_or(mode_);
    entry.target_height = room.target_height;
    entry.drop_seconds = room.drop_seconds;
    return {_wait_in_lobby(menu_, std::move(entry)), {}};
  }

  void layout() {
    // The scale check comes first, because the layout below uses ui_scale(). Running this every
    // frame keeps the button's click area in step with what is drawn.
    menu_._check_scale();
    Canvas& screen = menu_.screen();
    l_ = quick_match_layout(screen.width(), screen.height(), menu_.ui_scale());
    cancel_.rect = l_.cancel;
  }

  std::vector<FocusItem> focusable() { return {focus_item(cancel_)}; }

  void draw() {
    Canvas& c = menu_.screen();
    const MenuFonts& f = menu_.fonts();
    draw_menu_card(menu_, l_.card);
    c.draw_text_centered(f.modal_title, tr(QUICK_MATCH_ROOM_NAME.data()), ACCENT_COLOR, l_.center_x, l_.title_y);
    c.draw_text_centered(f.btn, mode_caption(mode_), TEXT_COLOR, l_.center_x, l_.mode_y);
    // A non-empty searching_ replaces the timer line; run() clears it once the request is out, and
    // follow() sets it again.
    const std::string line =
        searching_.empty() ? trf("Suche Gegner… {time}", {waited_text(clock::ticks_ms() - started_ms_)}) : searching_;
    c.draw_text_centered(f.main, line, ACCENT_COLOR, l_.center_x, l_.searching_y);
    if (!notice_.empty()) c.draw_text_centered(f.small, notice_, TEXT_MUTED, l_.center_x, l_.notice_y);
    cancel_.draw(c, f.btn);
    focus_.draw(c, focusable(), l_.c);
  }

  MenuHost& menu_;
  BattleMode mode_;
  QuickMatchLayout l_;
  std::shared_ptr<NetworkClient> client_;
  std::uint64_t started_ms_ = 0;
  bool queued_ = false;   // the server has taken the request
  bool renewed_ = false;  // the sign-in was renewed for this search
  int asks_ = 0;          // connections that asked to be queued
  std::string searching_;  // instead of the searching line while connecting
  std::string notice_;     // the server's word after a minute alone
  FocusRing focus_;
  // The position and size are placeholders until layout() sets the rectangle.
  PastelButton cancel_{0, 0, 10, 10, tr("Abbrechen"), "x", PANEL_BG, BUTTON_HOVER_BG, TEXT_COLOR, PANEL_BORDER, 10};
};

}  // namespace

// Blocks until the search is over, including the stay in the waiting room, so `menu` only has to
// outlive this call.
QuickMatchResult _run_quick_match(MenuHost& menu, BattleMode mode) {
  QuickMatchSearch search(menu, mode);
  return search.run();
}

}  // namespace wt
