// What the desktop backend's files share: the native window behind a window
// record, the scale, and posting a window's input. The glue (fltk_backend.cpp)
// implements it; the menus (fltk_menus.cpp) use it to post commands and, while a
// menu holds the grab, input.
#pragma once

#include <FL/Fl_Menu_Bar.H>
#include <FL/Fl_Single_Window.H>

#include <memory>

#include "../backend.h"
#include "fltk_menus.h"
#include "fltk_pixels.h"

namespace plat::fltk {

// Screen pixels per library pixel (1, 2 or 3), chosen when the display opens. The
// library works in library pixels throughout; only this backend sees the screen.
int scale();

// An FLTK window of ours. Geometry in screen pixels.
class NativeWindow : public Fl_Single_Window {
  public:
    NativeWindow(WindowId id, int x, int y, int w, int h, int top)
        : Fl_Single_Window(x, y, w, h), id_(id), top_(top) {}

    WindowId id() const { return id_; }
    int top() const { return top_; }
    bool destroyed = false;
    Fl_Menu_Bar* bar = nullptr;
    std::unique_ptr<MenuModel> menu;
    WindowPixels pixels;

    void draw() override;
    void resize(int x, int y, int w, int h) override;

  private:
    WindowId id_;
    int top_;  // rows above the drawing area (the menu bar)
};

// The window of ours that w is, or null for FLTK's own (menus, tooltips).
NativeWindow* ours(Fl_Window* w);

// The live record of w, or null when w is null or its window is gone.
WindowRecord* record_of(const NativeWindow* w);

// Posts the left click of the event being handled to r, in library pixels of the
// drawing area; other buttons and clicks above it post nothing.
void post_click(const WindowRecord& r, const NativeWindow& w);

// Posts the key event being handled (FL_KEYDOWN or FL_KEYUP) to w's window.
void post_key(NativeWindow& w, int event);

}  // namespace plat::fltk
