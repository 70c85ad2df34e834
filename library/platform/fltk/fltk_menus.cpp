// The desktop backend's menus (see fltk_menus.h).
#include "fltk_menus.h"

#include <FL/Fl.H>
#include <FL/fl_draw.H>

#include <cctype>

#include "fltk_window.h"

namespace plat::fltk {
namespace {

constexpr int kCheckMargin = 18;  // room for a check mark left of every popup item's text

// Label types of popup items: the text after a margin, with or without a check mark.
const Fl_Labeltype kLabelPlain = FL_FREE_LABELTYPE;
const Fl_Labeltype kLabelChecked = Fl_Labeltype(FL_FREE_LABELTYPE + 1);

void item_label_measure(const Fl_Label* label, int& w, int& h) {
    fl_font(label->font, label->size);
    w = h = 0;
    fl_measure(label->value, w, h, 0);
    w += (kCheckMargin + 8) * scale();  // and a gap before the shortcut text
}

void item_label_draw(const Fl_Label* label, int x, int y, int w, int h, Fl_Align align) {
    fl_font(label->font, label->size);
    fl_color(label->color);
    int n = scale(), margin = kCheckMargin * n;
    if (label->type == kLabelChecked) {
        int cx = x + 3 * n, cy = y + h / 2;
        fl_line_style(FL_SOLID, 2 * n);
        fl_line(cx, cy, cx + 3 * n, cy + 4 * n, cx + 10 * n, cy - 4 * n);
        fl_line_style(0);
    }
    fl_draw(label->value, x + margin, y, w - margin, h, align, nullptr, 0);
}

void on_menu_item(Fl_Widget* widget, long id) {
    NativeWindow* w = widget ? ours(widget->window()) : nullptr;
    if (WindowRecord* r = record_of(w)) post(Message{r->id, Msg::Command, int32_t(id), 0});
}

// FLTK's shortcut value for an item's Control letter, 0 for none.
int control_shortcut(char letter) {
    if (letter < 'A' || letter > 'Z') return 0;
    return FL_CTRL | std::tolower(static_cast<unsigned char>(letter));
}

// Bar titles keep FLTK's normal label, which treats a leading "@" as a symbol.
std::string escape_symbols(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == '@') out += '@';
        out += c;
    }
    return out;
}

Fl_Menu_Item make_item(MenuModel& m, const MenuItem& src, bool in_popup) {
    Fl_Menu_Item item{};
    std::string text = src.text, tail;
    size_t tab = text.find('\t');
    if (tab != std::string::npos) {
        tail = text.substr(tab + 1);
        text.erase(tab);
    }
    // A Control letter becomes FLTK's shortcut, which FLTK shows in the words the
    // text after the tab has for it ("Ctrl+A"); other text after the tab is shown
    // after the item's own.
    int shortcut = control_shortcut(src.control_key);
    if (!tail.empty() && !shortcut) text += "   " + tail;
    m.labels.push_back(in_popup ? text : escape_symbols(text));
    item.text = m.labels.back().c_str();
    item.shortcut_ = shortcut;
    item.callback(on_menu_item, long(src.id));
    if (src.flags & kMenuGrayed) item.flags |= FL_MENU_INACTIVE;
    Fl_Labeltype type = FL_NORMAL_LABEL;
    if (in_popup) type = (src.flags & kMenuChecked) ? kLabelChecked : kLabelPlain;
    item.labeltype_ = uchar(type);
    item.labelsize_ = uchar(FL_NORMAL_SIZE * scale());
    return item;
}

// Appends the items of popup, a separator ending the item before it, and the
// popup's end.
void add_popup(MenuModel& m, const std::vector<MenuItem>& popup) {
    size_t first = m.items.size();
    for (const MenuItem& p : popup) {
        if (p.flags & kMenuSeparator) {
            if (m.items.size() > first) m.items.back().flags |= FL_MENU_DIVIDER;
            continue;
        }
        m.items.push_back(make_item(m, p, true));
    }
    if (m.items.size() > first) m.items.back().flags &= ~FL_MENU_DIVIDER;
    m.items.push_back(Fl_Menu_Item{});
}

}  // namespace

void register_menu_labels() {
    Fl::set_labeltype(kLabelPlain, item_label_draw, item_label_measure);
    Fl::set_labeltype(kLabelChecked, item_label_draw, item_label_measure);
}

