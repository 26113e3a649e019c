/*
 * Runs the room in which two seats wait for a battle, and returns either the data to start it or
 * nullopt when the player leaves. Each frame lays out the card, takes in server messages, handles
 * input and draws, in that order. The messages and the host's clicks both write the same lobby
 * view, from which captions and slots are drawn. The host role decides which buttons react and
 * whether leaving also stops the server; it can change during the visit. Once the connection is
 * lost, only leaving and resizing still work.
 */
#include "ui/waiting_room.h"

#include <nlohmann/json.hpp>

#include <algorithm>

#include "audio/sound_manager.h"
#include "core/clock.h"
#include "core/translation.h"
#include "core/utf8.h"
#include "display/display_manager.h"
#include "net/client.h"
#include "net/clipboard/clipboard.h"
#include "render/frame_runner.h"
#include "render/hud.h"
#include "render/icons.h"
#include "ui/focus.h"
#include "ui/lobby_layout.h"
#include "ui/lobby_rules.h"
#include "ui/widgets.h"

namespace wt {
namespace {

constexpr std::uint64_t COPY_FEEDBACK_MS = 2000;

struct ButtonLook {
  Rgb face, border, hover, text;
};
constexpr ButtonLook READY_LOOK{{235, 255, 240}, {100, 210, 140}, {218, 250, 228}, {20, 135, 60}};
constexpr ButtonLook READY_ON_LOOK{{205, 248, 222}, {60, 185, 105}, {218, 250, 228}, {15, 115, 50}};
// Face and hover are the same colour, so the button shows no reaction to the pointer.
constexpr ButtonLook INERT_LOOK{{244, 247, 252}, {220, 228, 238}, {244, 247, 252}, {120, 135, 155}};
constexpr Rgb CODE_BOX_FILL{240, 246, 255};
constexpr Rgb SLOT_FILL{246, 250, 255};
constexpr Rgb COPIED_FILL{220, 255, 235};
constexpr Rgb COPIED_TEXT{20, 135, 60};
// Holds the untranslated text; tr() is applied where it is drawn.
constexpr const char* COMPUTER_ROOM_TEXT = tr_noop("Privater Raum: nur du und der Computer");

// Changes colours only; caption, icon and rectangle stay as they are.
void restyle(PastelButton& button, const ButtonLook& look) {
  button.bg_color = look.face;
  button.border_color = look.border;
  button.hover_color = look.hover;
  button.text_color = look.text;
}

bool closes(const SDL_Event& e) {
  return e.type == SDL_QUIT || (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_ESCAPE);
}

// State of one visit. It keeps a reference to the menu, which must outlive it.
class WaitingRoom {
 public:
  WaitingRoom(MenuHost& menu, WaitingRoomEntry entry) : menu_(menu), entry_(std::move(entry)) {
    // Fills the view from the entry so that the first frame has a title and captions before any
    // lobby state arrives. The body must read entry_, since the parameter has been moved from.
    lobby_.settings.server_name = entry_.server_name;
    lobby_.settings.mode = std::string(battle_mode_name(entry_.mode));
    lobby_.settings.target_height = entry_.target_height;
    lobby_.settings.drop_seconds = entry_.drop_seconds;
    caption_settings();
    restyle(ready_, READY_LOOK);
  }

  std::optional<MatchStart> run() {
    // Every visit, also the one after a battle, starts unready.
    entry_.client->send(make_ready(false));
    // The buttons need real rectangles before the focus is shown.
    layout();
    if (entry_.computer_room) focus_.show(focusable(), &ready_);
    for (;;) {
      layout();
      sound_mgr().update_music();
      if (!lost_) {
        const bool ended = !entry_.client->connected();  // asked first: all it brought is queued by then
        // Read before the ended connection is acted on: a start message that was followed by a
        // close still starts the battle.
        if (auto start = read_messages()) return start;
        if (ended) {
          // A full lobby refuses with its message and closes: back at once.
          if (refused_ || !entry_.client->connection_lost()) return leave();
          lose_connection();
        }
      }
      for (const SDL_Event& raw : frames::poll_events()) {
        for (const SDL_Event& e : focus_.route(raw, focusable())) {
          // Tested before handle(), which ignores buttons after a loss, so leaving works in every
          // state.
          if (closes(e) || (cancel_.handle_event(e))) return leave();
          handle(e);
        }
      }
      draw();
      frames::present(menu_.screen());
    }
  }

