// The rasteriser: aliased rectangles, ellipses, polygons, lines and pixels.
//
// Every shape is clipped to the surface before any loop runs, so the work is
// bounded by the visible pixels (plus, for ellipses up to kTraceMax across, one
// trace of the outline), whatever the coordinates. Device coordinates are 64-bit;
// the products that need more use 128-bit integers.
//
// The shapes, in device pixels:
// - Boxes are [left, right) x [top, bottom).
// - A filled ellipse paints, on each row, the span between the left and right
//   halves of the integer outline traced by Zingl's ellipse algorithm for the
//   box. A box less than two pixels across paints nothing.
// - Outlines of pen width w: a band of w pixels around each edge of the one-pixel
//   frame just inside the box, from c - w/2 to c - w/2 + w - 1 for an edge on
//   pixel c. Corners are square for w <= 2 and rounded (a w x w disc) from 3 on.
// - Lines of width 0 or 1 are Bresenham lines: start pixel drawn, end pixel not;
//   at an exact tie the pixel with the smaller coordinate wins. Wider lines are
//   a body between two round caps (w x w discs on the end points, shifted up and
//   left by half a pixel for even widths): w rows or columns for an axis-aligned
//   line, else a parallelogram whose corners lie the rounded half-widths across
//   the end points, filled at the exact crossings of its edges (slanted_body).
// - Polygons fill the pixels whose centres lie inside (alternate rule), then
//   outline their edges with the pen.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform.h"

