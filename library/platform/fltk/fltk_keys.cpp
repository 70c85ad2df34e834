// The desktop backend's keys (see fltk_keys.h).
#include "fltk_keys.h"

#include <FL/Enumerations.H>
#include <FL/Fl.H>
#include <FL/fl_utf8.h>

#include "../platform.h"

namespace plat::fltk {
namespace {

// count FLTK keys from key on have the virtual key codes from code on, in step.
struct KeyRow {
    int key;
    int32_t code;
    int count = 1;
};

constexpr KeyRow kKeyTable[] = {
    // Runs of keys.
    {'a', 0x41, 26},
    {'0', 0x30, 10},
    {FL_KP + '0', 0x60, 10},
    {FL_F + 1, 0x70, 24},
    // Typing and editing.
    {' ', 0x20},
    {FL_Enter, 0x0D},
    {FL_KP_Enter, 0x0D},
    {FL_BackSpace, 0x08},
    {FL_Tab, 0x09},
    {FL_Escape, 0x1B},
    {FL_Insert, 0x2D},
    {FL_Delete, 0x2E},
    // Modifiers and locks.
    {FL_Control_L, kKeyControl},
    {FL_Control_R, kKeyControl},
    {FL_Shift_L, 0x10},
    {FL_Shift_R, 0x10},
    {FL_Alt_L, 0x12},
    {FL_Alt_R, 0x12},
    {FL_Meta_L, 0x5B},
    {FL_Meta_R, 0x5C},
    {FL_Menu, 0x5D},
    {FL_Pause, 0x13},
    {FL_Caps_Lock, 0x14},
    {FL_Num_Lock, 0x90},
    {FL_Scroll_Lock, 0x91},
    // Moving about.
    {FL_Page_Up, 0x21},
    {FL_Page_Down, 0x22},
    {FL_End, 0x23},
    {FL_Home, 0x24},
    {FL_Left, 0x25},
    {FL_Up, 0x26},
    {FL_Right, 0x27},
    {FL_Down, 0x28},
    // The keypad's operators.
    {FL_KP + '*', 0x6A},
    {FL_KP + '+', 0x6B},
    {FL_KP + '-', 0x6D},
    {FL_KP + '.', 0x6E},
    {FL_KP + '/', 0x6F},
    // Punctuation, as on a US keyboard.
    {';', 0xBA},
    {'=', 0xBB},
    {',', 0xBC},
    {'-', 0xBD},
    {'.', 0xBE},
    {'/', 0xBF},
    {'`', 0xC0},
    {'[', 0xDB},
    {'\\', 0xDC},
    {']', 0xDD},
    {'\'', 0xDE},
};

}  // namespace

int32_t virtual_key(int key) {
    for (const KeyRow& row : kKeyTable)
        if (key >= row.key && key - row.key < row.count) return row.code + (key - row.key);
    return 0;
}

int32_t typed_byte(int key) {
    if (Fl::event_state(FL_CTRL) && key >= 'a' && key <= 'z') return key - 'a' + 1;
    const char* text = Fl::event_text();
    int length = Fl::event_length();
    if (!text || length <= 0) return -1;
    unsigned char first = static_cast<unsigned char>(text[0]);
    if (length == 1) return first == 127 || first >= 0x80 ? -1 : first;
    int used = 0;
    unsigned code = fl_utf8decode(text, text + length, &used);
    if (used != length || code > 0xFF || code == 127) return -1;
    return int32_t(code);
}

}  // namespace plat::fltk