 private:
  // Runs every frame and after a resize, so that hit tests and drawing use the same rectangles.
  // The scale is checked first because the layout is computed from it.
  void layout() {
    menu_._check_scale();
    Canvas& screen = menu_.screen();
    l_ = waiting_room_layout(screen.width(), screen.height(), menu_.ui_scale());
    copy_.rect = l_.copy;
    mode_.rect = l_.mode;
    target_.rect = l_.target;
    drop_.rect = l_.drop_time;
    cancel_.rect = l_.cancel;
    ready_.rect = l_.ready;
  }

  // The room went away by itself (the host's game closed or crashed, the
  // network cut): the socket is closed and a hosted server stopped at once, and
  // the room stays on screen saying so until the player leaves it.
  void lose_connection() {
    // Stops run() from looking at the connection again, so this method and its sound happen once.
    // leave() later repeats the disconnect and the server cleanup, so both must bear a second
    // call.
    lost_ = true;
    entry_.client->disconnect();
    if (entry_.is_host) menu_.cleanup_server();
    sound_mgr().play("boing");
  }

  // In screen order; a guest's setting buttons take no events, so no focus either
  // (nor any button but "Abbrechen" once the connection is lost).
  std::vector<FocusItem> focusable() {
    if (lost_) return {focus_item(cancel_)};
    std::vector<FocusItem> items;
    if (!entry_.computer_room) items.push_back(focus_item(copy_));
    if (entry_.is_host) {
      for (PastelButton* b : {&mode_, &target_, &drop_}) items.push_back(focus_item(*b));
    }
    items.push_back(focus_item(cancel_));
    items.push_back(focus_item(ready_));
    return items;
  }

  // Applies the messages in order and stops at the first start message, so role and lobby changes
  // queued before it are part of the start data. Types not named here are ignored.
  std::optional<MatchStart> read_messages() {
    for (const Message& m : entry_.client->get_messages()) {
      const std::string type = message_type(m);
      if (type == msg::ROLE_UPDATE) {
        const auto it = m.find("is_host");
        // A missing or non-boolean field keeps the current role.
        if (it != m.end() && it->is_boolean()) entry_.is_host = it->get<bool>();
      } else if (type == msg::LOBBY_STATE) {
        apply_lobby_state(m, lobby_);
        // The buttons hold copies of the settings as text, so these must be rebuilt after each
        // change.
        caption_settings();
      } else if (type == msg::ERROR_MESSAGE) {
        // Only noted here; run() acts on it when the connection has ended.
        refused_ = true;
      } else if (type == msg::START_GAME) {
        MatchStart start = match_start_from(m, lobby_, entry_.is_host, entry_.client->player_id(),
                                            menu_.player_name(), entry_.room_code);
        // The battle takes over the open connection: this path returns without leave(), which
        // would close it.
        start.client = entry_.client;
        return start;
      }
    }
    return std::nullopt;
  }

  void handle(const SDL_Event& e) {
    if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
      display_mgr().handle_resize(e.window.data1, e.window.data2);
      // Laid out at once so that later events of the same frame hit the new rectangles.
      layout();
      return;
    }
    if (lost_) return;
    if (!entry_.computer_room && copy_.handle_event(e)) {
      (void)copy_to_clipboard(entry_.room_code);
      sound_mgr().play("bling");
      // A click at 10000 ms shows the check mark up to 11999 ms; another click starts the time
      // anew.
      copied_until_ = clock::ticks_ms() + COPY_FEEDBACK_MS;
    }
    if (entry_.is_host) handle_settings(e);
    if (ready_.handle_event(e)) toggle_ready();
  }

  // Host only. One event changes at most one setting, and each change goes through
  // settings_changed() so that captions and server follow.
  void handle_settings(const SDL_Event& e) {
    RoomSettings& s = lobby_.settings;
    if (mode_.handle_event(e)) {
      s.mode = std::string(battle_mode_name(other_mode(mode())));
      settings_changed();
    } else if (target_.handle_event(e)) {
      // The cast offers a whole number, for example 12 for 12.5. An answer that yields no height
      // changes nothing and sends nothing.
      const auto answer = menu_._prompt_input_dialog(tr("Ziel-Höhe eingeben (1-50 Blöcke):"),
                                                     std::to_string(static_cast<int>(s.target_height)));
      if (auto height = dialog_target_height(answer)) {
        s.target_height = *height;
        settings_changed();
      }
    } else if (drop_.handle_event(e)) {
      s.drop_seconds = next_drop_time(s.drop_seconds);
      settings_changed();
    }
  }

  // Shows the new values without waiting for a reply, then sends the whole set of settings, not
  // just the changed one.
  void settings_changed() {
    caption_settings();
    entry_.client->send(make_update_host_settings(lobby_.settings));
  }

