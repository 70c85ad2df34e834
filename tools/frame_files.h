// The frames of tovik-replay --frames, each saved as a PNG file of its own: encoded
// on the threads of a FramePool while the replay goes on, then written in order under
// a temporary name beside its own, which it takes only when whole.
//
// The files, their names and their bytes are those that saving each frame in
// turn would give. A frame that cannot be saved is told as the first that failed
// in the order the frames were handed over.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

class FramePool;
struct FrameFile;

class FrameFiles {
  public:
    explicit FrameFiles(int workers = -1);
    FrameFiles(const FrameFiles&) = delete;
    FrameFiles& operator=(const FrameFiles&) = delete;
    ~FrameFiles();

    // Hands over a frame (the pixels are copied) to be saved as path; name is
    // how messages call that file. False when a frame handed over earlier could
    // not be saved: *failed is then its name and *error why.
    bool add(const std::string& path, const std::string& name, const uint32_t* pixels, int width,
             int height, std::string* failed, std::string* error);
    // Waits for every frame handed over. False as add is.
    bool finish(std::string* failed, std::string* error);

  private:
    bool failure(std::string* failed, std::string* error) const;

    std::unique_ptr<FrameFile[]> files_;
    std::unique_ptr<FramePool> pool_;
    std::string failed_, error_;
};
