// The frame hashes of tovik-replay's lists: each algorithm's values pinned, for a
// list written today must check tomorrow (xxh3 of no bytes is the value that
// XXH3_64bits is published with).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "frame_hash.h"

namespace {

// Each value is the index times the constant, cut to its low 32 bits and shifted down 8, so it
// lies below 2^24 with its top byte zero: i = 1 gives 2654435761 >> 8 = 10368889.
std::vector<uint32_t> pattern(size_t count) {
    std::vector<uint32_t> p(count);
    for (size_t i = 0; i < count; ++i) p[i] = uint32_t(i * 2654435761u) >> 8;
    return p;
}

// Sixteen lowercase hex digits, zero-padded, so a hash compares with the table's strings as text;
// 17 bytes leave room for the terminator.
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
    // Each algorithm is pinned at 0 pixels, at 5 pixels and at a whole 601 x 501 frame.
    const Case cases[] = {
        {"xxh3", 0, "2d06800538d394c2"},
        {"xxh3", 5, "ecd73b577b0c2a14"},
        {"xxh3", 601 * 501, "9241d255c35bd5f7"},
        {"fnv1a64x8", 0, "2ed036537b4f527b"},
        {"fnv1a64x8", 5, "cfc123074639f1e3"},
        {"fnv1a64x8", 601 * 501, "35ac23bec13f0fa6"},
        {"fnv1a64", 0, "14650fb0739d0383"},
        {"fnv1a64", 5, "40217e95846a9ffe"},
        {"fnv1a64", 601 * 501, "c1fff87274ef55b3"},
    };
    // One buffer serves every case: a case hashes only its first count pixels, so the 0- and
    // 5-pixel hashes are of prefixes of the full frame's data.
    const std::vector<uint32_t> pixels = pattern(601 * 501);
    for (const Case& c : cases) {
        // The lookup takes a name with its length; here the whole name is given.
        const FrameHash* h = find_frame_hash(c.algorithm, std::string(c.algorithm).size());
        ASSERT_NE(h, nullptr) << c.algorithm;
        EXPECT_EQ(hex(h->hash(pixels.data(), c.count)), c.hash)
            << c.algorithm << " of " << c.count << " pixels";
    }
    EXPECT_STREQ(kNewestFrameHash.name, "xxh3");
    // The lookup matches the whole length given, so neither a name one letter longer nor a prefix
    // of a known name finds anything.
    EXPECT_EQ(find_frame_hash("xxh3x", 5), nullptr);
    EXPECT_EQ(find_frame_hash("xxh", 3), nullptr);
}

}  // namespace
