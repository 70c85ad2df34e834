// plat::atlas::load for the native libraries (glyph_source.h): the glyph atlases
// built into the library. tovik-atlas renders every atlas the library can draw
// (the default face at em 1 to 127, the fixed-pitch face at the log window's em)
// into one pack at build time, each atlas a zlib stream of its own (atlas_format.h);
// the assembler copies the pack's bytes into this object, so the library reads no
// file and needs no font installed. An atlas is inflated at the first use of its
// size, and the atlas source keeps it from then on.
//
// The build names the pack's path in TOVIK_ATLAS_PACK and recompiles this file when
// the pack changes.
#include <zlib.h>

#include "atlas_format.h"
#include "glyph_source.h"

#ifndef TOVIK_ATLAS_PACK
#error "TOVIK_ATLAS_PACK must name the pack of atlases that tovik-atlas wrote"
#endif

// The pack, between two labels in read-only data. .incbin copies a file as it is
// and costs the compiler nothing, in any build type. The assembler of ELF objects
// returns to the compiler's section with .popsection; the one of a Windows build's
// PE objects has no such directive, and returns to .text, where the compiler is
// when it writes a file's top-level asm, ahead of everything else.
#if defined(_WIN32)
#define TOVIK_PACK_SECTION ".section .rdata,\"dr\"\n"
#define TOVIK_PACK_HIDDEN ""
#define TOVIK_PACK_SECTION_END ".text\n"
#else
#define TOVIK_PACK_SECTION ".pushsection .rodata\n"
#define TOVIK_PACK_HIDDEN ".hidden tovik_atlas_pack_begin, tovik_atlas_pack_end\n"
#define TOVIK_PACK_SECTION_END ".popsection\n"
#endif
// clang-format off
asm(TOVIK_PACK_SECTION
    ".globl tovik_atlas_pack_begin, tovik_atlas_pack_end\n"
    TOVIK_PACK_HIDDEN
    "tovik_atlas_pack_begin:\n"
    ".incbin \"" TOVIK_ATLAS_PACK "\"\n"
    "tovik_atlas_pack_end:\n"
    TOVIK_PACK_SECTION_END);
// clang-format on
extern const unsigned char tovik_atlas_pack_begin[] __asm__("tovik_atlas_pack_begin");
extern const unsigned char tovik_atlas_pack_end[] __asm__("tovik_atlas_pack_end");

bool plat::atlas::load(Face face, int em, std::vector<uint8_t>& bytes) {
    PackedAtlas found;
    if (!find_in_pack(tovik_atlas_pack_begin, size_t(tovik_atlas_pack_end - tovik_atlas_pack_begin),
                      face, em, found))
        return false;
    bytes.resize(found.size);
    uLongf size = uLongf(found.size);
    if (uncompress(bytes.data(), &size, found.packed, uLong(found.packed_size)) != Z_OK ||
        size != found.size) {
        bytes.clear();
        return false;
    }
    return true;
}
