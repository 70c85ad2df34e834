// The replayer's frame pool, and the --frames files saved on it: work done on
// other threads, met again in the order it was handed over, failures named for
// the first frame that failed.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "frame_files.h"
#include "frame_pool.h"
#include "library_fixture.h"
#include "png_encoder.h"

namespace {

namespace fs = std::filesystem;

// Each worker count (0, 1 and 3) gets its own pool over three reused slots. Work may run on any
// thread, but each done call must come on the calling thread, once per submitted frame and in
// submission order, carrying that frame's result.
TEST(FramePool, EveryFrameIsWorkedOnAndComesBackInTheOrderHandedOver) {
    for (int workers : {0, 1, 3}) {
        SCOPED_TRACE(std::to_string(workers) + " workers");
        struct Slot {
            int frame = -1;
            long result = 0;
        };
        std::vector<Slot> slots(3);
        std::vector<std::pair<int, long>> seen;
        const auto caller = std::this_thread::get_id();
        bool done_elsewhere = false;
        {
            FramePool pool(
                workers, int(slots.size()),
                [&](int s) {
                    // Later frames often end first.
                    Slot& slot = slots[size_t(s)];
                    // The delay is frame * 37 % 300 microseconds: frame 8 sleeps 296 but frame 9
                    // only 33, so a later frame can finish before an earlier one, and only the
                    // pool's ordering keeps seen in sequence.
                    std::this_thread::sleep_for(std::chrono::microseconds(slot.frame * 37 % 300));
                    slot.result = long(slot.frame) * slot.frame;
                },
                [&](int s) {
                    // The |= keeps the flag set once any single done call has run off the caller's
                    // thread.
                    done_elsewhere |= std::this_thread::get_id() != caller;
                    seen.emplace_back(slots[size_t(s)].frame, slots[size_t(s)].result);
                });
            EXPECT_EQ(pool.workers(), workers);
            for (int frame = 0; frame < 60; ++frame) {
                // take hands back a free slot index, which the test only checks is in range; the
                // frame number must be written into the slot before submit, since the work
                // callback reads it.
                int s = pool.take();
                ASSERT_GE(s, 0);
                ASSERT_LT(s, int(slots.size()));
                slots[size_t(s)].frame = frame;
                pool.submit(s);
            }
            // seen is checked only after finish and the pool's destruction, so every done call has
            // run by then.
            pool.finish();
        }
        ASSERT_EQ(seen.size(), 60u);
        for (int frame = 0; frame < 60; ++frame)
            EXPECT_EQ(seen[size_t(frame)], std::make_pair(frame, long(frame) * frame));
        EXPECT_FALSE(done_elsewhere) << "done ran on a worker";
    }
}

using FrameFilesTest = TempDirectory;

// Twelve frames are added through a FrameFiles of 3; frames 4 and 8 cannot be written, and the
// reported failure must be the earliest one, with its name and system error text.
TEST_F(FrameFilesTest, FramesAreTheFilesOfOneThreadAndTheFirstFailureIsNamed) {
    const int w = 61, h = 40;
    auto frame = [&](int n) {
        // Each frame is white with its first n * 50 pixels colored n * 0x050301, capped at w * h =
        // 2440, so frame 0 is all white and each file differs.
        std::vector<uint32_t> p(size_t(w) * h, 0xFFFFFF);
        for (int i = 0; i < n * 50 && i < w * h; ++i) p[size_t(i)] = uint32_t(n) * 0x050301u;
        return p;
    };
    fs::create_directory("frames");
    FrameFiles files(3);
    std::string failed, error;
    bool ok = true;
    int n = 0;
    // n counts the adds made; the loop stops as soon as add reports a failure.
    for (; n < 12 && ok; ++n) {
        // Frames 4 and 8 go where no directory is.
        std::string dir = n == 4 || n == 8 ? "missing" : "frames";
        std::string path = dir + "/f" + std::to_string(n) + ".png";
        std::vector<uint32_t> pixels = frame(n);
        ok = files.add(path, "NAME" + std::to_string(n), pixels.data(), w, h, &failed, &error);
    }
    // finish runs only when every add succeeded, and reports a failure still pending then.
    if (ok) ok = files.finish(&failed, &error);
    EXPECT_FALSE(ok);
    EXPECT_EQ(failed, "NAME4");
    EXPECT_EQ(error, "No such file or directory");
    EXPECT_GT(n, 4) << "frames after the failing one are handed over before it is known";
    // Frames 0 to 3, handed over before the failure, must be on disk byte for byte as
    // plat::encode_png makes them from the same pixels.
    for (int i = 0; i < 4; ++i) {
        std::vector<uint32_t> pixels = frame(i);
        std::vector<uint8_t> png;
        ASSERT_TRUE(plat::encode_png(pixels.data(), w, h, png));
        EXPECT_EQ(read_file("frames/f" + std::to_string(i) + ".png"),
                  std::string(png.begin(), png.end()))
            << "frame " << i;
    }
}

}  // namespace
