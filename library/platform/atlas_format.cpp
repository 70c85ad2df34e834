// Glyph atlases: writing and reading the format that atlas_format.h describes.
#include "atlas_format.h"

#include <cstring>

namespace plat::atlas {
namespace {

constexpr uint8_t kMagic[4] = {'T', 'V', 'K', 'A'};
constexpr uint8_t kVersion = 1;
constexpr uint8_t kPackMagic[4] = {'T', 'V', 'K', 'P'};
constexpr uint8_t kPackVersion = 1;
constexpr int kMaxEm = 1024;
constexpr uint32_t kMaxSide = 4096;
constexpr uint32_t kMaxNumber = 65535;

// Hashes n bytes with 32-bit FNV-1a, xoring each byte in before multiplying by the prime; encode
// appends the result little-endian, and parse recomputes it over everything before those last four
// bytes.
uint32_t fnv1a(const uint8_t* p, size_t n) {
    uint32_t h = 2166136261u;
    for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 16777619u;
    return h;
}

// Writes v seven bits at a time, low bits first, with the high bit set on every byte but the last:
// 300 becomes 0xAC then 0x02.
void put_varint(std::vector<uint8_t>& out, uint32_t v) {
    while (v >= 0x80) {
        out.push_back(uint8_t(v | 0x80));
        v >>= 7;
    }
    out.push_back(uint8_t(v));
}

// Maps 0, -1, 1, -2 to 0, 1, 2, 3; negating v + 1 rather than v keeps the most negative int from
// overflowing, so -3 gives 2 << 1 | 1 = 5.
uint32_t zigzag(int v) { return v < 0 ? (uint32_t(-(v + 1)) << 1) | 1 : uint32_t(v) << 1; }

// Turns a level into its 4-bit stored code after clamping it to glyphs::kFullLevel: levels 0 and 1
// both give 0, and level 5 gives 4, which append_levels reads back as 5.
uint8_t code_of(uint8_t level) {
    return level < 2 ? 0 : uint8_t((level > glyphs::kFullLevel ? glyphs::kFullLevel : level) - 1);
}

// Glyphs count as the same when box and advance match and every pixel's code matches, so glyphs
// that differ only between levels 0 and 1 are merged.
bool same_glyph(const SizeGlyphs& s, int a, int b) {
    const glyphs::Box &x = s.boxes[a], &y = s.boxes[b];
    if (x.left != y.left || x.top != y.top || x.width != y.width || x.height != y.height ||
        x.advance != y.advance)
        return false;
    const size_t n = size_t(x.width) * size_t(x.height);
    for (size_t i = 0; i < n; ++i)
        if (code_of(s.levels[s.offsets[a] + i]) != code_of(s.levels[s.offsets[b] + i]))
            return false;
    return true;
}

// Reads the atlas front to back; every read is checked against the end.
struct Reader {
    const uint8_t* p;
    const uint8_t* end;
    bool ok = true;

