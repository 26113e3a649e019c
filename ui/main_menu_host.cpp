/*
 * Hands the menu's current fonts to the lobby screens.
 */
#include "ui/main_menu_host.h"

namespace wt {

MenuFonts MainMenuHost::fonts() const {
  // The order must match MenuFonts.
  return {menu_.font_logo, menu_.font_modal_title, menu_.font_sub, menu_.font_btn, menu_.font_main, menu_.font_small};
}

}  // namespace wt
