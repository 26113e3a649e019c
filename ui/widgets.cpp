/*
 * Handles input, animation and drawing for a push button and a single-line text field. SDL events
 * change fields such as hover time, squash, focus and value; draw() later turns those fields into
 * canvas calls. A button's hit tests use its resting rectangle, while its drawing passes through
 * animate(), posed_rect() and layout_button_content() in that order. Typed and pasted text both
 * end in append(), which applies the character filter and the length limit. Both widgets play
 * their sounds through one shared, replaceable function.
 */
#include "ui/widgets.h"

#include <algorithm>
#include <cmath>

#include "audio/sound_manager.h"
#include "core/clock.h"
#include "core/utf8.h"
#include "net/clipboard/clipboard.h"
#include "render/icons.h"

namespace wt {
namespace {

constexpr Rgb BUTTON_SHADOW{222, 230, 242};
constexpr Rgb FIELD_ACTIVE_BG{255, 255, 255};
constexpr Rgb FIELD_IDLE_BG{248, 251, 255};
constexpr Rgb EYE_HOVER_BG{230, 242, 255};
constexpr Rgb EYE_IDLE_BG{242, 246, 252};
constexpr int HOVER_MARGIN = 2;  // pixels around the button that count as over it
constexpr int CLICK_MARGIN = 3;  // pixels around the button that still click it
constexpr double SQUASH_STEP = 0.12;  // press squash lost per drawn frame
constexpr std::uint64_t CARET_PERIOD_MS = 400;
constexpr std::string_view MASK_CHAR = "•";

// The function-local static is built on first use, so a sound function can be installed at any
// time without depending on the initialization order of globals.
WidgetSound& widget_sound() {
  static WidgetSound sound;
  return sound;
}

void play_widget_sound(std::string_view name) {
  if (widget_sound()) {
    widget_sound()(name);
  } else {
    sound_mgr().play(name);
  }
}

double clock_seconds() { return static_cast<double>(clock::ticks_ms()) / 1000.0; }

// SDL_PointInRect leaves out the right and bottom edges: with x 10, width 100 and margin 2, the
// columns 8 to 111 count as inside.
bool inside_grown(const SDL_Rect& rect, int margin, int x, int y) {
  const SDL_Rect grown{rect.x - margin, rect.y - margin, rect.w + 2 * margin, rect.h + 2 * margin};
  const SDL_Point point{x, y};
  return SDL_PointInRect(&point, &grown) == SDL_TRUE;
}

bool command_held(Uint16 mod) { return (mod & (KMOD_CTRL | KMOD_GUI)) != 0; }

}  // namespace

void set_widget_sound(WidgetSound sound) { widget_sound() = std::move(sound); }

// ---- button -----------------------------------------------------------------

bool corner_tab_fits(const Font& font, std::string_view caption, const SDL_Rect& rect) {
  const TextSize size = font.measure(caption);
  // Asks the same layout that draw() uses, at the resting size, so the answer follows any change
  // to icon size, gap or padding made there.
  return layout_button_content(rect, true, true, size).caption.w == size.w;
}

SDL_Rect posed_rect(const SDL_Rect& rest, const ButtonPose& pose) {
  const int w = std::max(10, static_cast<int>(rest.w * pose.scale_x));
  const int h = std::max(10, static_cast<int>(rest.h * pose.scale_y));
  // Scaling about the centre keeps the button in place. A resting 100 x 40 button at 0,0 on the
  // first frame after a press, not hovered, has scale 0.9648 and becomes 96 x 38 at 2,1.
  const int cx = rest.x + rest.w / 2;
  const int cy = rest.y + rest.h / 2 + static_cast<int>(pose.offset_y);
  return {cx - w / 2, cy - h / 2, w, h};
}

ButtonContent layout_button_content(const SDL_Rect& drawn, bool has_icon, bool has_caption, TextSize caption) {
  ButtonContent content;
  // A room of 20 pixels or less leaves the caption at its own width, since squeezing it further
  // would make it unreadable or even give a negative width.
  const auto squeezed = [](int width, int room) { return width > room && room > 20 ? room : width; };
  if (!has_caption) {
    if (has_icon) {
      const int size = std::max(14, static_cast<int>(std::min(drawn.h * 0.55, drawn.w * 0.55)));
      content.icon = SDL_Rect{drawn.x + floor_half(drawn.w - size), drawn.y + floor_half(drawn.h - size), size, size};
    }
    return content;
  }
  if (has_icon) {
    const int size = std::max(14, static_cast<int>(std::min(drawn.h * 0.46, drawn.w * 0.46)));
    const int gap = std::max(4, static_cast<int>(drawn.h * 0.16));
    // Icon, gap and caption are centred as one group, and 16 pixels stay free at the sides. For a
    // 200 x 40 button with a 100 pixel caption, the icon is 18, the gap 6 and the room 160, so the
    // 124 pixel group starts 38 pixels in.
    const int width = squeezed(caption.w, drawn.w - size - gap - 16);
    const int left = drawn.x + floor_half(drawn.w - (size + gap + width));
    content.icon = SDL_Rect{left, drawn.y + floor_half(drawn.h - size), size, size};
    content.caption = {left + size + gap, drawn.y + floor_half(drawn.h - caption.h), width, caption.h};
  } else {
    const int width = squeezed(caption.w, drawn.w - 16);
    content.caption = {drawn.x + floor_half(drawn.w - width), drawn.y + floor_half(drawn.h - caption.h), width,
                       caption.h};
  }
  return content;
}

PastelButton::PastelButton(int x, int y, int width, int height, std::string text_, std::string icon_name_,
                           Rgb bg_color_, Rgb hover_color_, Rgb text_color_, Rgb border_color_, int radius_,
                           bool has_shadow_)
    : rect{x, y, width, height},
      text(std::move(text_)),
      icon_name(std::move(icon_name_)),
      bg_color(bg_color_),
      hover_color(hover_color_),
      text_color(text_color_),
      border_color(border_color_),
      radius(radius_),
      has_shadow(has_shadow_) {}

bool PastelButton::handle_event(const SDL_Event& event) {
  if (event.type == SDL_MOUSEMOTION) {
    const bool over = inside_grown(rect, HOVER_MARGIN, event.motion.x, event.motion.y);
    // Only the change from outside to inside restarts the wobble and plays the sound; without this
    // test every small movement over the button would do both again.
    if (over && !is_hovered) {
      hover_start_time = clock_seconds();
      play_widget_sound("hover");
    }
    is_hovered = over;
    return false;
  }
  if (event.type == SDL_MOUSEBUTTONDOWN && event.button.button == SDL_BUTTON_LEFT &&
      inside_grown(rect, CLICK_MARGIN, event.button.x, event.button.y)) {
    click_squash = 1.0;
    play_widget_sound("click");
    return true;
  }
  return false;
}

// Changes click_squash, so it must run once per drawn frame; a second call would make the press
// fade twice as fast. The wobble depends on the clock instead and keeps its speed at any frame
// rate.
ButtonPose PastelButton::animate() {
  ButtonPose pose;
  const bool squashing = click_squash > 0.001;
  if (squashing) click_squash = std::max(0.0, click_squash - SQUASH_STEP);
  if (is_hovered) {
    // A springy wobble after the pointer enters: 16 rad/s, decaying at 6.5/s.
    const double t = std::max(0.0, clock_seconds() - hover_start_time);
    // Zero at the moment of entry, so the button does not jump. After 0.1 s it is about 0.52: the
    // button is 1.8% wider, 1.8% flatter and lifted by about one pixel.
    const double wobble = std::sin(16.0 * t) * std::exp(-6.5 * t);
    const double press = squashing ? click_squash * 0.06 : 0.0;
    pose.scale_x = 1.0 + 0.035 * wobble - press;
    pose.scale_y = 1.0 - 0.035 * wobble - press;
    pose.offset_y = -2.0 * wobble;
  } else if (squashing) {
    pose.scale_x = pose.scale_y = 1.0 - 0.04 * click_squash;
  }
  return pose;
}

void PastelButton::draw(Canvas& canvas, const Font& font) {
  const SDL_Rect drawn = posed_rect(rect, animate());
  if (has_shadow) canvas.fill_rounded_rect({drawn.x + 2, drawn.y + 3, drawn.w, drawn.h}, radius, BUTTON_SHADOW);
  canvas.fill_rounded_rect(drawn, radius, is_hovered ? hover_color : bg_color);
  if (is_hovered) {
    canvas.outline_rounded_rect(drawn, radius, 2, ACCENT_COLOR);
  } else {
    canvas.outline_rounded_rect(drawn, radius, 1, border_color);
  }

  // An icon beside a caption in the default ink takes the accent colour; with a custom text colour
  // it matches the caption instead.
  const Rgb icon_color = is_hovered ? WIDGET_HOVER_INK : (text_color == TEXT_COLOR ? ACCENT_COLOR : text_color);
  const Rgb caption_color = is_hovered ? WIDGET_HOVER_INK : text_color;
  TextSize caption_size;
  SDL_Texture* caption = text.empty() ? nullptr : canvas.text_texture(font, text, caption_color, &caption_size);
  const ButtonContent content = layout_button_content(drawn, !icon_name.empty(), !text.empty(), caption_size);
  if (content.icon) LucideIcons::draw(canvas, icon_name, *content.icon, icon_color);
  if (caption != nullptr) {
    // A squeezed caption is scaled smoothly to its narrower width.
    if (content.caption.w != caption_size.w) SDL_SetTextureScaleMode(caption, SDL_ScaleModeLinear);
    canvas.draw_image(caption, ImageDraw{content.caption});
  }
}

// ---- text field ---------------------------------------------------------------

std::string visible_tail(std::string_view shown, std::string_view caret, int room,
                         const std::function<int(std::string_view)>& width_of) {
  // Measures again after every dropped character, because glyph widths differ. At 10 pixels per
  // glyph, "abcdef" with a caret in 40 pixels becomes "def". Empty text ends the loop even when
  // the caret alone is too wide.
  std::string tail(shown);
  while (!tail.empty() && width_of(tail + std::string(caret)) > room) tail = utf8::drop_first(tail);
  return tail;
}

// The initial value is taken as given; max_len and numeric_only take effect only when text is
// appended.
TextInputField::TextInputField(int x, int y, int width, int height, std::string label_, std::string value_,
                               bool is_password_, int max_len_, bool numeric_only_)
    : rect{x, y, width, height},
      label(std::move(label_)),
      value(std::move(value_)),
      is_password(is_password_),
      max_len(max_len_),
      numeric_only(numeric_only_) {}

SDL_Rect TextInputField::eye_rect() const { return {rect.x + rect.w - 40, rect.y + floor_half(rect.h - 32), 34, 32}; }

std::string TextInputField::shown_text() const {
  if (!is_password || show_password) return value;
  std::string masked;
  // Counts characters, not bytes, so "né" with its three UTF-8 bytes shows two dots.
  for (std::size_t i = utf8::length(value); i > 0; --i) masked += MASK_CHAR;
  return masked;
}

// Counts from the shared clock, not from the moment of focus: visible for ticks 0 to 399, hidden
// for 400 to 799, and so on.
bool TextInputField::caret_visible() const { return active && (clock::ticks_ms() / CARET_PERIOD_MS) % 2 == 0; }

// Appends typed or pasted text: digit-only fields keep the digits, other fields
// everything but control characters; the value never exceeds max_len characters.
void TextInputField::append(std::string_view text) {
  const std::string accepted = numeric_only ? utf8::digits_only(text) : utf8::without_controls(text);
  // Cuts by characters after joining, so a long paste is shortened rather than refused: "abc" plus
  // "defg" with max_len 5 gives "abcde". The lower bound of 0 keeps a negative max_len from
  // turning into a huge unsigned count.
  value = std::string(utf8::prefix(value + accepted, static_cast<std::size_t>(std::max(0, max_len))));
}

void TextInputField::paste() {
  const std::string pasted = get_from_clipboard();
  if (!pasted.empty()) append(pasted);
}

bool TextInputField::handle_event(const SDL_Event& event) {
  if (event.type == SDL_MOUSEBUTTONDOWN && event.button.button == SDL_BUTTON_LEFT) {
    const SDL_Point point{event.button.x, event.button.y};
    const SDL_Rect eye = eye_rect();
    // Tested before the focus check because the eye lies inside the box; toggling it leaves the
    // focus as it was.
    if (is_password && SDL_PointInRect(&point, &eye)) {
      show_password = !show_password;
      play_widget_sound("click");
      return true;
    }
    // A press outside the box takes the focus away. Returning false lets the caller pass the same
    // press to its other fields, so that the old one loses focus as the new one gains it.
    active = SDL_PointInRect(&point, &rect) == SDL_TRUE;
    return false;
  }
  if (!active) return false;
  if (event.type == SDL_TEXTINPUT) {
    // Ctrl or Command with a letter is a command, not text; AltGr (which
    // Windows reports as Ctrl + Alt) still types @, € and the like.
    const Uint16 mod = static_cast<Uint16>(SDL_GetModState());
    const bool command = command_held(mod) && (mod & KMOD_ALT) == 0;
    if (!command && static_cast<int>(utf8::length(value)) < max_len) append(event.text.text);
    return false;
  }
  if (event.type != SDL_KEYDOWN) return false;
  const SDL_Keycode key = event.key.keysym.sym;
  if (command_held(event.key.keysym.mod)) {
    if (key == SDLK_v) {
      paste();
      return true;
    }
    // There is no selection in this field, so both shortcuts simply empty it.
    if (key == SDLK_u || key == SDLK_a) {
      value.clear();
      return true;
    }
  }
  // Reached with Ctrl or Command held as well, so Ctrl+Backspace also removes just one character.
  if (key == SDLK_BACKSPACE) {
    value = std::string(utf8::drop_last(value));
  } else if (key == SDLK_RETURN || key == SDLK_TAB) {
    active = false;  // screens that submit on Return look at the key themselves
  }
  return false;
}

void TextInputField::draw(Canvas& canvas, const Font& label_font, const Font& text_font) {
  if (!label.empty()) {
    // The label stands outside rect, ending 4 pixels above it, so the screen must leave space
    // there, and a click on the label does not focus the field.
    canvas.draw_text(label_font, label, TEXT_COLOR, rect.x, rect.y - 4 - label_font.measure(label).h);
  }
  canvas.fill_rounded_rect(rect, 8, active ? FIELD_ACTIVE_BG : FIELD_IDLE_BG);
  canvas.outline_rounded_rect(rect, 8, active ? 2 : 1, active ? ACCENT_COLOR : PANEL_BORDER);

  const std::string_view caret = caret_visible() ? "|" : "";
  // The text starts 12 pixels in. Subtracting 52 makes its room end at the eye's left edge, 40
  // pixels from the right; subtracting 20 leaves 8 pixels on that side.
  const int room = rect.w - (is_password ? 52 : 20);
  const std::string shown =
      visible_tail(shown_text(), caret, room, [&](std::string_view s) { return text_font.measure(s).w; }) +
      std::string(caret);
  // Clipped to the text's room; the clip the screen had is put back afterwards.
  SDL_Rect previous_clip;
  SDL_RenderGetClipRect(canvas.renderer(), &previous_clip);
  // SDL reports an empty rectangle when clipping is off, so this flag is needed to switch clipping
  // off again instead of restoring that empty rectangle.
  const bool had_clip = SDL_RenderIsClipEnabled(canvas.renderer()) == SDL_TRUE;
  canvas.set_clip(SDL_Rect{rect.x + 8, rect.y, room, rect.h});
  const int text_height = text_font.measure(shown).h;
  canvas.draw_text(text_font, shown, TEXT_COLOR, rect.x + 12, rect.y + rect.h / 2 - text_height / 2);
  canvas.set_clip(had_clip ? std::optional<SDL_Rect>(previous_clip) : std::nullopt);

  if (!is_password) return;
  const SDL_Rect eye = eye_rect();
  SDL_Point pointer;
  // The field keeps no hover state, so the pointer is asked for its position in each frame.
  SDL_GetMouseState(&pointer.x, &pointer.y);
  const bool over = SDL_PointInRect(&pointer, &eye) == SDL_TRUE;
  canvas.fill_rounded_rect(eye, 6, over ? EYE_HOVER_BG : EYE_IDLE_BG);
  canvas.outline_rounded_rect(eye, 6, 1, over ? ACCENT_COLOR : PANEL_BORDER);
  // The offsets 8 and 7 centre the 18 pixel icon in the 34 x 32 toggle.
  LucideIcons::draw(canvas, eye_icon_name(), {eye.x + 8, eye.y + 7, 18, 18}, over ? WIDGET_HOVER_INK : TEXT_MUTED);
}

}  // namespace wt
