// The desktop backend's keys: what an FLTK key event posts as KeyDown and KeyUp.
//
// Implemented: the virtual key code of every key the library's platform names
// (letters, digits, the keypad, F1 to F24, the editing, cursor and modifier keys,
// the US punctuation keys), from one table; the byte a key-down types: Control
// with a letter gives 1 to 26, Latin-1 text its byte, Enter 13, Backspace 8,
// Tab 9 and Escape 27 as FLTK's event text gives them.
//
// Lacking: Delete as a typed byte (127 is never sent as a character); text outside
// Latin-1 or longer than one character (no byte: the KeyDown still comes); the
// punctuation keys of other keyboard layouts (code 0).
#pragma once

#include <cstdint>

namespace plat::fltk {

// The virtual key code of an FLTK key (Fl::event_key()), 0 for keys without one.
int32_t virtual_key(int key);

// The one byte the key-down being handled types, or -1. Reads the event's Control
// state and text (Fl::event_state, Fl::event_text), so only a key-down handler
// calls it: key-ups carry stale text.
int32_t typed_byte(int key);

}  // namespace plat::fltk
