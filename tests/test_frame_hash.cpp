// The frame hashes of tovik-replay's lists: each algorithm's values pinned, for a
// list written today must check tomorrow, and the newest hashed on several
// threads (FrameHasher) to the value it has on one.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "frame_hash.h"
#include "frame_hasher.h"

namespace {

std::vector<uint32_t> pattern(size_t count) {
    std::vector<uint32_t> p(count);
    for (size_t i = 0; i < count; ++i) p[i] = uint32_t(i * 2654435761u) >> 8;
    return p;
}

std::string hex(uint64_t h) {
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
    return text;
}

TEST(FrameHash, EveryAlgorithmKeepsItsValues) {
    struct Case {
        const char* algorithm;
        size_t count;
        const char* hash;
    };
    const Case cases[] = {
        {"xxh3x8", 0, "8345f7e292ced3aa"},          {"xxh3x8", 5, "0ae419006ae749ba"},
        {"xxh3x8", 601 * 501, "184544a7b7a48027"},  {"fnv1a64x8", 0, "2ed036537b4f527b"},
        {"fnv1a64x8", 5, "cfc123074639f1e3"},       {"fnv1a64x8", 601 * 501, "35ac23bec13f0fa6"},
        {"fnv1a64", 0, "14650fb0739d0383"},         {"fnv1a64", 5, "40217e95846a9ffe"},
        {"fnv1a64", 601 * 501, "c1fff87274ef55b3"},
    };
    const std::vector<uint32_t> pixels = pattern(601 * 501);
    for (const Case& c : cases) {
        const FrameHash* h = find_frame_hash(c.algorithm, std::string(c.algorithm).size());
        ASSERT_NE(h, nullptr) << c.algorithm;
        EXPECT_EQ(hex(h->hash(pixels.data(), c.count)), c.hash)
            << c.algorithm << " of " << c.count << " pixels";
    }
    EXPECT_STREQ(kNewestFrameHash.name, "xxh3x8");
    EXPECT_EQ(find_frame_hash("xxh3", 4), nullptr);
}

TEST(FrameHash, TheHasherOnSeveralThreadsGivesTheValueOfOne) {
    // Frames one after another as a replay shows them, some of sizes that do not
    // split evenly into the parts, each differing from the one before in a pixel.
    const size_t sizes[] = {601 * 501, 0, 1, 7, 8, 9, 601 * 501, 1000, 601 * 501};
    for (int threads : {1, 2, 4}) {
        FrameHasher hasher(threads);
        EXPECT_EQ(hasher.threads(), threads);
        std::vector<uint32_t> frame = pattern(601 * 501);
        int differing = 0;
        for (int i = 0; i < 300; ++i) {
            size_t count = sizes[size_t(i) % std::size(sizes)];
            frame[size_t(i) * 997 % frame.size()] ^= 0x010203;
            differing += hasher.hash(frame.data(), count) != xxh3x8(frame.data(), count);
        }
        EXPECT_EQ(differing, 0) << threads << " threads";
    }
}

}  // namespace
