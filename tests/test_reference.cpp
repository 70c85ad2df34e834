// The classic look, pixel for pixel: each call file in tests/reference/ is drawn
// through the public drawing calls and the canvas compared with the picture
// beside it. A mismatch leaves the candidate and a diff picture in the working
// directory and names the calls whose pixels differ.
#include <algorithm>
#include <cstdint>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "library_fixture.h"
#include "picture.h"

namespace {

using test_picture::Picture;
using test_picture::read_png;
using test_picture::write_png;

// "\n" is a newline and "\\" a backslash; any other backslash stays as it is.
std::string unescape(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 1 < s.size() && (s[i + 1] == 'n' || s[i + 1] == '\\')) {
            out += s[i + 1] == 'n' ? '\n' : '\\';
            ++i;
        } else {
            out += s[i];
        }
    }
    return out;
}

// Makes one call of a file; false (with the reason) for a line it cannot read.
bool run_call(const std::string& line, std::string& error) {
    std::istringstream in(line);
    std::string call;
    in >> call;
    int v[6] = {};
    auto numbers = [&](int n) {
        for (int i = 0; i < n; ++i) in >> v[i];
        return bool(in);
    };
    if (call == "circle" && numbers(4)) {
        gx_circle(v[0], v[1], v[2], v[3]);
    } else if (call == "rect" && numbers(6)) {
        gx_rectangle(v[0], v[1], v[2], v[3], v[4], v[5]);
    } else if (call == "line" && numbers(6)) {
        gx_line(v[0], v[1], v[2], v[3], v[4], v[5]);
    } else if (call == "text" && numbers(4)) {
        // The string is the rest of the line after one blank.
        const std::streamoff at =
            in.eof() ? std::streamoff(line.size()) : std::streamoff(in.tellg());
        const std::string rest = size_t(at) < line.size() ? line.substr(size_t(at) + 1) : "";
        gx_text(v[0], v[1], v[2], v[3], unescape(rest).c_str());
    } else if (call == "clear") {
        gx_clear();
    } else if (call == "origin" && numbers(2)) {
        g_canvas.cx = v[0];
        g_canvas.cy = v[1];
    } else {
        error = "cannot read the call";
        return false;
    }
    return true;
}

// The box of the pixels one call changed, inclusive.
struct Box {
    int left = kCanvasWidth, top = kCanvasHeight, right = -1, bottom = -1;
    bool holds(int x, int y, int margin) const {
        return x >= left - margin && x <= right + margin && y >= top - margin &&
               y <= bottom + margin;
    }
};

struct Call {
    int line_number = 0;
    std::string text;
    Box changed;
};

class ReferencePicture : public OpenLibrary, public ::testing::WithParamInterface<const char*> {};

TEST_P(ReferencePicture, EveryPixelAgrees) {
    const std::string name = GetParam();
    const std::string base = std::string(TOVIK_SOURCE_DIR) + "/tests/reference/" + name;
    std::string error;
    const Picture want = read_png(base + ".png", error);
    ASSERT_EQ(want.width, kCanvasWidth) << base << ".png: " << error;
    ASSERT_EQ(want.height, kCanvasHeight) << base << ".png";
    std::ifstream file(base + ".txt");
    ASSERT_TRUE(file) << "cannot open " << base << ".txt";

    gx_set_logging(0);
    const int32_t cx = g_canvas.cx, cy = g_canvas.cy;
    gx_clear();
    const uint32_t* canvas = tvh_canvas_pixels();
    std::vector<Call> calls;
    std::vector<uint32_t> before;
    std::string line;
    for (int number = 1; std::getline(file, line); ++number) {
        if (line.empty() || line[0] == '#') continue;
        before.assign(canvas, canvas + kCanvasWidth * kCanvasHeight);
        ASSERT_TRUE(run_call(line, error)) << name << ".txt line " << number << ": " << error;
        Call c{number, line, {}};
        for (int y = 0; y < kCanvasHeight; ++y)
            for (int x = 0; x < kCanvasWidth; ++x)
                if (canvas[y * kCanvasWidth + x] != before[size_t(y * kCanvasWidth + x)]) {
                    c.changed.left = std::min(c.changed.left, x);
                    c.changed.right = std::max(c.changed.right, x);
                    c.changed.top = std::min(c.changed.top, y);
                    c.changed.bottom = std::max(c.changed.bottom, y);
                }
        calls.push_back(c);
    }
    g_canvas.cx = cx;
    g_canvas.cy = cy;

    // Each differing pixel is put down to the last call that changed pixels near it.
    constexpr int kNear = 3;
    std::map<size_t, int> per_call;  // index into calls, or calls.size() for none
    int differing = 0;
    for (int y = 0; y < kCanvasHeight; ++y)
        for (int x = 0; x < kCanvasWidth; ++x) {
            const size_t i = size_t(y * kCanvasWidth + x);
            if (canvas[i] == want.pixels[i]) continue;
            ++differing;
            size_t who = calls.size();
            for (size_t k = calls.size(); k-- > 0;)
                if (calls[k].changed.holds(x, y, kNear)) {
                    who = k;
                    break;
                }
            ++per_call[who];
        }
    if (differing == 0) return;

    std::ostringstream report;
    for (auto [who, count] : per_call) {
        if (who == calls.size())
            report << "  near no call: " << count << " pixels\n";
        else
            report << "  line " << calls[who].line_number << " (" << calls[who].text
                   << "): " << count << " pixels\n";
    }
    const std::string candidate = "reference-" + name + "-candidate.png",
                      diff_file = "reference-" + name + "-diff.png";
    Picture got{kCanvasWidth, kCanvasHeight,
                std::vector<uint32_t>(canvas, canvas + kCanvasWidth * kCanvasHeight)};
    const bool saved =
        write_png(candidate, got) && write_png(diff_file, test_picture::diff_picture(want, canvas));
    ADD_FAILURE() << name << ": " << differing << " of " << want.pixels.size()
                  << " pixels differ from " << base << ".png; by call:\n"
                  << report.str()
                  << (saved ? "candidate and diff (red: differing) written to "
                            : "could not write the candidate and diff pictures ")
                  << (std::filesystem::current_path() / candidate).string() << " and " << diff_file;
}

INSTANTIATE_TEST_SUITE_P(Files, ReferencePicture, ::testing::Values("lines", "text"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
