#include "frame_hasher.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <system_error>
#include <thread>
#include <vector>

#include "frame_hash.h"

namespace {

constexpr int kMaxThreads = 4;
// How long a helper stays awake for the next frame: a replay shows one every few
// tens of microseconds, and waking a sleeping thread can take as long.
constexpr std::chrono::microseconds kAwake{200};

void relax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

}  // namespace

struct FrameHasherState {
    // The frame, written before `next` is reset and read only by a thread that
    // took a part of it since.
    const uint32_t* pixels = nullptr;
    size_t count = 0;
    uint64_t parts[kXxh3Parts] = {};
    std::atomic<int> next{int(kXxh3Parts)};  // the next part to take: none left until a frame comes
    std::atomic<int> done{0};                // the parts of this frame hashed
    std::atomic<uint32_t> generation{0};     // moves on with every frame, and at the end
    std::atomic<int> sleeping{0};
    std::atomic<bool> ending{false};
    std::vector<std::thread> helpers;

    void take_parts() {
        for (int k; (k = next.fetch_add(1, std::memory_order_acq_rel)) < int(kXxh3Parts);) {
            parts[k] = xxh3_part(pixels, count, size_t(k));
            done.fetch_add(1, std::memory_order_release);
        }
    }

    // Returns once the generation is no longer `seen`.
    void wait_for_change(uint32_t seen) {
        auto start = std::chrono::steady_clock::now();
        for (unsigned spins = 1; generation.load(std::memory_order_acquire) == seen; ++spins) {
            if (spins % 64 == 0 && std::chrono::steady_clock::now() - start > kAwake) {
                sleeping.fetch_add(1);
                generation.wait(seen);
                sleeping.fetch_sub(1);
            }
            relax();
        }
    }

    void help() {
        uint32_t seen = 0;
        for (;;) {
            wait_for_change(seen);
            seen = generation.load(std::memory_order_acquire);
            if (ending.load()) return;
            take_parts();
        }
    }
};

FrameHasher::FrameHasher(int threads) : state_(std::make_unique<FrameHasherState>()) {
    if (threads <= 0)
        threads = std::clamp(int(std::thread::hardware_concurrency()), 1, kMaxThreads);
    for (int i = 1; i < threads; ++i) {
        try {
            state_->helpers.emplace_back([s = state_.get()] { s->help(); });
        } catch (const std::system_error&) {
            break;  // fewer helpers: the frames are hashed all the same
        }
    }
}

FrameHasher::~FrameHasher() {
    FrameHasherState& s = *state_;
    s.ending.store(true);
    s.generation.fetch_add(1);
    s.generation.notify_all();
    for (std::thread& t : s.helpers) t.join();
}

int FrameHasher::threads() const { return int(state_->helpers.size()) + 1; }

uint64_t FrameHasher::hash(const uint32_t* pixels, size_t count) {
    FrameHasherState& s = *state_;
    if (s.helpers.empty()) return xxh3x8(pixels, count);
    s.pixels = pixels;
    s.count = count;
    s.done.store(0, std::memory_order_relaxed);
    s.next.store(0, std::memory_order_release);
    s.generation.fetch_add(1);
    if (s.sleeping.load() > 0) s.generation.notify_all();
    s.take_parts();
    // The parts left are being hashed by helpers that took them; one that lost
    // its processor meanwhile gets it back sooner when this thread yields.
    for (unsigned spins = 1; s.done.load(std::memory_order_acquire) < int(kXxh3Parts); ++spins) {
        if (spins % 1024 == 0) std::this_thread::yield();
        relax();
    }
    return xxh3_combine(s.parts, count);
}
