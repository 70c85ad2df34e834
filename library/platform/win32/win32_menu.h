// A window's menu bar as a native Windows menu, built from the platform's menu
// records.
#pragma once

#include <windows.h>

#include "../platform.h"

namespace plat::win32 {

// A native menu bar holding bar's items: each item with a popup as that popup
// (separators, check marks and grayed items as the flags say), each other item as
// a command of the bar. The texts keep their "&" mnemonics and the shortcut text
// after the tab, which Windows shows at the right of the item. Choosing an item
// sends the window WM_COMMAND with the item's command id. Null when bar is no menu.
// The caller owns the result (SetMenu hands it to the window, which destroys it
// with itself).
HMENU build_menu_bar(MenuId bar);

}  // namespace plat::win32
