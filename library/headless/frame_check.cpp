#include "frame_check.h"

#include <cstdlib>

namespace headless {
namespace {

int channel_distance(uint32_t a, uint32_t b) {
    int most = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        int d = std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF));
        if (d > most) most = d;
    }
    return most;
}

uint32_t faded(uint32_t c) {
    uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8) out |= (170 + ((c >> shift) & 0xFF) / 3) << shift;
    return out;
}

}  // namespace

long long differing_pixels(const uint32_t* expected, const uint32_t* actual, size_t count,
                           int distance) {
    long long n = 0;
    for (size_t i = 0; i < count; ++i)
        n += expected[i] != actual[i] && channel_distance(expected[i], actual[i]) > distance;
    return n;
}

Picture difference_picture(const Picture& expected, const uint32_t* actual, int distance) {
    Picture d = expected;
    for (size_t i = 0; i < d.pixels.size(); ++i) {
        bool differs = expected.pixels[i] != actual[i] &&
                       channel_distance(expected.pixels[i], actual[i]) > distance;
        d.pixels[i] = differs ? 0xFF0000 : faded(expected.pixels[i]);
    }
    return d;
}

}  // namespace headless
