// The newest frame hash (xxh3x8, frame_hash.h) of one frame after another, its
// parts hashed on several threads at once.
//
// hash() returns only when the frame is hashed, so the caller may overwrite the
// pixels right after it. The calling thread hashes parts too: every part that
// no helper has taken yet, so a helper that is slow to wake only makes a frame
// take as long as on one thread. Between frames the helpers wait a moment
// awake, for the next frame comes soon in a replay, then asleep.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

struct FrameHasherState;

class FrameHasher {
  public:
    // threads counts the caller's: 1 starts no helper. 0 picks a number for this
    // machine.
    explicit FrameHasher(int threads = 0);
    FrameHasher(const FrameHasher&) = delete;
    FrameHasher& operator=(const FrameHasher&) = delete;
    ~FrameHasher();

    // xxh3x8(pixels, count).
    uint64_t hash(const uint32_t* pixels, size_t count);

    int threads() const;

  private:
    std::unique_ptr<FrameHasherState> state_;
};
