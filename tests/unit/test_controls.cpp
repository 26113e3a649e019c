// The player's key bindings: rebinding with its refusals, the settings file, the
// help bar and the play input that follows them.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "core/layout.h"
#include "display/controls.h"
#include "game/play_input.h"
#include "support/temp_dir.h"

using namespace wt;

namespace {

// Short names for the two devices keep the rebind calls and the case table below readable; a code
// is only meaningful together with its device, since keys and pad buttons are bound separately.
constexpr InputDevice KEYS = InputDevice::Keyboard, PAD = InputDevice::Gamepad;

// Zeroing the event first leaves every field not set here, such as the key's repeat count and
// modifiers, at 0, so it reads as a plain first press. Passing SDL_KEYUP gives the matching
// release.
SDL_Event press(SDL_Keycode key, Uint32 type = SDL_KEYDOWN) {
  SDL_Event e{};
  e.type = type;
  e.key.keysym.sym = key;
  return e;
}

SDL_Event pad(Uint8 button, Uint32 type = SDL_CONTROLLERBUTTONDOWN) {
  SDL_Event e{};
  e.type = type;
  e.cbutton.button = button;
  return e;
}

// The temporary stream is destroyed at the end of the statement, which flushes and closes the file
// before the next line reads it.
void write_text(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

// J / L move, I turns, Return drops, the pad's B drops: a left-handed set.
KeyBindings left_handed() {
  // Each rebind is checked with EXPECT because gtest's ASSERT needs a function returning void.
  // Slot 1 of MoveLeft is cleared as well, so that J is its only key and A is free; the tests
  // below rely on both.
  KeyBindings b = KeyBindings::standard();
  EXPECT_TRUE(rebind(b, KEYS, PlayAction::MoveLeft, 0, SDLK_j).ok);
  EXPECT_TRUE(rebind(b, KEYS, PlayAction::MoveLeft, 1, NO_BINDING).ok);
  EXPECT_TRUE(rebind(b, KEYS, PlayAction::MoveRight, 0, SDLK_l).ok);
  EXPECT_TRUE(rebind(b, KEYS, PlayAction::RotateCw, 0, SDLK_i).ok);
  EXPECT_TRUE(rebind(b, KEYS, PlayAction::Drop, 0, SDLK_RETURN).ok);
  EXPECT_TRUE(rebind(b, PAD, PlayAction::Drop, 0, SDL_CONTROLLER_BUTTON_B).ok);
  return b;
}

}  // namespace

TEST(Controls, RebindRefusesFixedAndTakenKeysWithAMessage) {
  KeyBindings b = KeyBindings::standard();
  // The cases run in order on one set of bindings, so a refused case must leave it unchanged for
  // the next. Apart from giving Drop the key it already has, only Q for RotateCcw succeeds.
  const struct {
    InputDevice device;
    PlayAction action;
    std::size_t slot;
    int code;
    bool ok;
    const char* message;
  } cases[] = {
      {KEYS, PlayAction::Drop, 1, SDLK_d, false, "'D' ist schon für 'Nach rechts' belegt!"},
      {KEYS, PlayAction::Drop, 1, SDLK_SPACE, false, "'Leertaste' ist schon für 'Drop' belegt!"},
      {KEYS, PlayAction::Drop, 0, SDLK_SPACE, true, ""},  // the key it already holds
      {KEYS, PlayAction::Pause, 0, SDLK_ESCAPE, false, "Esc und F11 bleiben fest belegt!"},
      {KEYS, PlayAction::RotateCcw, 0, SDLK_F11, false, "Esc und F11 bleiben fest belegt!"},
      {PAD, PlayAction::Pause, 1, SDL_CONTROLLER_BUTTON_BACK, false, "Back bleibt fest belegt!"},
      {PAD, PlayAction::Drop, 1, SDL_CONTROLLER_BUTTON_X, false, "'X' ist schon für 'Zurückdrehen' belegt!"},
      {KEYS, PlayAction::RotateCcw, 0, SDLK_q, true, ""},
      {KEYS, PlayAction::RotateCcw, 7, SDLK_e, false, ""},  // no such slot
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    const RebindResult r = rebind(b, c.device, c.action, c.slot, c.code);
    EXPECT_EQ(r.ok, c.ok);
    EXPECT_EQ(r.message, c.message);
  }
  EXPECT_EQ(b.action_for_key(SDLK_q), PlayAction::RotateCcw);
  EXPECT_EQ(b.action_for_key(SDLK_d), PlayAction::MoveRight);  // refusals changed nothing
  EXPECT_FALSE(b.action_for_key(SDLK_ESCAPE));
}

TEST(Controls, HelpBarNamesThePlayersKeys) {
  // The standard text is also kept as a layout constant, so a changed standard key or label has to
  // be changed there too.
  EXPECT_EQ(help_bar_text(KeyBindings::standard()), layout::HELP_BAR_TEXT);
  EXPECT_EQ(help_bar_text(left_handed()), "[MAUS/J/L] Bewegen  |  [RECHTSKLICK/RAD/I] Drehen  |  [EINGABE/KLICK] Drop");
  KeyBindings none = KeyBindings::standard();
  // Writing the slots directly skips the checks in rebind. With no key left, the key part goes
  // together with its slash, while the mouse parts stay because they are not bindings.
  for (const PlayAction a : {PlayAction::MoveLeft, PlayAction::MoveRight, PlayAction::RotateCw, PlayAction::Drop}) {
    none.slots(KEYS, a).fill(NO_BINDING);
  }
  EXPECT_EQ(help_bar_text(none), "[MAUS] Bewegen  |  [RECHTSKLICK/RAD] Drehen  |  [KLICK] Drop");
}

TEST(Controls, SettingsFileRoundTripAndUntrustedContents) {
  test::TempDir dir;
  const std::string path = dir.file("controls_settings.json"), alt = dir.file("alt.json");
  EXPECT_EQ(read_key_bindings(path, alt), KeyBindings::standard());  // no file yet

  const KeyBindings mine = left_handed();
  ASSERT_TRUE(write_key_bindings(path, mine));
  EXPECT_EQ(read_key_bindings(path, alt), mine);
  std::ifstream in(path);
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  // The closing bracket straight after the one name shows that empty slots are left out of the
  // file rather than written as blanks.
  EXPECT_NE(text.find("\"move_left\": [\n      \"J\"\n    ]"), std::string::npos) << text;
  EXPECT_NE(text.find("\"drop\": [\n      \"b\"\n    ]"), std::string::npos) << text;

  write_text(alt, R"({"keyboard": {"drop": ["Return"]}})");
  EXPECT_EQ(read_key_bindings(dir.file("missing.json"), alt).action_for_key(SDLK_RETURN), PlayAction::Drop);

  // The alternative file still binds Return to Drop here, so getting the standard set shows that
  // it is read only when the first file is missing, not when that one is broken.
  for (const char* broken : {"{kaputt", "[1]", "", R"({"keyboard": 5, "gamepad": {"drop": "a"}})"}) {
    SCOPED_TRACE(broken);
    write_text(path, broken);
    EXPECT_EQ(read_key_bindings(path, alt), KeyBindings::standard());
  }
  // Unknown names, fixed keys and a key taken earlier are skipped; an empty list
  // unbinds; an action not named keeps its keys unless another took one.
  write_text(path, R"({"keyboard": {"move_left": ["Nonsense", "Escape", "D", 7], "move_right": ["D", "Left"],
                                    "drop": []}})");
  const KeyBindings b = read_key_bindings(path, alt);
  // Of the four entries only D is usable, and it moves up to slot 0. D is then taken when
  // move_right is read, but Left is free because move_left's own list replaced its standard keys,
  // so move_right ends up with Left alone.
  EXPECT_EQ(b.slots(KEYS, PlayAction::MoveLeft), (KeyBindings::Slots{SDLK_d, NO_BINDING, NO_BINDING}));
  EXPECT_EQ(b.slots(KEYS, PlayAction::MoveRight), (KeyBindings::Slots{SDLK_LEFT, NO_BINDING, NO_BINDING}));
  EXPECT_FALSE(b.action_for_key(SDLK_SPACE));
  EXPECT_EQ(b.slots(KEYS, PlayAction::RotateCw), KeyBindings::standard().slots(KEYS, PlayAction::RotateCw));
  // The file has no gamepad section, which leaves the pad's bindings at their standard values.
  EXPECT_EQ(b.slots(PAD, PlayAction::Drop), KeyBindings::standard().slots(PAD, PlayAction::Drop));
}