    // Reads at most five bytes, and fails on reaching end or on a fifth byte above 0x0F, which
    // would need bits past bit 31; a failure clears ok, returns 0 and leaves p where it stopped.
    uint32_t varint() {
        uint32_t v = 0;
        for (int shift = 0; shift < 35; shift += 7) {
            if (p == end) break;
            const uint8_t b = *p++;
            if (shift == 28 && b > 0x0F) break;  // more than 32 bits
            v |= uint32_t(b & 0x7F) << shift;
            if (!(b & 0x80)) return v;
        }
        ok = false;
        return 0;
    }
    // Returns 0 for a value above kMaxNumber or after any earlier failure, because ok stays false
    // once cleared.
    uint32_t number() {  // 0 to kMaxNumber
        const uint32_t v = varint();
        if (v > kMaxNumber) ok = false;
        return ok ? v : 0;
    }
    // Undoes zigzag, so 5 gives -3 and 4 gives 2; a limit of 2 * kMaxNumber keeps the result
    // within -65535 to 65535.
    int signed_number() {  // -kMaxNumber to kMaxNumber
        const uint32_t v = varint();
        if (v > 2 * kMaxNumber) ok = false;
        if (!ok) return 0;
        return (v & 1) ? -int(v >> 1) - 1 : int(v >> 1);
    }
};

}  // namespace

// Gathers the run bytes of every glyph with levels of its own in runs, and appends them only after
// the 256th record, so the level stream follows all the records and the hash covers both.
std::vector<uint8_t> encode(const SizeGlyphs& s) {
    std::vector<uint8_t> out(kMagic, kMagic + 4);
    out.push_back(kVersion);
    out.push_back(s.face == Face::Mono ? 1 : 0);
    put_varint(out, uint32_t(s.em));
    put_varint(out, uint32_t(s.cell.ascent));
    put_varint(out, uint32_t(s.cell.descent));
    put_varint(out, uint32_t(s.cell.external_leading));
    std::vector<uint8_t> runs;
    for (int b = 0; b < 256; ++b) {
        // Searching down from b - 1 stops at the first match, which gives the smallest tag; parse
        // turns a tag k back into byte b - k.
        int earlier = -1;  // the nearest, for the shortest tag
        for (int a = b - 1; a >= 0 && earlier < 0; --a)
            if (same_glyph(s, a, b)) earlier = a;
        if (earlier >= 0) {
            put_varint(out, uint32_t(b - earlier));
            continue;
        }
        const glyphs::Box& g = s.boxes[b];
        put_varint(out, 0);
        put_varint(out, zigzag(g.left));
        put_varint(out, zigzag(g.top));
        put_varint(out, uint32_t(g.width));
        put_varint(out, uint32_t(g.height));
        put_varint(out, zigzag(g.advance));
        const uint8_t* level = s.levels.data() + s.offsets[b];
        const size_t n = size_t(g.width) * size_t(g.height);
        // A run byte holds the code in its high nibble and the length less one in its low nibble,
        // so 20 pixels of code 15 become 0xFF then 0xF3; runs also stop at n, so they never cross
        // into the next glyph.
        for (size_t i = 0; i < n;) {
            const uint8_t code = code_of(level[i]);
            size_t run = 1;
            while (run < 16 && i + run < n && code_of(level[i + run]) == code) ++run;
            runs.push_back(uint8_t(code << 4 | (run - 1)));
            i += run;
        }
    }
    out.insert(out.end(), runs.begin(), runs.end());
    const uint32_t h = fnv1a(out.data(), out.size());
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(h >> (8 * i)));
    return out;
}

// Checks the length and hash first, then the magic, version and face byte; 10 bytes is the least
// that holds those and the hash. Only on success are the bytes moved into out; a failure can leave
// out's fields half written.
bool parse(std::vector<uint8_t>&& bytes, Atlas& out) {
    if (bytes.size() < 4 + 1 + 1 + 4 || bytes.size() > kMaxAtlasBytes) return false;
    const size_t body = bytes.size() - 4;
    uint32_t stored = 0;
    for (int i = 0; i < 4; ++i) stored |= uint32_t(bytes[body + size_t(i)]) << (8 * i);
    if (fnv1a(bytes.data(), body) != stored) return false;
    if (std::memcmp(bytes.data(), kMagic, 4) != 0 || bytes[4] != kVersion || bytes[5] > 1)
        return false;
    Reader in{bytes.data() + 6, bytes.data() + body};
    out.face = bytes[5] == 1 ? Face::Mono : Face::Sans;
    out.em = int(in.number());
    out.cell.ascent = int(in.number());
    out.cell.descent = int(in.number());
    out.cell.external_leading = int(in.number());
    out.cell.height = out.cell.ascent + out.cell.descent;
    // One check after the four reads is enough, since any failed read leaves ok false.
    if (!in.ok || out.em < 1 || out.em > kMaxEm) return false;
    int own[256];     // the glyphs with levels of their own, in order
    int source[256];  // the glyph whose levels each byte's are
    int owners = 0;
    size_t pixels = 0;  // in the glyphs of their own
    for (int b = 0; b < 256; ++b) {
        const uint32_t tag = in.varint();
        if (!in.ok) return false;
        if (tag != 0) {
            // A tag above b would point before byte 0. The earlier byte is already resolved, so
            // source[b] always names a glyph with its own levels: byte 10 with tag 3 takes byte
            // 7's source.
            if (tag > uint32_t(b)) return false;
            source[b] = source[b - int(tag)];
            out.boxes[b] = out.boxes[source[b]];
            continue;
        }
        source[b] = b;
        glyphs::Box& g = out.boxes[b];
        g.left = in.signed_number();
        g.top = in.signed_number();
        const uint32_t w = in.number(), h = in.number();
        g.advance = in.signed_number();
        if (!in.ok || w > kMaxSide || h > kMaxSide) return false;
        const size_t area = size_t(w) * size_t(h);
        pixels += area;
        // The running pixel total counts only glyphs with levels of their own, which bounds what
        // unpacking all the levels can cost.
        if (area > kMaxGlyphPixels || pixels > kMaxAtlasPixels) return false;
        g.width = int(w);
        g.height = int(h);
        own[owners++] = b;
    }
    // Each glyph's runs must cover its box exactly; the last one ends at the hash.
    const uint8_t* const base = bytes.data();
    const uint8_t* p = in.p;
    const uint8_t* const end = base + body;
    // Walks the level stream in record order, noting where each glyph's runs start, and requires
    // the run lengths to sum exactly to width * height; a zero-area glyph uses no bytes.
    for (int i = 0; i < owners; ++i) {
        const int b = own[i];
        out.starts[b] = size_t(p - base);
        const size_t n = size_t(out.boxes[b].width) * size_t(out.boxes[b].height);
        for (size_t covered = 0; covered < n; ++p) {
            if (p == end) return false;
            covered += size_t(*p & 15) + 1;
            if (covered > n) return false;
        }
    }
    // Bytes left over before the hash also mark the atlas as damaged.
    if (p != end) return false;
    // Now that every owning glyph's start is known, each reference takes its owner's start.
    for (int b = 0; b < 256; ++b) {
        out.starts[b] = out.starts[source[b]];
        out.owners[b] = static_cast<unsigned char>(source[b]);
    }
    out.bytes = std::move(bytes);
    return true;
}

