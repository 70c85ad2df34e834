// The desktop backend's menus: a window's menu bar as FLTK menu items, and the
// guard that keeps FLTK's open menu from the input it crashes on.
//
// Implemented: the bar's titles and their popups; "&" mnemonics; an item's
// Control letter (MenuItem::control_key) as its FLTK shortcut, which FLTK shows at
// the right ("Ctrl+A") and acts on only while the menu is open; other text after
// the tab shown after the item's text; separators, grayed items, and check marks
// drawn from our flags only (FLTK flips a toggle's own mark before its callback).
// Choosing an item posts Command with its id (the item's argument) to the window.
// While a popup is open the menu gets the keys it can safely act on and only key
// releases are posted; while it closes, input is the program's (see fltk_menus.cpp).
//
// Lacking: Up, BackSpace and Shift+Tab in an open menu (FLTK 1.3.8 crashes on
// them; Down and Tab move through the items, Tab wrapping round); shortcuts other
// than Control letters as keys; submenus inside popups; timer and paint messages
// while a menu is open (FLTK's menu loop holds the program's wait: they come when
// it closes).
#pragma once

#include <FL/Fl_Menu_Item.H>
#include <FL/Fl_Window.H>

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "../platform.h"

namespace plat::fltk {

class NativeWindow;

// The FLTK side of a menu bar: items point into labels, so both live together.
struct MenuModel {
    std::deque<std::string> labels;
    std::vector<Fl_Menu_Item> items;
};

// Once, when the display opens, before any menu is built: the label types that
// draw popup items with room for a check mark.
void register_menu_labels();

// The FLTK items of menu bar bar (platform.h's menus), as they stand now. Called
// whenever the bar or one of its popups changes.
std::unique_ptr<MenuModel> build_menu(MenuId bar);

// While a popup of a menu bar holds FLTK's grab (open, or closing), what becomes
// of input event (FL_PUSH, FL_KEYDOWN, ...) sent to window: the value the event
// dispatch returns. w is our live window of the event, or null. nullopt when no
// menu holds the grab or event is not input: the caller handles it as usual.
std::optional<int> while_menu_grabs(int event, NativeWindow* w, Fl_Window* window);

}  // namespace plat::fltk
