// The desktop backend's keys, without a display: the virtual key code of each
// FLTK key, and the byte a key-down types from FLTK's event state and text.
#include <FL/Enumerations.H>
#include <FL/Fl.H>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "fltk_keys.h"

namespace {

using plat::fltk::typed_byte;
using plat::fltk::virtual_key;

// Each case gives an FLTK key number and the code virtual_key must return for it, 0 for none. The
// runs map by offset: letter 'a' gives 0x41 and 'z' gives 0x5A, keypad digit d gives 0x60 + d, and
// F n gives 0x6F + n. So F24 is 0x6F + 24 = 0x87, while F25 and FL_F itself fall outside the run
// and give 0.
TEST(FltkKeys, EachKeyGivesItsVirtualKeyCode) {
    struct Case {
        const char* name;
        int key;
        int32_t code;
    };
    // The ends of every run, and each key of its own.
    const Case cases[] = {
        {"a", 'a', 0x41},
        {"m", 'm', 0x4D},
        {"z", 'z', 0x5A},
        {"0", '0', 0x30},
        {"9", '9', 0x39},
        {"keypad 0", FL_KP + '0', 0x60},
        {"keypad 9", FL_KP + '9', 0x69},
        {"F1", FL_F + 1, 0x70},
        {"F12", FL_F + 12, 0x7B},
        {"F24", FL_F + 24, 0x87},
        {"space", ' ', 0x20},
        {"Enter", FL_Enter, 0x0D},
        {"keypad Enter", FL_KP_Enter, 0x0D},
        {"BackSpace", FL_BackSpace, 0x08},
        {"Tab", FL_Tab, 0x09},
        {"Escape", FL_Escape, 0x1B},
        {"Insert", FL_Insert, 0x2D},
        {"Delete", FL_Delete, 0x2E},
        {"left Control", FL_Control_L, 17},
        {"right Control", FL_Control_R, 17},
        {"left Shift", FL_Shift_L, 0x10},
        {"right Shift", FL_Shift_R, 0x10},
        {"left Alt", FL_Alt_L, 0x12},
        {"right Alt", FL_Alt_R, 0x12},
        {"left Meta", FL_Meta_L, 0x5B},
        {"right Meta", FL_Meta_R, 0x5C},
        {"Menu", FL_Menu, 0x5D},
        {"Pause", FL_Pause, 0x13},
        {"Caps Lock", FL_Caps_Lock, 0x14},
        {"Num Lock", FL_Num_Lock, 0x90},
        {"Scroll Lock", FL_Scroll_Lock, 0x91},
        {"Page Up", FL_Page_Up, 0x21},
        {"Page Down", FL_Page_Down, 0x22},
        {"End", FL_End, 0x23},
        {"Home", FL_Home, 0x24},
        {"Left", FL_Left, 0x25},
        {"Up", FL_Up, 0x26},
        {"Right", FL_Right, 0x27},
        {"Down", FL_Down, 0x28},
        {"keypad *", FL_KP + '*', 0x6A},
        {"keypad +", FL_KP + '+', 0x6B},
        {"keypad -", FL_KP + '-', 0x6D},
        {"keypad .", FL_KP + '.', 0x6E},
        {"keypad /", FL_KP + '/', 0x6F},
        {";", ';', 0xBA},
        {"=", '=', 0xBB},
        {",", ',', 0xBC},
        {"-", '-', 0xBD},
        {".", '.', 0xBE},
        {"/", '/', 0xBF},
        {"`", '`', 0xC0},
        {"[", '[', 0xDB},
        {"\\", '\\', 0xDC},
        {"]", ']', 0xDD},
        {"'", '\'', 0xDE},
        // Keys without a code: just past the runs, capitals (FLTK gives letter
        // keys in lower case), the mouse buttons, an unknown key.
        {"the key after z", 'z' + 1, 0},
        {"the key after 9", '9' + 1, 0},
        {"the keypad key after 9", FL_KP + '9' + 1, 0},
        {"F25", FL_F + 25, 0},
        {"the key before F1", FL_F, 0},
        {"capital A", 'A', 0},
        {"left button", FL_Button + 1, 0},
        {"key 0", 0, 0},
        {"Print", FL_Print, 0},
    };
    // The key is printed in hex so that values built as FL_F + n or FL_KP + c can be read in a
    // failure.
    for (const Case& c : cases)
        EXPECT_EQ(virtual_key(c.key), c.code)
            << c.name << " (FLTK key 0x" << std::hex << c.key << ")";
}

// The event state and text FLTK would hold for a key-down.
struct KeyEvent {
    // Modifier bits such as FL_SHIFT and FL_CTRL, as typed_byte reads them from Fl::e_state.
    int state;
    // The bytes FLTK would have put in the event text, UTF-8 for characters past ASCII.
    std::string text;
};

// Sets FLTK's event globals and calls typed_byte, which reads them. The buffer is static because
// Fl::e_text keeps pointing at it after the call. The copy includes the terminating zero, and the
// longest text here is three bytes.
int32_t typed(int key, const KeyEvent& e) {
    static char buffer[16];
    std::memcpy(buffer, e.text.c_str(), e.text.size() + 1);
    Fl::e_state = e.state;
    Fl::e_text = buffer;
    Fl::e_length = int(e.text.size());
    return typed_byte(key);
}

// typed_byte gives one byte from 0 to 255, or -1 when the key types none. With Ctrl, a letter key
// gives its place in the alphabet whatever the text, so Ctrl+Shift+q is 'q' - 'a' + 1 = 17. A
// single UTF-8 character up to U+00FF gives its Latin-1 byte: C3 A9 gives (0x03 << 6) | 0x29 =
// 0xE9.
TEST(FltkKeys, AKeyDownTypesOneByteOrNone) {
    struct Case {
        const char* name;
        int key;
        KeyEvent event;
        int32_t byte;
    };
    const Case cases[] = {
        {"a", 'a', {0, "a"}, 'a'},
        {"Shift+a", 'a', {FL_SHIFT, "A"}, 'A'},
        {"Ctrl+a", 'a', {FL_CTRL, "\x01"}, 1},
        {"Ctrl+z", 'z', {FL_CTRL, "\x1a"}, 26},
        {"Ctrl+Shift+q, whatever the text", 'q', {FL_CTRL | FL_SHIFT, "Q"}, 17},
        {"Ctrl+1 types its text", '1', {FL_CTRL, "1"}, '1'},
        {"Enter", FL_Enter, {0, "\r"}, 13},
        {"BackSpace", FL_BackSpace, {0, "\b"}, 8},
        {"Tab", FL_Tab, {0, "\t"}, 9},
        {"Escape", FL_Escape, {0, "\x1b"}, 27},
        {"Delete", FL_Delete, {0, "\x7f"}, -1},
        {"a key without text", FL_Shift_L, {FL_SHIFT, ""}, -1},
        {"e acute in UTF-8", 0xe9, {0, "\xc3\xa9"}, 0xE9},
        {"no-break space in UTF-8", ' ', {0, "\xc2\xa0"}, 0xA0},
        {"y diaeresis, the last Latin-1 letter", 0xff, {0, "\xc3\xbf"}, 0xFF},
        {"the euro sign, outside Latin-1", 'e', {0, "\xe2\x82\xac"}, -1},
        {"a lone byte from 0x80 up", 0xe9, {0, "\xe9"}, -1},
        {"two characters", 'a', {0, "ab"}, -1},
        {"an overlong encoding", 'a', {0, "\xc1\xa1"}, -1},
    };
    // Each case rewrites all three globals, so no case sees an earlier one's text.
    for (const Case& c : cases) EXPECT_EQ(typed(c.key, c.event), c.byte) << c.name;
    // With the text pointer null and its length zero no byte is typed; clearing them also leaves
    // no global pointing at typed's buffer.
    Fl::e_text = nullptr;
    Fl::e_length = 0;
    EXPECT_EQ(typed_byte('a'), -1) << "no event text at all";
}

}  // namespace