namespace plat {
namespace {

using i64 = int64_t;
__extension__ typedef __int128 i128;
__extension__ typedef unsigned __int128 u128;

// Ellipses up to this many pixels across (minus one) are traced exactly; larger
// ones use the continuous ellipse of the same box.
constexpr i64 kTraceMax = 1 << 15;
// Circles (square boxes) up to this size keep their traced rows.
constexpr i64 kCacheMax = 512;

// Fills n pixels. Two runs pay for a path of their own in the frame benchmark:
// - a long run (a whole surface, a wide rectangle) takes the string store, which
//   fills at the speed of memset: the game's full-canvas field takes 2.4 times
//   as long with the compiler's vectorised loop, and 1.2 times with wmemset;
//   in wasm with bulk memory (the browser), where memcpy is one instruction that
//   the engine runs as the machine's own memmove, a very long run fills its first
//   kCopiedBlock pixels with the loop and copies them on, which the page's
//   replay of the game shows to be faster than the vectorised loop over the run;
// - a run of 4 to 32 pixels, a row of a disc, takes 16-byte copies from both
//   ends: the plain loop makes the frame's circles 19 % slower (5 % of the
//   normal frame, 8 % of the squashed one).
// Anything else takes the plain loop, which the compiler vectorises.
inline void fill_pixels(uint32_t* p, i64 n, Color c) {
#if defined(__wasm_bulk_memory__)
    constexpr i64 kCopiedBlock = 2048;  // 8 KiB: the copies read it from the first-level cache
    if (n >= 2 * kCopiedBlock) {
        for (i64 i = 0; i < kCopiedBlock; ++i) p[i] = c;
        i64 done = kCopiedBlock;
        for (; done + kCopiedBlock <= n; done += kCopiedBlock)
            std::memcpy(p + done, p, size_t(kCopiedBlock) * sizeof *p);
        std::memcpy(p + done, p, size_t(n - done) * sizeof *p);
        return;
    }
#endif
#if defined(__x86_64__)
    constexpr i64 kLongRun = 256;  // runs from this many pixels on take the string store
    if (n >= kLongRun) {           // pairs of pixels from an 8-byte boundary
        if (reinterpret_cast<uintptr_t>(p) & 4) {
            *p++ = c;
            --n;
        }
        if (n & 1) p[n - 1] = c;
        size_t count = size_t(n) / 2;
        asm volatile("rep stosq" : "+D"(p), "+c"(count) : "a"((uint64_t(c) << 32) | c) : "memory");
        return;
    }
#endif
    if (n >= 4 && n <= 32) {  // from both ends, overlapping in the middle
        const uint32_t four[4] = {c, c, c, c};
        for (i64 i = 0; 2 * i < n; i += 4) {
            std::memcpy(p + i, four, sizeof four);
            std::memcpy(p + n - 4 - i, four, sizeof four);
        }
        return;
    }
    for (i64 i = 0; i < n; ++i) p[i] = c;
}

// Fills [x0, x1] on row y, which must be on the surface; the span is clipped.
inline void fill_span(Surface& s, i64 y, i64 x0, i64 x1, Color c) {
    if (x0 < 0) x0 = 0;
    if (x1 >= s.width) x1 = s.width - 1;
    if (x0 > x1) return;
    fill_pixels(s.row(int(y)) + x0, x1 - x0 + 1, c);
}

template <class T>
T floor_div(T a, T b) {  // b > 0
    T q = a / b;
    if ((a % b) != 0 && a < 0) --q;
    return q;
}
template <class T>
T ceil_div(T a, T b) {  // b > 0
    T q = a / b;
    if ((a % b) != 0 && a > 0) ++q;
    return q;
}

i64 isqrt(i128 v) {  // floor(sqrt(v)) for 0 <= v < 2^126
    if (v <= 0) return 0;
    i64 r = i64(std::sqrt(static_cast<long double>(v)));
    while (r > 0 && i128(r) * r > v) --r;
    while (i128(r + 1) * (r + 1) <= v) ++r;
    return r;
}

// ---------------------------------------------------------------------------
// Ellipse rows
// ---------------------------------------------------------------------------

// Zingl's ellipse of centre (ra, rb) and radii ra, rb: the box (0, 0)-(2ra, 2rb).
template <class Plot>
void trace_zingl_radii(i64 ra, i64 rb, Plot&& plot) {
    i64 x = -ra, y = 0;
    const i64 aa = ra * ra, bb = rb * rb;
    i64 err = x * (2 * bb + x) + bb;
    do {
        plot(ra - x, rb + y);
        plot(ra + x, rb + y);
        plot(ra + x, rb - y);
        plot(ra - x, rb - y);
        i64 e2 = 2 * err;
        if (e2 >= (x * 2 + 1) * bb) {
            ++x;
            err += (x * 2 + 1) * bb;
        }
        if (e2 <= (y * 2 + 1) * aa) {
            ++y;
            err += (y * 2 + 1) * aa;
        }
    } while (x <= 0);
    while (y++ < rb) {  // the tips of very flat ellipses
        plot(ra, rb + y);
        plot(ra, rb - y);
    }
}

// Zingl's ellipse in the box (0, 0)-(a, b), inclusive. Calls plot(x, y) for every
// outline pixel. A box of odd width and height has a centre pixel: the ellipse of
// that centre and radii is traced; other boxes take the rectangle form of the
// algorithm.
template <class Plot>
void trace_zingl(i64 a, i64 b, Plot&& plot) {
    if ((a & 1) == 0 && (b & 1) == 0) {
        trace_zingl_radii(a / 2, b / 2, plot);
        return;
    }
    i64 b1 = b & 1;
    i64 dx = 4 * (1 - a) * b * b, dy = 4 * (b1 + 1) * a * a;
    i64 err = dx + dy + b1 * a * a;
    i64 x0 = 0, x1 = a;
    i64 y0 = (b + 1) / 2, y1 = y0 - b1;
    const i64 a8 = 8 * a * a, b8 = 8 * b * b;
    do {
        plot(x1, y0);
        plot(x0, y0);
        plot(x0, y1);
        plot(x1, y1);
        i64 e2 = 2 * err;
        if (e2 <= dy) {
            ++y0;
            --y1;
            dy += a8;
            err += dy;
        }
        if (e2 >= dx || 2 * err > dy) {
            ++x0;
            --x1;
            dx += b8;
            err += dx;
        }
    } while (x0 <= x1);
    while (y0 - y1 <= b) {  // the tips of very flat ellipses
        plot(x0 - 1, y0);
        plot(x1 + 1, y0++);
        plot(x0 - 1, y1);
        plot(x1 + 1, y1--);
    }
}

// For each row of the box (0, 0)-(a, b), the left offset of its outline; the
// right one mirrors it (a - left). kEmptyRow where the outline has no pixel.
constexpr int32_t kEmptyRow = INT32_MAX;

void trace_rows(i64 a, i64 b, std::vector<int32_t>& left) {
    left.assign(size_t(b + 1), kEmptyRow);
    trace_zingl(a, b, [&](i64 x, i64 y) {
        if (y < 0 || y > b || x < 0 || x > a) return;
        int32_t& l = left[size_t(y)];
        if (x < l) l = int32_t(x);
    });
}

std::vector<std::vector<int32_t>> g_circle_rows;  // index a: the square box (0,0)-(a,a)

const int32_t* circle_rows(i64 a) {
    if (g_circle_rows.empty()) g_circle_rows.resize(size_t(kCacheMax + 1));
    std::vector<int32_t>& rows = g_circle_rows[size_t(a)];
    if (rows.empty()) trace_rows(a, a, rows);
    return rows.data();
}

// The rows of a filled ellipse of box (0, 0)-(a, b): traced, cached or computed.
class EllipseRows {
  public:
    EllipseRows(i64 a, i64 b, std::vector<int32_t>& scratch) : a_(a), b_(b) {
        if (a == b && a <= kCacheMax) {
            table_ = circle_rows(a);
        } else if (a <= kTraceMax && b <= kTraceMax) {
            trace_rows(a, b, scratch);
            table_ = scratch.data();
        } else if (a == b && (a & 1) == 0) {
            // A circle of radius r: dx*dx + dy*dy < r*r + r, from which the traced
            // outline departs by a few pixels near the diagonals.
            exact_circle_ = true;
        } else {
            a2_ = (static_cast<long double>(a) * a) / 4 + static_cast<long double>(a) / 2;
            b2_ = (static_cast<long double>(b) * b) / 4 + static_cast<long double>(b) / 2;
        }
    }

