// Native menu bars from the menu records (win32_menu.h).
#include "win32_menu.h"

#include <vector>

#include "win32_text.h"

namespace plat::win32 {
namespace {

// Each item is a string entry; only the checked and grayed bits of the record's flags are carried
// over to their MF_ counterparts.
UINT item_flags(const MenuItem& item) {
    UINT flags = MF_STRING;
    if (item.flags & kMenuChecked) flags |= MF_CHECKED;
    if (item.flags & kMenuGrayed) flags |= MF_GRAYED;
    return flags;
}

// Command ids travel in the low word of WM_COMMAND's wParam.
UINT_PTR command_of(const MenuItem& item) { return UINT_PTR(uint16_t(item.id)); }

// Separator records become lines, and their text and id are ignored. The result is null only when
// CreatePopupMenu fails.
HMENU build_popup(const std::vector<MenuItem>& items) {
    HMENU popup = CreatePopupMenu();
    if (!popup) return nullptr;
    for (const MenuItem& item : items) {
        if (item.flags & kMenuSeparator) {
            AppendMenuW(popup, MF_SEPARATOR, 0, nullptr);
            continue;
        }
        AppendMenuW(popup, item_flags(item), command_of(item), wide(item.text).c_str());
    }
    return popup;
}

}  // namespace

HMENU build_menu_bar(MenuId bar) {
    const std::vector<MenuItem>* top = menu_items(bar);
    if (!top) return nullptr;
    HMENU native = CreateMenu();
    if (!native) return nullptr;
    for (const MenuItem& item : *top) {
        if (item.flags & kMenuSeparator) continue;  // a bar has no room for lines
        const std::vector<MenuItem>* popup = item.popup ? menu_items(item.popup) : nullptr;
        HMENU sub = popup ? build_popup(*popup) : nullptr;
        // An item with no popup, one whose popup id names no menu, or one whose popup could not be
        // made goes on the bar as a plain command with its own id.
        if (sub) {
            // A popup's title takes only the grayed flag; a check mark has no meaning on the bar.
            UINT flags = MF_POPUP | (item.flags & kMenuGrayed ? MF_GRAYED : 0);
            AppendMenuW(native, flags, reinterpret_cast<UINT_PTR>(sub), wide(item.text).c_str());
        } else {
            AppendMenuW(native, item_flags(item), command_of(item), wide(item.text).c_str());
        }
    }
    return native;
}

}  // namespace plat::win32