TEST(Controls, PlayInputFollowsTheBindings) {
  const KeyBindings b = left_handed();
  const AimFrame aim{};
  // The sign of steps gives the direction: -1 is one step left for a move and one turn back for a
  // rotation.
  EXPECT_EQ(piece_command(press(SDLK_j), aim, b)->steps, -1);
  EXPECT_FALSE(piece_command(press(SDLK_a), aim, b));  // given away
  EXPECT_EQ(piece_command(press(SDLK_RETURN), aim, b)->kind, PieceCommand::Kind::Drop);
  EXPECT_FALSE(piece_command(press(SDLK_SPACE), aim, b));
  EXPECT_EQ(piece_command(pad(SDL_CONTROLLER_BUTTON_B), aim, b)->kind, PieceCommand::Kind::Drop);
  EXPECT_EQ(piece_command(pad(SDL_CONTROLLER_BUTTON_X), aim, b)->steps, -1);  // a turn back

  // Pause is rebound on a copy, so the held-key checks further down still run on the left-handed
  // set.
  KeyBindings paused = b;
  ASSERT_TRUE(rebind(paused, KEYS, PlayAction::Pause, 0, SDLK_TAB).ok);
  EXPECT_EQ(pause_request(press(SDLK_TAB), paused), PauseRequest::Toggle);
  EXPECT_FALSE(pause_request(press(SDLK_p), paused));

  HeldKeyTracker held(b);
  held.on_event(press(SDLK_j));
  // A is pressed and never released: if it still counted as a left key, left would stay held after
  // J is let go.
  held.on_event(press(SDLK_a));
  EXPECT_TRUE(held.held().left);
  held.on_event(press(SDLK_j, SDL_KEYUP));
  EXPECT_FALSE(held.held().left);  // A steers nothing any more
  // The left-handed set changes only Drop on the pad, so the D-pad still steers.
  held.on_event(pad(SDL_CONTROLLER_BUTTON_DPAD_RIGHT));
  EXPECT_TRUE(held.held().right);
}
