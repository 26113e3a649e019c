// The button and the text field of every screen. Neither knows the UI scale:
// the owning screen sets the rectangle (and a button's corner radius) every frame
// and hands in the fonts. Behaviour is events in, fields out, so it is tested
// without drawing; draw() only reads the fields (a button's draw also plays one
// frame of its press animation).
#pragma once

#include <SDL.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/config.h"
#include "render/canvas.h"
#include "render/fonts.h"

namespace wt {

// Plays the widget sounds "hover" and "click"; by default through sound_mgr().
// Tests install a recorder; an empty function restores the default.
using WidgetSound = std::function<void(std::string_view name)>;
void set_widget_sound(WidgetSound sound);

inline constexpr Rgb BUTTON_HOVER_BG{235, 244, 255};
inline constexpr Rgb WIDGET_HOVER_INK{25, 40, 75};  // caption and icons under the pointer

// Scale and lift of a button in one frame.
struct ButtonPose {
  double scale_x = 1.0;
  double scale_y = 1.0;
  double offset_y = 0.0;  // pixels, negative is up
};

// The rectangle a button is drawn in: the resting rectangle scaled (at least
// 10 x 10) about its centre, moved down by the offset (truncated).
SDL_Rect posed_rect(const SDL_Rect& rest, const ButtonPose& pose);

// Where icon and caption go inside the drawn rectangle. The caption's width is
// the drawn width: squeezed to the room for text when wider than that room and
// the room exceeds 20 pixels, else its own width.
struct ButtonContent {
  std::optional<SDL_Rect> icon;
  SDL_Rect caption{0, 0, 0, 0};
};
ButtonContent layout_button_content(const SDL_Rect& drawn, bool has_icon, bool has_caption, TextSize caption);

// Whether a caption in `font` fits a button with an icon in `rect` unsqueezed.
bool corner_tab_fits(const Font& font, std::string_view caption, const SDL_Rect& rect);

class PastelButton {
 public:
  PastelButton(int x, int y, int width, int height, std::string text, std::string icon_name = {},
               Rgb bg_color = PANEL_BG, Rgb hover_color = BUTTON_HOVER_BG, Rgb text_color = TEXT_COLOR,
               Rgb border_color = PANEL_BORDER, int radius = 12, bool has_shadow = true);

  // Pointer motion updates the hover state (area: rect grown by 2 pixels) and
  // plays "hover" on entering; a left press within rect grown by 3 pixels
  // starts the squash, plays "click" and returns true. All else returns false.
  bool handle_event(const SDL_Event& event);

  // One frame of the animation: lowers the press squash by 0.12 and returns this
  // frame's pose (hover wobble on clock time, squash per drawn frame).
  ButtonPose animate();

  // Draws the button for this frame (runs animate() first).
  void draw(Canvas& canvas, const Font& font);

  SDL_Rect rect;
  std::string text;       // empty: an icon-only button
  std::string icon_name;  // of the icon set; empty: none
  Rgb bg_color;
  Rgb hover_color;
  Rgb text_color;
  Rgb border_color;
  int radius;
  bool has_shadow;
  bool is_hovered = false;
  double hover_start_time = 0.0;  // clock seconds when the pointer entered
  double click_squash = 0.0;      // 1.0 right after a press, down to 0 over nine frames
};

// The tail of `shown` that fits `room` pixels together with the caret: leading
// characters are dropped one at a time until text + caret fit or the text is empty.
std::string visible_tail(std::string_view shown, std::string_view caret, int room,
                         const std::function<int(std::string_view)>& width_of);

class TextInputField {
 public:
  TextInputField(int x, int y, int width, int height, std::string label, std::string value = {},
                 bool is_password = false, int max_len = 32, bool numeric_only = false);

  // Focus clicks, the eye toggle of password fields, typing (SDL_TEXTINPUT) and
  // the editing keys. True when the event was taken as a command (eye toggle,
  // paste, clear); false otherwise, also after ordinary typing.
  bool handle_event(const SDL_Event& event);

  // The eye toggle: 34 x 32 pixels at the right end of the box (not scaled).
  SDL_Rect eye_rect() const;
  // The value as shown: one "•" per character for a masked password.
  std::string shown_text() const;
  // Whether the caret shows now: while active, 400 ms on, 400 ms off.
  bool caret_visible() const;
  // The eye toggle's icon: "eye-off" while the password shows, else "eye".
  std::string_view eye_icon_name() const { return show_password ? "eye-off" : "eye"; }

  void draw(Canvas& canvas, const Font& label_font, const Font& text_font);

  SDL_Rect rect;
  std::string label;  // drawn above the box; empty: none
  std::string value;  // UTF-8
  bool is_password;
  bool show_password = false;
  bool active = false;
  int max_len;  // characters
  bool numeric_only;

 private:
  void append(std::string_view text);
  void paste();
};

}  // namespace wt
