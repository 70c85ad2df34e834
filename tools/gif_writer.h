// An animated GIF written frame by frame with giflib, in constant memory.
//
// Each frame is written as the rectangle in which it differs from the frame
// before, the unchanged pixels in it transparent, with a palette of its own: the
// exact colors while they are at most 255, otherwise the 255 most frequent (ties
// by value) with every other color drawn as the nearest of them. A frame equal to
// the one before it is not written: its delay is added to that frame's.
//
// A frame's rectangle and palette are made when it is added, a color's place in
// the palette found through a table with a place for every 24-bit color (which
// costs only the memory of the colors met). Its pixels are then compressed on the
// threads of a FramePool, and the frames written in order: the file's bytes are
// the same whatever the number of threads.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

struct GifFileType;
class FramePool;
struct GifFrame;

class GifWriter {
  public:
    // workers as FramePool's: -1 picks a number for this machine, 0 compresses
    // each frame in add itself.
    explicit GifWriter(int workers = -1);
    GifWriter(const GifWriter&) = delete;
    GifWriter& operator=(const GifWriter&) = delete;
    ~GifWriter();

    // Creates the file; false with *error set when it cannot.
    bool open(const char* path, int width, int height, std::string* error);
    // Adds a frame of width x height pixels (0x00RRGGBB) shown for delay_cs
    // hundredths of a second. False with *error set when a write failed (that of
    // this frame or of one before it).
    bool add(const uint32_t* pixels, int delay_cs, std::string* error);
    // Writes the frames still to be written and closes the file.
    bool close(std::string* error);

    int frames_written() const { return frames_written_; }
    // The first frame whose colors had to be reduced to 255, or 0.
    long first_quantised() const { return first_quantised_; }

  private:
    struct Free {
        void operator()(void* p) const { std::free(p); }
    };
    struct Box {
        int left = 0, top = 0, right = 0, bottom = 0;  // right and bottom exclusive
    };

    bool make_frame(const uint32_t* pixels, const uint32_t* before, Box box, GifFrame& f);
    void make_quantised_frame(const uint32_t* pixels, const uint32_t* before, GifFrame& f);
    void write_frame(GifFrame& f);

    int workers_;
    GifFileType* gif_ = nullptr;
    int width_ = 0, height_ = 0;
    std::vector<uint32_t> shown_;     // what the frames written so far show
    std::vector<uint32_t> previous_;  // the frame added last, when its colors were reduced
    bool previous_quantised_ = false;
    // The palette work. A color c is colors_[slots_[c & 0xFFFFFF]] when it was met
    // in the frame being made; the slots of other colors hold anything.
    std::unique_ptr<uint32_t[], Free> slots_;
    std::vector<uint32_t> colors_;            // the changed pixels' colors, each once
    std::vector<uint32_t> counts_;            // their pixels, when there are too many to keep
    std::vector<uint32_t> order_;             // places in colors_, in the palette's order
    std::vector<std::pair<int, int>> spans_;  // each row's changed pixels, left to right

    std::unique_ptr<GifFrame[]> frames_;
    std::unique_ptr<FramePool> pool_;
    int last_frame_ = -1;  // the slot of the frame whose delay may still grow; -1: none shown yet
    bool failed_ = false;
    std::string error_;
    int frames_written_ = 0;
    long frames_added_ = 0, first_quantised_ = 0;
};
