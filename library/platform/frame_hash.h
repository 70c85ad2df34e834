// The frame hashes of tovik-replay's --hashes and --check.
//
// A hash list starts with the format line kHashListFormat, then one line per
// frame shown, "ALGORITHM:HEX" (16 hex digits). Naming the algorithm on every
// line means a list made by one never meets another's hashes unnoticed. A list
// of bare hex lines is the older form, hashed with fnv1a64. --hashes writes the
// newest algorithm, the first of kFrameHashes; --check reads lists of any.
//
// xxh3 is XXH3_64bits. The native builds link libxxhash (TOVIK_XXHASH_LINKED) and take
// its variant that picks the processor's widest vectors, several times faster than the
// header's own code compiled for the machine's base instructions; a build without the
// library (the browser's) compiles the header in (XXH_INLINE_ALL). It reads the pixels
// about as fast as they can be read: neither hashing parts of a frame on several
// threads nor copying the frame for another thread to hash took a replay less time
// than hashing it where it is.
#pragma once

#if defined(TOVIK_XXHASH_LINKED) && defined(__x86_64__)
#include <xxh_x86dispatch.h>
#define TOVIK_XXH3(data, size) XXH3_64bits_dispatch(data, size)
#else
#if !defined(TOVIK_XXHASH_LINKED) && !defined(XXH_INLINE_ALL)
#define XXH_INLINE_ALL
#endif
#include <xxhash.h>
#define TOVIK_XXH3(data, size) XXH3_64bits(data, size)
#endif

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

inline constexpr const char* kHashListFormat = "tovik-replay frame hashes 1";

// FNV-1a over the 32-bit pixels, one after the other: the older lists' hash.
inline uint64_t fnv1a64(const uint32_t* pixels, size_t count) {
    uint64_t h = 1469598103934665603ull;
    for (size_t i = 0; i < count; ++i) h = (h ^ pixels[i]) * 1099511628211ull;
    return h;
}

// FNV-1a on eight interleaved lanes of pixels (pixel i goes to lane i % 8), the
// lanes' results and the count then folded by FNV-1a. The lanes do not wait for
// each other, so it runs about as fast as the pixels can be read.
inline uint64_t fnv1a64x8(const uint32_t* pixels, size_t count) {
    constexpr uint64_t kPrime = 1099511628211ull;
    uint64_t lane[8];
    for (uint64_t k = 0; k < 8; ++k) lane[k] = 1469598103934665603ull ^ k;
    size_t i = 0;
    for (; i + 8 <= count; i += 8)
        for (size_t k = 0; k < 8; ++k) lane[k] = (lane[k] ^ pixels[i + k]) * kPrime;
    for (size_t k = 0; i < count; ++i, ++k) lane[k] = (lane[k] ^ pixels[i]) * kPrime;
    uint64_t h = 1469598103934665603ull ^ count;
    for (uint64_t v : lane) h = (h ^ v) * kPrime;
    return h;
}

// XXH3_64bits of the pixels' bytes as they lie in memory: each pixel's four
// bytes from the lowest (blue, green, red, unused). A big-endian machine would
// lay them out the other way round and give other hashes, so it is refused here.
static_assert(std::endian::native == std::endian::little,
              "xxh3 frame hashes are defined on the pixels' little-endian bytes");
inline uint64_t xxh3(const uint32_t* pixels, size_t count) {
    return TOVIK_XXH3(pixels, count * sizeof(uint32_t));
}

struct FrameHash {
    const char* name;
    uint64_t (*hash)(const uint32_t* pixels, size_t count);
};

inline constexpr FrameHash kFrameHashes[] = {
    {"xxh3", xxh3}, {"fnv1a64x8", fnv1a64x8}, {"fnv1a64", fnv1a64}};
inline constexpr const FrameHash& kNewestFrameHash = kFrameHashes[0];

// The algorithm of this name, or null.
inline const FrameHash* find_frame_hash(const char* name, size_t length) {
    for (const FrameHash& h : kFrameHashes)
        if (std::strlen(h.name) == length && std::memcmp(h.name, name, length) == 0) return &h;
    return nullptr;
}

// A frame's hash in the newest algorithm as a list line holds it, "ALGORITHM:HEX"
// without the line end.
struct FrameHashText {
    char text[48];
    size_t size = 0;
};
inline FrameHashText frame_hash_text(const uint32_t* pixels, size_t count) {
    FrameHashText t;
    int n = std::snprintf(t.text, sizeof t.text, "%s:%016llx", kNewestFrameHash.name,
                          static_cast<unsigned long long>(kNewestFrameHash.hash(pixels, count)));
    t.size = n > 0 ? size_t(n) : 0;
    return t;
}