    // Offsets from the box's left of row k's first and last pixel.
    bool row(i64 k, i64& lo, i64& hi) const {
        if (k < 0 || k > b_) return false;
        if (table_) {
            int32_t l = table_[k];
            if (l == kEmptyRow) return false;
            lo = l;
            hi = a_ - l;
            return true;
        }
        if (exact_circle_) {
            i64 r = a_ / 2;
            i64 dy = k - r;
            i128 t = i128(r) * r + r - i128(dy) * dy - 1;
            if (t < 0) return false;
            i64 hw = isqrt(t);
            lo = r - hw;
            hi = r + hw;
            return true;
        }
        long double cy = static_cast<long double>(b_) / 2;
        long double dy = static_cast<long double>(k) - cy;
        long double t = a2_ * (1 - dy * dy / b2_);
        if (t <= 0) return false;
        long double cx = static_cast<long double>(a_) / 2;
        long double hw = std::sqrt(t);
        i64 l = i64(std::floor(cx - hw)) + 1;
        l = std::clamp<i64>(l, 0, a_ / 2);
        lo = l;
        hi = a_ - l;
        return true;
    }

  private:
    i64 a_, b_;
    const int32_t* table_ = nullptr;
    bool exact_circle_ = false;
    long double a2_ = 0, b2_ = 0;
};

std::vector<int32_t> g_scratch_outer, g_scratch_inner;

// The filled ellipse of the inclusive box (x0, y0)-(x0 + a, y0 + b).
void fill_ellipse_box(Surface& s, i64 x0, i64 y0, i64 a, i64 b, Color c) {
    if (a < 1 || b < 1) return;
    i64 k0 = std::max<i64>(0, -y0), k1 = std::min<i64>(b, s.height - 1 - y0);
    if (k0 > k1 || x0 >= s.width || x0 + a < 0) return;
    if (a == b && a <= kCacheMax) {  // the common case: a cached circle
        // Row k and row a - k share their span: work it out once for both.
        const int32_t* left = circle_rows(a);
        const i64 W = s.width;
        const bool clip_x = x0 < 0 || x0 + a >= W;
        uint32_t* const base = s.pixels.data();
        const i64 j0 = std::max<i64>(0, std::min(k0, a - k1)),
                  j1 = std::min(a / 2, std::max(k1, a - k0));
        for (i64 j = j0; j <= j1; ++j) {
            const i64 l = left[j];
            if (l == kEmptyRow) continue;
            i64 xs = x0 + l, xe = x0 + a - l;
            if (clip_x) {
                xs = std::max<i64>(xs, 0);
                xe = std::min<i64>(xe, W - 1);
                if (xs > xe) continue;
            }
            const i64 kb = a - j;
            if (j >= k0 && j <= k1) fill_pixels(base + (y0 + j) * W + xs, xe - xs + 1, c);
            if (kb != j && kb >= k0 && kb <= k1)
                fill_pixels(base + (y0 + kb) * W + xs, xe - xs + 1, c);
        }
        return;
    }
    EllipseRows rows(a, b, g_scratch_outer);
    for (i64 k = k0; k <= k1; ++k) {
        i64 lo, hi;
        if (rows.row(k, lo, hi)) fill_span(s, y0 + k, x0 + lo, x0 + hi, c);
    }
}

// The ring between the ellipse of the outer box and that of the inner one
// (both inclusive; the inner one may be empty).
void fill_ellipse_ring(Surface& s, i64 x0, i64 y0, i64 a, i64 b, i64 ix0, i64 iy0, i64 ia, i64 ib,
                       Color c) {
    if (a < 1 || b < 1) return;
    i64 k0 = std::max<i64>(0, -y0), k1 = std::min<i64>(b, s.height - 1 - y0);
    if (k0 > k1 || x0 >= s.width || x0 + a < 0) return;
    EllipseRows outer(a, b, g_scratch_outer);
    bool has_inner = ia >= 1 && ib >= 1;
    EllipseRows inner(has_inner ? ia : 0, has_inner ? ib : 0, g_scratch_inner);
    for (i64 k = k0; k <= k1; ++k) {
        i64 lo, hi;
        if (!outer.row(k, lo, hi)) continue;
        i64 y = y0 + k;
        i64 ilo, ihi;
        if (has_inner && inner.row(y - iy0, ilo, ihi)) {
            fill_span(s, y, x0 + lo, ix0 + ilo - 1, c);
            fill_span(s, y, ix0 + ihi + 1, x0 + hi, c);
        } else {
            fill_span(s, y, x0 + lo, x0 + hi, c);
        }
    }
}

// The one-pixel traced outline of the inclusive box (x0, y0)-(x0 + a, y0 + b).
void ellipse_outline(Surface& s, i64 x0, i64 y0, i64 a, i64 b, Color c) {
    if (a < 1 || b < 1) return;
    if (y0 >= s.height || y0 + b < 0 || x0 >= s.width || x0 + a < 0) return;
    if (a <= kTraceMax && b <= kTraceMax) {
        trace_zingl(a, b, [&](i64 x, i64 y) {
            x += x0;
            y += y0;
            if (x >= 0 && y >= 0 && x < s.width && y < s.height) s.row(int(y))[x] = c;
        });
        return;
    }
    fill_ellipse_ring(s, x0, y0, a, b, x0 + 1, y0 + 1, a - 2, b - 2, c);
}

// A w x w pen disc centred on the pixel (x, y), shifted up and left for even w.
void pen_disc(Surface& s, i64 x, i64 y, i64 w, Color c) {
    i64 h = w / 2;
    if (w <= 1) {
        if (x >= 0 && y >= 0 && x < s.width && y < s.height) s.row(int(y))[x] = c;
        return;
    }
    fill_ellipse_box(s, x - h, y - h, w - 1, w - 1, c);
}

// ---------------------------------------------------------------------------
// Lines
// ---------------------------------------------------------------------------

// A line's steps along its major axis: p = p0 + sp * i for i in [0, M); across it
// q = q0 + sq * n_i with n_i = floor((2 i m + off) / 2M), where off picks the
// tie (the smaller coordinate wins). Finds the steps [ia, ib] whose pixels are on
// the surface, and n and the remainder at ia, in 128-bit products.
bool clip_steps(i64 p0, i64 q0, i64 M, i64 m, i64 sp, i64 sq, i64 np, i64 nq, i64 off, i64& ia_out,
                i64& ib_out, i64& n_out, i64& r_out) {
    const i128 two_m = i128(2) * m, two_M = i128(2) * M;
    i128 ia = 0, ib = M - 1;
    if (sp > 0) {
        ia = std::max<i128>(ia, -i128(p0));
        ib = std::min<i128>(ib, i128(np) - 1 - p0);
    } else {
        ia = std::max<i128>(ia, i128(p0) - (np - 1));
        ib = std::min<i128>(ib, p0);
    }
    i128 qlo, qhi;
    if (sq > 0) {
        qlo = -i128(q0);
        qhi = i128(nq) - 1 - q0;
    } else {
        qlo = i128(q0) - (nq - 1);
        qhi = q0;
    }
    if (m == 0) {
        if (qlo > 0 || qhi < 0) return false;
    } else {
        ia = std::max(ia, ceil_div<i128>(two_M * qlo - off, two_m));
        ib = std::min(ib, floor_div<i128>(two_M * (qhi + 1) - 1 - off, two_m));
    }
    if (ia > ib) return false;
    const i128 n = two_m * ia + off;
    ia_out = i64(ia);
    ib_out = i64(ib);
    n_out = i64(n / two_M);
    r_out = i64(n % two_M);
    return true;
}

void thin_line(Surface& s, i64 x0, i64 y0, i64 x1, i64 y1, Color c) {
    const i64 dx = x1 - x0, dy = y1 - y0;
    if (dx == 0 && dy == 0) return;
    const bool xmajor = (dx < 0 ? -dx : dx) >= (dy < 0 ? -dy : dy);
    const i64 p0 = xmajor ? x0 : y0, q0 = xmajor ? y0 : x0;
    const i64 dp = xmajor ? dx : dy, dq = xmajor ? dy : dx;
    const i64 np = xmajor ? s.width : s.height, nq = xmajor ? s.height : s.width;
    const i64 sp = dp > 0 ? 1 : -1, sq = dq >= 0 ? 1 : -1;
    const i64 M = dp < 0 ? -dp : dp, m = dq < 0 ? -dq : dq;
    const i64 off = sq > 0 ? M - 1 : M;

    i64 ia = 0, ib = M - 1, q = 0, r = off;
    const bool inside = x0 >= 0 && y0 >= 0 && x0 < s.width && y0 < s.height && x1 >= 0 && y1 >= 0 &&
                        x1 < s.width && y1 < s.height;
    if (!inside) {
        if (!clip_steps(p0, q0, M, m, sp, sq, np, nq, off, ia, ib, q, r)) return;
    }

    const i64 count = ib - ia + 1;
    const i64 p = p0 + sp * ia;
    const i64 qq = q0 + sq * q;
    const i64 px = xmajor ? p : qq, py = xmajor ? qq : p;
    const i64 W = s.width;
    const i64 step_p = xmajor ? sp : sp * W;
    const i64 step_q = xmajor ? sq * W : sq;
    const i64 tm = 2 * m, tM = 2 * M;
    uint32_t* const base = s.pixels.data();
    i64 at = py * W + px;
    for (i64 i = 0; i < count; ++i) {
        base[at] = c;
        at += step_p;
        r += tm;
        if (r >= tM) {
            r -= tM;
            at += step_q;
        }
    }
}

// floor(w * a / sqrt(a^2 + b^2)) for w >= 0 and a, b not both 0, exactly: the
// largest m with m^2 (a^2 + b^2) <= w^2 a^2.
i64 floor_scaled(i64 w, i64 a, i64 b) {
    a = a < 0 ? -a : a;
    b = b < 0 ? -b : b;
    const u128 len2 = u128(a) * u128(a) + u128(b) * u128(b);
    const u128 target = u128(w) * u128(w) * u128(a) * u128(a);
    i64 m = i64(static_cast<long double>(w) * static_cast<long double>(a) /
                std::sqrt(static_cast<long double>(len2)));
    m = std::clamp<i64>(m, 0, w);
    while (m > 0 && u128(m) * u128(m) * len2 > target) --m;
    while (m < w && u128(m + 1) * u128(m + 1) * len2 <= target) ++m;
    return m;
}

// The body of a wide line that is neither horizontal nor vertical: the
// parallelogram across the segment, its corners rounded to whole pixels, filled
// row by row at the exact crossings of its edges.
void slanted_body(Surface& s, i64 x0, i64 y0, i64 x1, i64 y1, i64 w, Color c) {
    const i64 dx = x1 - x0, dy = y1 - y0;
    // wx = w |dy| / L across x, wy = w |dx| / L across y. Rounded half away from
    // zero, wx / 2 is floor((floor(wx) + 1) / 2) and (wx + 1) / 2 is floor(wx) / 2 + 1.
    const i64 mx = floor_scaled(w, dy, dx), my = floor_scaled(w, dx, dy);
    Point n{(mx + 1) / 2, (my + 1) / 2}, f{mx / 2 + 1, my / 2 + 1};
    if (dx < 0) {
        n.y = -n.y;
        f.y = -f.y;
    }
    if (dy < 0) {
        std::swap(n, f);
        n.x = -n.x;
        f.x = -f.x;
    }
    const Point corner[4] = {
        {x0 - n.x, y0 + n.y}, {x0 + f.x, y0 - f.y}, {x1 + f.x, y1 - f.y}, {x1 - n.x, y1 + n.y}};
    i64 ymin = corner[0].y, ymax = corner[0].y;
    for (const Point& p : corner) {
        ymin = std::min(ymin, p.y);
        ymax = std::max(ymax, p.y);
    }
    const i64 r0 = std::max<i64>(ymin, 0), r1 = std::min<i64>(ymax - 1, s.height - 1);
    for (i64 y = r0; y <= r1; ++y) {
        // The parallelogram is convex: a row crosses two of its edges, and the
        // span runs from the first pixel right of one to the first right of the other.
        i64 left = s.width, right = -1;
        for (int e = 0; e < 4; ++e) {
            const Point& a = corner[e];
            const Point& b = corner[(e + 1) % 4];
            if (y < std::min(a.y, b.y) || y >= std::max(a.y, b.y)) continue;
            const i128 num = i128(y - a.y) * (b.x - a.x), den = b.y - a.y;
            const i128 x = a.x + (den > 0 ? ceil_div(num, den) : ceil_div(-num, -den));
            const i64 at = i64(std::clamp<i128>(x, -1, s.width));  // ceil(x), just off the surface
            left = std::min(left, at);
            right = std::max(right, at);
        }
        if (left < right) fill_span(s, y, left, right - 1, c);
    }
}

// The body of a wide line: w rows or columns for an axis-aligned one, else the
// slanted parallelogram.
void line_body(Surface& s, i64 x0, i64 y0, i64 x1, i64 y1, i64 w, Color c) {
    const i64 h = w / 2;
    if (y0 == y1)
        fill_rect(s, {std::min(x0, x1), y0 - h, std::max(x0, x1), y0 - h + w}, c);
    else if (x0 == x1)
        fill_rect(s, {x0 - h, std::min(y0, y1), x0 - h + w, std::max(y0, y1)}, c);
    else
        slanted_body(s, x0, y0, x1, y1, w, c);
}

// ---------------------------------------------------------------------------
// Polygons
// ---------------------------------------------------------------------------

std::vector<i64> g_crossings;

void fill_polygon(Surface& s, const Point* pts, int count, Color c) {
    i64 ymin = pts[0].y, ymax = pts[0].y;
    for (int i = 1; i < count; ++i) {
        ymin = std::min(ymin, pts[i].y);
        ymax = std::max(ymax, pts[i].y);
    }
    // Row y samples at y + 1/2: rows ymin .. ymax - 1.
    i64 r0 = std::max<i64>(ymin, 0), r1 = std::min<i64>(ymax - 1, s.height - 1);
    for (i64 y = r0; y <= r1; ++y) {
        g_crossings.clear();
        for (int i = 0; i < count; ++i) {
            const Point& a = pts[i];
            const Point& b = pts[(i + 1) % count];
            if (a.y == b.y) continue;
            const Point& top = a.y < b.y ? a : b;
            const Point& bot = a.y < b.y ? b : a;
            if (y < top.y || y >= bot.y) continue;
            // The first pixel whose centre is right of the edge at y + 1/2:
            // ceil(x_edge - 1/2), x_edge = top.x + (2y + 1 - 2 top.y)(bot.x - top.x) / 2(bot.y -
            // top.y).
            i128 D = i128(2) * (bot.y - top.y);
            i128 N = (i128(2) * y + 1 - i128(2) * top.y) * (i128(bot.x) - top.x);
            i128 x = ceil_div(i128(2) * top.x * D - D + 2 * N, 2 * D);
            x = std::clamp<i128>(x, -1, i128(s.width) + 1);
            g_crossings.push_back(i64(x));
        }
        std::sort(g_crossings.begin(), g_crossings.end());
        for (size_t k = 0; k + 1 < g_crossings.size(); k += 2)
            fill_span(s, y, g_crossings[k], g_crossings[k + 1] - 1, c);
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// The platform's shape operations
// ---------------------------------------------------------------------------

void fill_rect(Surface& s, const Rect& r, Color c) {
    const Rect on = clip_to_surface(s, r);
    if (is_empty(on)) return;
    if (on.left == 0 && on.right == s.width) {
        fill_pixels(s.row(int(on.top)), (on.bottom - on.top) * s.width, c);
        return;
    }
    for (i64 y = on.top; y < on.bottom; ++y)
        fill_pixels(s.row(int(y)) + on.left, on.right - on.left, c);
}

void set_pixel(Surface& s, int64_t x, int64_t y, Color c) {
    if (x >= 0 && y >= 0 && x < s.width && y < s.height) s.row(int(y))[x] = c;
}

void draw_rectangle(Surface& s, const Rect& given, const Pen& pen, const Brush& brush) {
    Rect box = given;
    if (box.left > box.right) std::swap(box.left, box.right);
    if (box.top > box.bottom) std::swap(box.top, box.bottom);
    if (box.left == box.right || box.top == box.bottom) return;
    if (!brush.hollow) fill_rect(s, box, brush.color);
    if (pen.none) return;
    const Color c = pen.color;
    // A one-pixel frame lies inside the box: over a fill of its own color it changes nothing.
    if (!brush.hollow && brush.color == c && pen.width <= 1) return;
    const i64 L = box.left, T = box.top, R = box.right - 1, B = box.bottom - 1;  // the frame
    const i64 w = std::max(pen.width, 1), h = w / 2;
    if (w <= 2) {  // square corners: the bands run across them
        fill_rect(s, {L - h, T - h, R - h + w, T - h + w}, c);
        fill_rect(s, {L - h, B - h, R - h + w, B - h + w}, c);
        fill_rect(s, {L - h, T - h, L - h + w, B - h + w}, c);
        fill_rect(s, {R - h, T - h, R - h + w, B - h + w}, c);
        return;
    }
    fill_rect(s, {L, T - h, R + 1, T - h + w}, c);
    fill_rect(s, {L, B - h, R + 1, B - h + w}, c);
    fill_rect(s, {L - h, T, L - h + w, B + 1}, c);
    fill_rect(s, {R - h, T, R - h + w, B + 1}, c);
    pen_disc(s, L, T, w, c);
    if (R != L) pen_disc(s, R, T, w, c);
    if (B != T) {
        pen_disc(s, L, B, w, c);
        if (R != L) pen_disc(s, R, B, w, c);
    }
}

void draw_ellipse(Surface& s, const Rect& given, const Pen& pen, const Brush& brush) {
    Rect box = given;
    if (box.left > box.right) std::swap(box.left, box.right);
    if (box.top > box.bottom) std::swap(box.top, box.bottom);
    const i64 a = box.right - 1 - box.left, b = box.bottom - 1 - box.top;
    if (a < 1 || b < 1) return;
    if (!brush.hollow) fill_ellipse_box(s, box.left, box.top, a, b, brush.color);
    if (pen.none) return;
    const i64 w = std::max(pen.width, 1);
    if (w == 1) {
        if (brush.hollow || brush.color != pen.color)
            ellipse_outline(s, box.left, box.top, a, b, pen.color);
        return;
    }
    // The band of the pen around the outline: from h outside it to w - h - 1 inside.
    const i64 h = w / 2;
    fill_ellipse_ring(s, box.left - h, box.top - h, a + w - 1, b + w - 1, box.left - h + w,
                      box.top - h + w, a - w - 1, b - w - 1, pen.color);
}

void draw_polygon(Surface& s, const Point* points, int count, const Pen& pen, const Brush& brush) {
    if (!points || count < 2) return;
    if (!brush.hollow && count >= 3) fill_polygon(s, points, count, brush.color);
    if (pen.none) return;
    for (int i = 0; i < count; ++i) draw_line(s, points[i], points[(i + 1) % count], pen);
}

void draw_line(Surface& s, Point from, Point to, const Pen& pen) {
    if (pen.none || s.width <= 0 || s.height <= 0) return;
    const i64 w = std::max(pen.width, 1);
    if (w == 1) {
        thin_line(s, from.x, from.y, to.x, to.y, pen.color);
        return;
    }
    pen_disc(s, from.x, from.y, w, pen.color);
    if (from.x == to.x && from.y == to.y) return;
    pen_disc(s, to.x, to.y, w, pen.color);
    line_body(s, from.x, from.y, to.x, to.y, w, pen.color);
}

}  // namespace plat