  // Changes the player's own flag, the button and the server's knowledge together. The slots show
  // the server's ready list instead, so they may follow a little later.
  void toggle_ready() {
    own_ready_ = !own_ready_;
    if (own_ready_) {
      sound_mgr().play("bling");
      ready_.text = tr("Bereit! (Warten...)");
      restyle(ready_, READY_ON_LOOK);
    } else {
      ready_.text = tr("Bereit Melden!");
      restyle(ready_, READY_LOOK);
    }
    entry_.client->send(make_ready(own_ready_));
  }

  // A mode text that can't be parsed counts as Race, for the caption as well as for the next click
  // on the mode button.
  BattleMode mode() const { return parse_battle_mode(lobby_.settings.mode).value_or(BattleMode::Race); }

  void caption_settings() {
    mode_.text = mode_caption(mode());
    target_.text = target_caption(lobby_.settings.target_height);
    drop_.text = drop_time_caption(lobby_.settings.drop_seconds);
  }

  // The way out without a battle: the client disconnects first, then a host stops the server.
  std::optional<MatchStart> leave() {
    entry_.client->disconnect();
    if (entry_.is_host) menu_.cleanup_server();
    return std::nullopt;
  }

  void draw() {
    Canvas& c = menu_.screen();
    const MenuFonts& f = menu_.fonts();
    draw_menu_card(menu_, l_.card);
    c.draw_text_centered(f.modal_title, std::string(utf8::prefix(lobby_.settings.server_name, 20)), ACCENT_COLOR,
                         l_.center_x, l_.title_y);
    draw_code_box();
    draw_slots();
    draw_settings();
    cancel_.draw(c, f.btn);
    // Done before drawing and never undone, because toggle_ready() can't be reached after a loss.
    if (lost_) restyle(ready_, INERT_LOOK);
    ready_.draw(c, f.btn);
    if (lost_)
      c.draw_text_centered(f.small, tr("Verbindung zum Raum verloren!"), DANGER_COLOR, l_.center_x, l_.status_y);
    // Drawn last so that the focus mark lies on top of the buttons.
    focus_.draw(c, focusable(), l_.c);
  }

  void draw_code_box() {
    Canvas& c = menu_.screen();
    const MenuFonts& f = menu_.fonts();
    c.fill_rounded_rect(l_.code_box, 8, CODE_BOX_FILL);
    c.outline_rounded_rect(l_.code_box, 8, 1, ACCENT_COLOR);
    const int mid = l_.code_box.y + l_.code_box.h / 2;
    LucideIcons::draw(c, entry_.computer_room ? "lock" : "share-2",
                      {l_.share_x, mid - l_.share_icon / 2, l_.share_icon, l_.share_icon}, ACCENT_COLOR);
    if (entry_.computer_room) {
      // Left-aligned like the code, shrunk to the box where the window is small.
      const int room = l_.code_box.x + l_.code_box.w - (l_.share_x - l_.code_box.x) - l_.code_text_x;
      // The drawing call takes a centre, so half the width is added to the left edge: a 200 wide
      // text at 140 is centred on 240.
      const int width = std::min(f.btn.measure(tr(COMPUTER_ROOM_TEXT)).w, room);
      draw_text_fitted(c, f.btn, tr(COMPUTER_ROOM_TEXT), TEXT_COLOR, {l_.code_text_x + width / 2, mid}, room);
      return;
    }
    const TextSize size = f.btn.measure(trf("Raum-Code: {code}", {entry_.room_code}));
    c.draw_text(f.btn, trf("Raum-Code: {code}", {entry_.room_code}), TEXT_COLOR, l_.code_text_x, mid - size.h / 2);
    // Worked out anew each frame, so the button returns to its normal look by itself when the time
    // is up.
    const bool copied = clock::ticks_ms() < copied_until_;
    copy_.icon_name = copied ? "check" : "copy";
    copy_.bg_color = copied ? COPIED_FILL : PANEL_BG;
    copy_.border_color = copied ? SUCCESS_COLOR : PANEL_BORDER;
    copy_.text_color = copied ? COPIED_TEXT : ACCENT_COLOR;
    copy_.draw(c, f.btn);
  }

