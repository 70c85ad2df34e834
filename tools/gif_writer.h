// An animated GIF written frame by frame with giflib, in constant memory.
//
// Each frame is written as the rectangle in which it differs from the frame
// before, the unchanged pixels in it transparent, with a palette of its own: the
// exact colors while they are at most 255, otherwise the 255 most frequent (ties
// by value) with every other color drawn as the nearest of them. A frame equal to
// the one before it is not written: its delay is added to that frame's.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct GifFileType;

class GifWriter {
  public:
    GifWriter() = default;
    GifWriter(const GifWriter&) = delete;
    GifWriter& operator=(const GifWriter&) = delete;
    ~GifWriter();

    // Creates the file; false with *error set when it cannot.
    bool open(const char* path, int width, int height, std::string* error);
    // Adds a frame of width x height pixels (0x00RRGGBB) shown for delay_cs
    // hundredths of a second. False with *error set when the write failed.
    bool add(const uint32_t* pixels, int delay_cs, std::string* error);
    // Writes the last frame and closes the file.
    bool close(std::string* error);

    int frames_written() const { return frames_written_; }
    // The first frame whose colors had to be reduced to 255, or 0.
    long first_quantised() const { return first_quantised_; }

  private:
    bool write_held(std::string* error);

    GifFileType* gif_ = nullptr;
    int width_ = 0, height_ = 0;
    std::vector<uint32_t> held_;    // the frame whose delay may still grow
    std::vector<uint32_t> shown_;   // what the frames written so far show
    std::vector<uint8_t> indices_;  // one row of palette indices
    int held_delay_ = 0;
    bool have_held_ = false, have_shown_ = false;
    int frames_written_ = 0;
    long frames_added_ = 0, held_number_ = 0, first_quantised_ = 0;
};
