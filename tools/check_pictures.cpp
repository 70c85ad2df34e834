/*
 * Reads two PNGs with the headless library, counts the pixels whose channels differ beyond the
 * tolerance's distance, and can save a difference picture.
 */
#include "check_pictures.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "frame_check.h"
#include "platform.h"

PictureComparison compare_pictures(const std::string& expected, const std::string& actual,
                                   const Tolerance& t, const std::string& difference) {
    PictureComparison c;
    headless::Picture e, a;
    if (!headless::read_png(expected, e, c.error) || !headless::read_png(actual, a, c.error))
        return c;
    c.read = true;
    int distance = t.on ? t.distance : 0;
    if (e.width != a.width || e.height != a.height) {
        // With two sizes every pixel of the larger picture counts as differing, and no difference
        // picture is saved.
        c.differing = (long long)std::max(e.pixels.size(), a.pixels.size());
        c.differs = true;
        return c;
    }
    c.differing =
        headless::differing_pixels(e.pixels.data(), a.pixels.data(), e.pixels.size(), distance);
    c.differs = c.differing > (t.on ? t.pixels : 0);
    if (difference.empty()) return c;
    headless::Picture d = headless::difference_picture(e, a.pixels.data(), distance);
    // errno is cleared so a save that fails without setting it reports EIO's message.
    errno = 0;
    if (!plat::save_png(d.pixels.data(), d.width, d.height, difference.c_str()))
        c.error = difference + ": " + std::strerror(errno ? errno : EIO);
    return c;
}