  void draw_slots() {
    Canvas& c = menu_.screen();
    const MenuFonts& f = menu_.fonts();
    // Both slots are drawn even when fewer players are known. Each list is checked for its own
    // length: a missing name shows the waiting text, a missing ready flag counts as not ready, a
    // missing rating draws nothing.
    for (std::size_t i = 0; i < 2; ++i) {
      const SDL_Rect& slot = l_.slots[i];
      c.fill_rounded_rect(slot, 8, SLOT_FILL);
      c.outline_rounded_rect(slot, 8, 1, PANEL_BORDER);
      const std::string name = i < lobby_.players.size() ? lobby_.players[i] : tr("(Warte auf Mitspieler...)");
      const int x = slot.x + l_.slot_text_dx;
      c.draw_text(f.btn, trf("Spieler {n}: {name}", {std::to_string(i + 1), name}), TEXT_COLOR, x,
                  slot.y + l_.slot_name_dy);
      const bool ready = i < lobby_.ready.size() && lobby_.ready[i];
      c.draw_text(f.small, ready ? tr("BEREIT") : tr("Nicht Bereit"), ready ? SUCCESS_COLOR : WARNING_COLOR, x,
                  slot.y + l_.slot_ready_dy);
      if (i < lobby_.ratings.size() && lobby_.ratings[i]) draw_rating(slot, *lobby_.ratings[i]);
    }
  }

  // A signed-in player's battle rating (from a game server), right in its slot.
  void draw_rating(const SDL_Rect& slot, const SeatRating& rating) {
    const MenuFonts& f = menu_.fonts();
    const std::string points = std::to_string(rating.rating);
    const std::string text =
        rating.provisional ? trf("Wertung {rating} (vorläufig)", {points}) : trf("Wertung {rating}", {points});
    // Measured to align the text's right end: slot x 50, width 400, margin 10 and text width 90
    // start it at 350 and end it at 440.
    const int w = f.small.measure(text).w;
    menu_.screen().draw_text(f.small, text, TEXT_MUTED, slot.x + slot.w - l_.slot_text_dx - w,
                             slot.y + l_.slot_ready_dy);
  }

  void draw_settings() {
    Canvas& c = menu_.screen();
    const MenuFonts& f = menu_.fonts();
    const char* hint = entry_.is_host ? tr("Spieleinstellungen (Klicke zum Ändern):")
                                      : tr("Spieleinstellungen (Vom Host festgelegt):");
    c.draw_text(f.small, hint, TEXT_MUTED, l_.hint_x, l_.hint_y);
    for (PastelButton* button : {&mode_, &target_, &drop_}) {
      // Restyled as inert while a guest; a guest who becomes host keeps the look.
      if (!entry_.is_host) restyle(*button, INERT_LOOK);
      button->draw(c, f.small);
    }
  }

  MenuHost& menu_;
  WaitingRoomEntry entry_;
  LobbyView lobby_;
  WaitingRoomLayout l_;
  // Starts false to match the unready message that run() sends first.
  bool own_ready_ = false;
  bool lost_ = false;     // the connection ended by itself; only leaving is left
  bool refused_ = false;  // the server refused this player (its "ERROR" message)
  // 0 lies in the past, so no feedback shows before the first click.
  std::uint64_t copied_until_ = 0;  // clock ms
  FocusRing focus_;
  // The positions and sizes given to the buttons here are replaced by layout() before the first
  // event or drawing.
  PastelButton copy_{0, 0, 36, 36, "", "copy", PANEL_BG, BUTTON_HOVER_BG, ACCENT_COLOR, PANEL_BORDER, 8, false};
  PastelButton mode_{0, 0, 10, 10, "", "flag", PANEL_BG, BUTTON_HOVER_BG, TEXT_COLOR, PANEL_BORDER, 10};
  PastelButton target_{0, 0, 10, 10, "", "castle", PANEL_BG, BUTTON_HOVER_BG, TEXT_COLOR, PANEL_BORDER, 10};
  PastelButton drop_{0, 0, 10, 10, "", "timer", PANEL_BG, BUTTON_HOVER_BG, TEXT_COLOR, PANEL_BORDER, 10};
  PastelButton cancel_{
      0, 0, 10, 10, tr("Abbrechen"), "x", {255, 240, 240}, {255, 228, 228}, {195, 45, 45}, {245, 140, 140}, 12};
  PastelButton ready_{0,
                      0,
                      10,
                      10,
                      tr("Bereit Melden!"),
                      "check",
                      READY_LOOK.face,
                      READY_LOOK.hover,
                      READY_LOOK.text,
                      READY_LOOK.border,
                      12};
};

}  // namespace

std::optional<MatchStart> _wait_in_lobby(MenuHost& menu, WaitingRoomEntry entry) {
  // run() uses the client at once, so an entry without one ends here as if the player had left.
  if (!entry.client) return std::nullopt;
  WaitingRoom room(menu, std::move(entry));
  return room.run();
}

}  // namespace wt