std::unique_ptr<MenuModel> build_menu(MenuId bar) {
    auto m = std::make_unique<MenuModel>();
    static const std::vector<MenuItem> none;
    const std::vector<MenuItem>* top = menu_items(bar);
    for (const MenuItem& t : top ? *top : none) {
        if (t.flags & kMenuSeparator) continue;
        const std::vector<MenuItem>* popup = t.popup ? menu_items(t.popup) : nullptr;
        Fl_Menu_Item head = make_item(*m, t, false);
        if (popup) {
            head.callback_ = nullptr;
            head.user_data_ = nullptr;
            head.flags |= FL_SUBMENU;
        }
        m->items.push_back(head);
        if (popup) add_popup(*m, *popup);
    }
    m->items.push_back(Fl_Menu_Item{});
    return m;
}

// ---------------------------------------------------------------------------
// The open menu
// ---------------------------------------------------------------------------
//
// While a popup of the menu bar is open, FLTK's pulldown loop holds the grab and
// every pointer and key event goes to its menu windows. FLTK 1.3.8's menu code
// (menuwindow::early_hide_handle) has two ways to crash there, and neither may be
// reached:
//  - The keys that move backwards (BackSpace, Up, Shift+Tab) call backward() on
//    menu number -1, an index before its array, whenever the pointer has left the
//    menu or a click outside it or Escape has just closed it. They never reach it.
//  - A menu that has just been closed (an item chosen, a click outside, Escape)
//    hides its windows at once but keeps the grab until its loop sees the state,
//    which happens only after every event already read has been handled. Input
//    in that span is ours: keys and drawing-area clicks go to the program as if no
//    menu had been open, and nothing else, above all no push on the bar (which
//    would start a second pulldown inside the first), reaches FLTK.

namespace {

enum class MenuPhase { Shut, Open, Closing };

MenuPhase menu_phase() {
    if (!Fl::grab()) return MenuPhase::Shut;
    for (Fl_Window* w = Fl::first_window(); w; w = Fl::next_window(w))
        if (w->menu_window() && w->shown()) return MenuPhase::Open;
    return MenuPhase::Closing;
}

bool is_input(int event) {
    switch (event) {
        case FL_PUSH:
        case FL_RELEASE:
        case FL_DRAG:
        case FL_MOVE:
        case FL_ENTER:
        case FL_LEAVE:
        case FL_MOUSEWHEEL:
        case FL_KEYDOWN:
        case FL_KEYUP:
        case FL_SHORTCUT:
            return true;
        default:
            return false;
    }
}

// The keys an open menu acts on that cannot reach backward(): moving down and
// across (Down and Tab wrap around), choosing, closing, and mnemonic letters.
bool safe_menu_key(int key) {
    switch (key) {
        case FL_Down:
        case FL_Left:
        case FL_Right:
        case FL_Enter:
        case FL_KP_Enter:
        case FL_Escape:
            return true;
        case FL_Tab:
            return !Fl::event_shift();
        default:
            return key >= ' ' && key < 127;
    }
}

int to_open_menu(int event, NativeWindow* w, Fl_Window* window) {
    switch (event) {
        case FL_KEYDOWN:
            return safe_menu_key(Fl::event_key()) ? Fl::handle_(event, window) : 1;
        case FL_KEYUP:
            // A release still reaches us, so that a Control key let go meanwhile is
            // not held for ever.
            if (w) post_key(*w, event);
            return Fl::handle_(event, window);
        default:
            return Fl::handle_(event, window);
    }
}

int to_closing_menu(int event, NativeWindow* w) {
    WindowRecord* r = record_of(w);
    if (!r) return 1;
    if (event == FL_KEYDOWN || event == FL_KEYUP) post_key(*w, event);
    if (event == FL_PUSH) post_click(*r, *w);
    return 1;
}

}  // namespace

std::optional<int> while_menu_grabs(int event, NativeWindow* w, Fl_Window* window) {
    if (!is_input(event)) return std::nullopt;
    switch (menu_phase()) {
        case MenuPhase::Open:
            return to_open_menu(event, w, window);
        case MenuPhase::Closing:
            return to_closing_menu(event, w);
        case MenuPhase::Shut:
            break;
    }
    return std::nullopt;
}

}  // namespace plat::fltk
