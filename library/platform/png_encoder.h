// PNG files of pixels, made with zlib alone (the file's layout is written here;
// zlib deflates the rows and gives the chunks' CRCs).
//
// A picture of at most 256 colors becomes a palette PNG (color type 3) of the
// smallest bit depth that holds its colors (1, 2, 4 or 8), the palette in the
// order the colors first appear, row by row; any other becomes 8-bit RGB (color
// type 2). Rows are unfiltered. The same pixels always give the same bytes.
#pragma once

#include <cstdint>
#include <vector>

namespace plat {

// The PNG file of width x height pixels, 0x00RRGGBB, width to a row (the unused
// top byte is ignored), into out (replacing what it held). False with errno set
// to ENOMEM when memory runs out, and to EINVAL for a size of 0 or one a PNG
// cannot have. Safe to call on several threads at once.
bool encode_png(const uint32_t* pixels, int width, int height, std::vector<uint8_t>& out);

}  // namespace plat