// Expects an atlas that parse accepted: it decodes runs from the glyph's start until exactly width
// * height levels are appended, with code c giving level c + 1 and code 0 giving 0.
void append_levels(const Atlas& a, unsigned char byte, std::vector<uint8_t>& out) {
    const glyphs::Box& g = a.boxes[byte];
    const size_t n = size_t(g.width) * size_t(g.height);
    size_t at = out.size();
    out.resize(at + n);
    for (const uint8_t* run = a.bytes.data() + a.starts[byte]; at < out.size(); ++run) {
        const unsigned code = *run >> 4;
        const uint8_t level = uint8_t(code ? code + 1 : 0);
        const size_t length = size_t(*run & 15) + 1;
        std::memset(out.data() + at, level, length);
        at += length;
    }
}

// Writes the whole index before any data, in the same entry order, so an entry's bytes start where
// the sizes of the earlier entries add up to.
std::vector<uint8_t> encode_pack(const std::vector<PackEntry>& entries) {
    std::vector<uint8_t> out(kPackMagic, kPackMagic + 4);
    out.push_back(kPackVersion);
    put_varint(out, uint32_t(entries.size()));
    for (const PackEntry& e : entries) {
        out.push_back(e.face == Face::Mono ? 1 : 0);
        put_varint(out, uint32_t(e.em));
        put_varint(out, uint32_t(e.size));
        put_varint(out, uint32_t(e.packed.size()));
    }
    for (const PackEntry& e : entries) out.insert(out.end(), e.packed.begin(), e.packed.end());
    return out;
}

// Makes two passes: the first skips over the index to learn where the data begins, and the second
// rereads the index, advancing at by each entry's compressed size until the face and em match.
bool find_in_pack(const uint8_t* pack, size_t n, Face face, int em, PackedAtlas& out) {
    if (n < 5 || std::memcmp(pack, kPackMagic, 4) != 0 || pack[4] != kPackVersion) return false;
    Reader in{pack + 5, pack + n};
    const uint32_t count = in.varint();
    // Each entry's compressed bytes start where the ones before it end, after the
    // index; the index is read whole first, so that its end is known.
    const uint8_t* const index = in.p;
    // A missing face byte or a failed varint ends the first pass; once it succeeds, the second
    // pass can read the same index without checks.
    for (uint32_t i = 0; i < count && in.ok; ++i) {
        if (in.p == in.end) return false;
        ++in.p;
        in.varint();
        in.varint();
        in.varint();
    }
    if (!in.ok) return false;
    size_t at = size_t(in.p - pack);
    in.p = index;
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t f = *in.p++;
        const uint32_t e = in.varint(), size = in.varint(), packed = in.varint();
        // Written as n - at so the comparison cannot overflow; at never passes n, because each
        // earlier size passed this same test. With n = 100 and at = 40, a size of 70 fails.
        if (packed > n - at) return false;
        // Comparing through int64_t keeps a stored em above INT_MAX from wrapping into a match.
        if (f == (face == Face::Mono ? 1 : 0) && int64_t(e) == em) {
            out.packed = pack + at;
            out.packed_size = packed;
            out.size = size;
            return true;
        }
        at += packed;
    }
    return false;
}

}  // namespace plat::atlas
