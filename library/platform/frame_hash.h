// The frame hashes of tovik-replay's --hashes and --check.
//
// A hash list starts with the format line kHashListFormat, then one line per
// frame shown, "ALGORITHM:HEX" (16 hex digits). Naming the algorithm on every
// line means a list made by one never meets another's hashes unnoticed. A list
// of bare hex lines is the older form, hashed with fnv1a64. --hashes writes the
// newest algorithm, the first of kFrameHashes; --check reads lists of any.
//
// xxh3x8 stands on libxxhash's XXH3_64bits: native builds link the library
// (pkg-config libxxhash) and take its variant that picks the processor's widest
// vectors where it has one; the browser build compiles it into this header
// (XXH_INLINE_ALL).
#pragma once

#include <xxhash.h>

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__) && !defined(XXH_INLINE_ALL) && __has_include(<xxh_x86dispatch.h>)
#include <xxh_x86dispatch.h>
#define TOVIK_XXH3_DISPATCH 1
#endif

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

// XXH3_64bits of bytes: the same value whichever code computes it.
inline uint64_t xxh3_64(const void* data, size_t size) {
#ifdef TOVIK_XXH3_DISPATCH
    return XXH3_64bits_dispatch(data, size);
#else
    return XXH3_64bits(data, size);
#endif
}

// xxh3x8: the pixels cut into kXxh3Parts parts of count / kXxh3Parts pixels, the
// last taking the rest as well (part k runs from xxh3_part_start(count, k) to
// xxh3_part_start(count, k + 1)); each part's bytes hashed with XXH3_64bits
// (xxh3_part), then the parts' hashes, as eight 64-bit words, hashed once more
// with the count as the seed (xxh3_combine). The parts may be hashed on several
// threads at once (tools/frame_hasher.h); xxh3x8 hashes them one after the
// other, to the same value.
//
// The bytes are the pixels' and the words' as they lie in memory, lowest byte
// first: a big-endian machine would give other hashes, so it is refused here.
static_assert(std::endian::native == std::endian::little,
              "xxh3x8 frame hashes are defined on little-endian bytes");
inline constexpr size_t kXxh3Parts = 8;

inline size_t xxh3_part_start(size_t count, size_t k) {
    return k >= kXxh3Parts ? count : count / kXxh3Parts * k;
}

inline uint64_t xxh3_part(const uint32_t* pixels, size_t count, size_t k) {
    size_t start = xxh3_part_start(count, k), end = xxh3_part_start(count, k + 1);
    return xxh3_64(pixels + start, (end - start) * sizeof(uint32_t));
}

inline uint64_t xxh3_combine(const uint64_t (&parts)[kXxh3Parts], size_t count) {
    return XXH3_64bits_withSeed(parts, sizeof parts, uint64_t(count));
}

inline uint64_t xxh3x8(const uint32_t* pixels, size_t count) {
    uint64_t parts[kXxh3Parts];
    for (size_t k = 0; k < kXxh3Parts; ++k) parts[k] = xxh3_part(pixels, count, k);
    return xxh3_combine(parts, count);
}

struct FrameHash {
    const char* name;
    uint64_t (*hash)(const uint32_t* pixels, size_t count);
};

inline constexpr FrameHash kFrameHashes[] = {
    {"xxh3x8", xxh3x8}, {"fnv1a64x8", fnv1a64x8}, {"fnv1a64", fnv1a64}};
inline constexpr const FrameHash& kNewestFrameHash = kFrameHashes[0];

// The algorithm of this name, or null.
inline const FrameHash* find_frame_hash(const char* name, size_t length) {
    for (const FrameHash& h : kFrameHashes)
        if (std::strlen(h.name) == length && std::memcmp(h.name, name, length) == 0) return &h;
    return nullptr;
}
