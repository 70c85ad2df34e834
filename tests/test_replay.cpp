// tovik-replay, run as a user runs it: its command line, its failures, its
// outputs (--check, --gif, --until) and its private directory.
#include <gif_lib.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "frame_hash.h"
#include "gif_writer.h"
#include "library_fixture.h"
#include "picture.h"

namespace {

namespace fs = std::filesystem;

using ReplayTool = TempDirectory;

const std::string kReplay = TOVIK_REPLAY_PATH;
const std::string kDemo = std::string(TOVIK_SOURCE_DIR) + "/examples/demo.scr";

struct Result {
    int status = -1;  // the exit status, or 128 + the signal
    std::string out, err;
};

// Runs the replayer with these arguments (split by the shell) in the test's
// directory, with the environment (or the shell's words) given before the command.
// One that waits for ever is ended.
Result replay(const std::string& args, const std::string& env = "") {
    std::string command =
        env + " timeout -s KILL 300 " + kReplay + " " + args + " >out.txt 2>err.txt";
    int raw = std::system(command.c_str());
    Result r;
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    r.out = read_file("out.txt");
    r.err = read_file("err.txt");
    return r;
}

std::string first_line(const std::string& s) { return s.substr(0, s.find('\n')); }

const std::string kSmall = "TOVIK_PERIODIC(2);\r\nTOVIK_MOUSE(10, 20);\r\nTOVIK_PERIODIC(3);\r\n";

TEST_F(ReplayTool, BadInvocationsFailWithTheirStatusAndOneMessage) {
    std::ofstream("s.scr", std::ios::binary) << kSmall;
    std::ofstream("empty.scr", std::ios::binary);
    std::ofstream("junk.scr", std::ios::binary) << "this is not a script\n";
    fs::create_directory("dir");
    fs::create_directory("full");
    std::ofstream("full/frame_000001.png") << "x";
    fs::create_directory("fr");
    fs::create_hard_link("s.scr", "hard.scr");
    fs::create_symlink("s.scr", "link.scr");
    ASSERT_EQ(::mkfifo("fifo", 0666), 0);
    struct Case {
        const char* args;
        int status;
        const char* message;  // the first line on stderr
    };
    const Case cases[] = {
        {"", 2, "tovik-replay: no SCRIPT given"},
        {"s.scr other.scr", 2, "tovik-replay: one SCRIPT only, not also 'other.scr'"},
        {"--bogus s.scr", 2, "tovik-replay: unknown option --bogus"},
        {"-xy s.scr", 2, "tovik-replay: unknown option -x"},
        {"s.scr -q", 2, "tovik-replay: unknown option -q"},
        {"s.scr --png", 2, "tovik-replay: option --png needs a value"},
        {"--until 0 s.scr", 2,
         "tovik-replay: --until needs a number of events of at least 1, not '0'"},
        {"--png-diff d s.scr", 2, "tovik-replay: --png-diff needs --check"},
        {"missing.scr", 1, "tovik-replay: missing.scr: No such file or directory"},
        {"dir", 1, "tovik-replay: dir: not a regular file"},
        {"empty.scr", 1, "tovik-replay: empty.scr: no statement to replay"},
        {"junk.scr", 1, "tovik-replay: junk.scr:1: not a script statement; nothing was replayed"},
        {"s.scr --png nowhere/last.png", 1,
         "tovik-replay: nowhere/last.png: No such file or directory"},
        {"s.scr --png /dev/full", 1, "tovik-replay: /dev/full: No space left on device"},
        {"s.scr --hashes /dev/full", 1, "tovik-replay: /dev/full: No space left on device"},
        {"s.scr --hashes nowhere/h", 1, "tovik-replay: nowhere/h: No such file or directory"},
        {"s.scr --frames nowhere/frames", 1,
         "tovik-replay: nowhere/frames: No such file or directory"},
        {"s.scr --frames /dev/full", 1, "tovik-replay: /dev/full: Not a directory"},
        {"s.scr --frames full", 1,
         "tovik-replay: full: holds frames already (--force overwrites them)"},
        {"s.scr --gif /dev/full", 1, "tovik-replay: /dev/full: No space left on device"},
        {"s.scr --hashes s.scr", 1,
         "tovik-replay: s.scr: --hashes would overwrite SCRIPT: refused"},
        {"s.scr --png ./s.scr", 1, "tovik-replay: ./s.scr: --png would overwrite SCRIPT: refused"},
        {"s.scr --gif x.gif --png x.gif", 1, "tovik-replay: x.gif: named by both --png and --gif"},
        {"s.scr --check missing.h", 1, "tovik-replay: missing.h: No such file or directory"},
        {"s.scr --check s.scr", 1,
         "tovik-replay: s.scr: not a list of frame hashes written by tovik-replay --hashes"},
        {"s.scr --check dir", 1, "tovik-replay: dir: Is a directory"},
        {"/proc/self/mem", 1, "tovik-replay: /proc/self/mem: Input/output error"},
        // Empty values name nothing: refused as a wrong command line.
        {"''", 2, "tovik-replay: SCRIPT needs a file name, not an empty one"},
        {"s.scr --check ''", 2, "tovik-replay: option --check needs a value, not an empty one"},
        {"s.scr --check=", 2, "tovik-replay: option --check needs a value, not an empty one"},
        {"s.scr --png ''", 2, "tovik-replay: option --png needs a value, not an empty one"},
        {"s.scr --hashes=", 2, "tovik-replay: option --hashes needs a value, not an empty one"},
        {"s.scr --gif ''", 2, "tovik-replay: option --gif needs a value, not an empty one"},
        {"s.scr --frames=", 2, "tovik-replay: option --frames needs a value, not an empty one"},
        // An output is a regular file or a new one: a FIFO would wait for a reader.
        {"s.scr --hashes fifo", 1, "tovik-replay: fifo: not a regular file"},
        {"s.scr --gif fifo", 1, "tovik-replay: fifo: not a regular file"},
        {"s.scr --png fifo", 1, "tovik-replay: fifo: not a regular file"},
        // No output over an input or another output, by any name.
        {"s.scr --hashes hard.scr", 1,
         "tovik-replay: hard.scr: --hashes would overwrite SCRIPT: refused"},
        {"s.scr --gif link.scr", 1,
         "tovik-replay: link.scr: --gif would overwrite SCRIPT: refused"},
        {"s.scr --frames fr --png fr/frame_000001.png", 1,
         "tovik-replay: fr/frame_000001.png: named by both --png and --frames"},
        {"full/frame_000001.png --frames full --force", 1,
         "tovik-replay: full/frame_000001.png: --frames would overwrite SCRIPT: refused"},
    };
    for (const Case& c : cases) {
        Result r = replay(c.args);
        EXPECT_EQ(r.status, c.status) << "tovik-replay " << c.args << "\n" << r.err;
        EXPECT_EQ(first_line(r.err), c.message) << "tovik-replay " << c.args;
        EXPECT_EQ(r.out, "") << "tovik-replay " << c.args;
        EXPECT_EQ(read_file("s.scr"), kSmall) << "tovik-replay " << c.args << " changed the script";
    }
    EXPECT_EQ(read_file("full/frame_000001.png"), "x");
    EXPECT_FALSE(fs::exists("x.gif")) << "nothing is written before the checks pass";
    EXPECT_TRUE(fs::is_fifo("fifo"));
    EXPECT_TRUE(fs::is_empty("fr"));
}

TEST_F(ReplayTool, HelpAndVersionGoToStandardOutput) {
    Result help = replay("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(first_line(help.out), "Usage: tovik-replay [OPTION]... SCRIPT");
    for (const char* option : {"--state", "--stats", "--png", "--frames", "--force", "--hashes",
                               "--check", "--png-diff", "--gif", "--until", "--quiet", "--version"})
        EXPECT_NE(help.out.find(option), std::string::npos) << option << " is not in the help";
    EXPECT_EQ(help.err, "");
    Result version = replay("--version");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind("tovik-replay ", 0), 0u) << version.out;
}

TEST_F(ReplayTool, TheStateGoesToStandardOutputAndTheFiguresToStandardError) {
    std::ofstream("s.scr", std::ios::binary) << kSmall;
    Result r = replay("s.scr --state --stats");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.rfind("0 ", 0), 0u) << "stdout starts with the first beetle: " << r.out;
    EXPECT_NE(r.out.find("\nscore=0 level=1 running=1\n"), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("events 6\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("events/s "), std::string::npos) << r.err;
    Result quiet = replay("s.scr");
    EXPECT_EQ(quiet.status, 0);
    EXPECT_EQ(quiet.out + quiet.err, "") << "nothing asked, nothing said";
}

TEST_F(ReplayTool, APlaybackThatStopsBeforeTheEndIsAWarningNamingTheLine) {
    std::ofstream("s.scr", std::ios::binary) << kSmall << "garbage\r\nTOVIK_KBD(97);\r\n";
    Result r = replay("s.scr --stats");
    EXPECT_EQ(r.status, 0) << "a warning leaves the exit status alone";
    EXPECT_EQ(first_line(r.err),
              "tovik-replay: s.scr:4: warning: the playback stopped here, at a line that is not a "
              "statement; 6 "
              "events were replayed");
}

// Every line of a hash list after its format line.
std::vector<std::string> hash_lines(const std::string& path) {
    std::istringstream in(read_file(path));
    std::vector<std::string> lines;
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "tovik-replay frame hashes 1");
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

TEST_F(ReplayTool, CheckPassesOnItsOwnHashesAndNamesTheFirstFrameThatDiffers) {
    ASSERT_EQ(replay(kDemo + " --hashes demo.hashes").status, 0);
    std::vector<std::string> demo = hash_lines("demo.hashes");
    ASSERT_GT(demo.size(), 50u);
    const std::string newest = std::string(kNewestFrameHash.name) + ":";
    for (const std::string& h : demo) EXPECT_EQ(h.rfind(newest, 0), 0u) << h;
    Result same = replay(kDemo + " --check demo.hashes");
    EXPECT_EQ(same.status, 0) << same.err;
    EXPECT_EQ(same.err, "");

    // One click moved: the frames agree up to the frame after it.
    std::string script = read_file(kDemo);
    size_t click = script.find("TOVIK_MOUSE(", script.find("TOVIK_MOUSE(") + 1);
    ASSERT_NE(click, std::string::npos);
    script.replace(click, 12, "TOVIK_MOUSE(1");
    std::ofstream("changed.scr", std::ios::binary) << script;
    ASSERT_EQ(replay("changed.scr --hashes changed.hashes").status, 0);
    std::vector<std::string> changed = hash_lines("changed.hashes");
    size_t first = 0;
    while (first < demo.size() && first < changed.size() && demo[first] == changed[first]) ++first;
    ASSERT_LT(first, demo.size()) << "moving a click must change a frame";
    long line = std::count(script.begin(), script.begin() + ptrdiff_t(click), '\n') + 1;

    Result differs = replay("changed.scr --check demo.hashes --png-diff diff");
    EXPECT_EQ(differs.status, 1);
    std::string frame = std::to_string(first + 1);
    EXPECT_EQ(first_line(differs.err)
                  .rfind("tovik-replay: frame " + frame + " differs from line " +
                             std::to_string(first + 2) + " of demo.hashes (after event ",
                         0),
              0u)
        << differs.err;
    EXPECT_NE(differs.err.find("a click from line " + std::to_string(line) + " of changed.scr)"),
              std::string::npos)
        << differs.err;
    EXPECT_TRUE(fs::exists("diff/differs.png") && fs::exists("diff/before.png"));

    // A list of another algorithm is never compared with these hashes.
    std::string other = read_file("demo.hashes");
    for (size_t at = other.find(newest); at != std::string::npos; at = other.find(newest, at))
        other.replace(at, newest.size(), "sha1:");
    std::ofstream("other.hashes") << other;
    Result unknown = replay(kDemo + " --check other.hashes");
    EXPECT_EQ(unknown.status, 1);
    EXPECT_EQ(first_line(unknown.err),
              "tovik-replay: other.hashes:2: not a hash of a known algorithm: sha1:" +
                  demo[0].substr(newest.size()));
}

TEST_F(ReplayTool, ACheckListIsReadLineByLineExactlyAsItIsWritten) {
    std::ofstream("s.scr", std::ios::binary) << kSmall;
    ASSERT_EQ(replay("s.scr --hashes s.hashes").status, 0);
    std::vector<std::string> hashes = hash_lines("s.hashes");
    ASSERT_EQ(hashes.size(), 7u);
    // The list with line 4 (frame 3's) as given: "" leaves it out.
    auto with_line_4 = [&](const std::string& line, const char* end = "\n") {
        std::string list = std::string("tovik-replay frame hashes 1") + end;
        for (size_t i = 0; i < hashes.size(); ++i)
            list += (i == 2 ? line : hashes[i]) + (i == 2 && line.empty() ? "" : end);
        return list;
    };
    const std::string frame_3 = hashes[2], hex = frame_3.substr(frame_3.find(':') + 1);
    const std::string algorithm = frame_3.substr(0, frame_3.find(':') + 1);  // "NAME:"
    const std::string not_a_hash = "tovik-replay: c.hashes:4: not a frame hash";
    const std::string whole = with_line_4(frame_3);
    const std::string without_last = whole.substr(0, whole.rfind(hashes[6]));
    struct Case {
        const char* what;
        std::string list;
        int status;
        std::string message;  // the first line on stderr
    } cases[] = {
        {"as written", with_line_4(frame_3), 0, ""},
        {"a blank line at its end", with_line_4(frame_3) + "\n", 0, ""},
        {"carriage returns, blank lines at its end", with_line_4(frame_3, "\r\n") + "\r\n\n", 0,
         ""},
        {"a blank line inside it", with_line_4("\n" + frame_3), 1, not_a_hash},
        {"junk after a hash", with_line_4(frame_3 + "junk"), 1, not_a_hash},
        {"a hash and spaces past 127 characters", with_line_4(frame_3 + std::string(150, ' ')), 1,
         not_a_hash},
        {"a 0x prefix", with_line_4(algorithm + "0x" + hex), 1, not_a_hash},
        {"a bare hash in a list that names the algorithm", with_line_4(hex), 1, not_a_hash},
        {"a hash in capitals", with_line_4(algorithm + "ABCDEF0123456789"), 1, not_a_hash},
        {"a line fewer", without_last, 1,
         "tovik-replay: frame 7 (after event 6, a periodic event from line 3 of s.scr): c.hashes "
         "ends before it"},
    };
    for (const Case& c : cases) {
        std::ofstream("c.hashes", std::ios::binary) << c.list;
        Result r = replay("s.scr --check c.hashes");
        EXPECT_EQ(r.status, c.status) << c.what << "\n" << r.err;
        EXPECT_EQ(first_line(r.err), c.message) << c.what;
    }

    // Through a pipe, which can be read only once, from its start to its end.
    Result piped = replay("s.scr --check /dev/stdin", "cat s.hashes |");
    EXPECT_EQ(piped.status, 0) << piped.err;
    EXPECT_EQ(piped.err, "");
}

// Lists of every algorithm, made here from the frames --frames saved, check the
// replay they were made from and fail at a changed line: the older algorithms'
// lists keep checking, and --hashes writes the newest as this header defines it.
TEST_F(ReplayTool, ListsOfEveryAlgorithmCheckAndTheNewestIsWhatHashesWrites) {
    std::ofstream("s.scr", std::ios::binary) << kSmall;
    ASSERT_EQ(replay("s.scr --frames frames --hashes own.hashes").status, 0);
    std::vector<std::vector<uint32_t>> frames;
    for (int i = 1; i <= 7; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "frames/frame_%06d.png", i);
        std::string error;
        test_picture::Picture frame = test_picture::read_png(name, error);
        ASSERT_EQ(frame.width * frame.height, 601 * 501) << name << ": " << error;
        frames.push_back(std::move(frame.pixels));
    }
    ASSERT_NE(frames[2], frames[3]) << "the changed line below must name another frame";
    for (const FrameHash& algorithm : kFrameHashes) {
        const std::string name = algorithm.name;
        const bool bare = name == "fnv1a64";  // the older form: no format line, no names
        std::vector<std::string> lines;
        for (const std::vector<uint32_t>& f : frames) {
            char hex[17];
            std::snprintf(hex, sizeof hex, "%016llx",
                          static_cast<unsigned long long>(algorithm.hash(f.data(), f.size())));
            lines.push_back(bare ? std::string(hex) : name + ":" + hex);
        }
        if (&algorithm == &kNewestFrameHash) {
            EXPECT_EQ(hash_lines("own.hashes"), lines);
        }
        for (bool changed : {false, true}) {
            std::ofstream list(name + ".hashes");
            if (!bare) list << "tovik-replay frame hashes 1\n";
            for (size_t i = 0; i < lines.size(); ++i)
                list << (changed && i == 3 ? lines[2] : lines[i]) << "\n";
            list.close();
            Result r = replay("s.scr --check " + name + ".hashes");
            EXPECT_EQ(r.status, changed ? 1 : 0) << name << ": " << r.err;
            if (!changed) {
                EXPECT_EQ(r.err, "") << name;
                continue;
            }
            std::string want = "tovik-replay: frame 4 differs from line " +
                               std::to_string(bare ? 4 : 5) + " of " + name + ".hashes";
            EXPECT_EQ(first_line(r.err).rfind(want, 0), 0u) << name << ": " << r.err;
        }
    }
}

// Draws frame i of a decoded GIF over canvas (the GIF's screen, 0x00RRGGBB),
// leaving its transparent pixels; its control block goes to gcb. False when the
// frame has no control block or no color map.
bool compose_gif_frame(GifFileType* gif, int i, std::vector<uint32_t>& canvas,
                       GraphicsControlBlock& gcb) {
    const SavedImage& frame = gif->SavedImages[i];
    if (DGifSavedExtensionToGCB(gif, i, &gcb) != GIF_OK) return false;
    const ColorMapObject* map =
        frame.ImageDesc.ColorMap ? frame.ImageDesc.ColorMap : gif->SColorMap;
    if (!map) return false;
    const GifImageDesc& d = frame.ImageDesc;
    for (int y = 0; y < d.Height; ++y)
        for (int x = 0; x < d.Width; ++x) {
            int index = frame.RasterBits[size_t(y) * size_t(d.Width) + size_t(x)];
            if (index == gcb.TransparentColor) continue;
            const GifColorType& c = map->Colors[index];
            canvas[size_t(d.Top + y) * size_t(gif->SWidth) + size_t(d.Left + x)] =
                uint32_t(c.Red) << 16 | uint32_t(c.Green) << 8 | c.Blue;
        }
    return true;
}

TEST_F(ReplayTool, TheGifDecodesWithTheReplaysFramesDelaysAndLastFrame) {
    ASSERT_EQ(replay(kDemo + " --gif demo.gif --png last.png --hashes demo.hashes").status, 0);
    int error = 0;
    GifFileType* gif = DGifOpenFileName("demo.gif", &error);
    ASSERT_NE(gif, nullptr) << GifErrorString(error);
    ASSERT_EQ(DGifSlurp(gif), GIF_OK) << GifErrorString(gif->Error);

    // Frames equal to the one before are merged into its delay.
    std::vector<std::string> hashes = hash_lines("demo.hashes");
    int distinct = 0;
    for (size_t i = 0; i < hashes.size(); ++i) distinct += i == 0 || hashes[i] != hashes[i - 1];
    EXPECT_EQ(gif->ImageCount, distinct);

    // 100 ms for the title frame and each frame after a periodic event, 50 ms after a click or key.
    int expected_cs = 10;
    std::istringstream script(read_file(kDemo));
    std::string line;
    while (std::getline(script, line)) {
        int n = 0;
        if (std::sscanf(line.c_str(), "TOVIK_PERIODIC(%d);", &n) == 1)
            expected_cs += 10 * n;
        else if (line.rfind("TOVIK_", 0) == 0)
            expected_cs += 5;
    }
    int total_cs = 0;
    std::vector<uint32_t> canvas(size_t(gif->SWidth) * size_t(gif->SHeight), 0);
    for (int i = 0; i < gif->ImageCount; ++i) {
        GraphicsControlBlock gcb{};
        ASSERT_TRUE(compose_gif_frame(gif, i, canvas, gcb)) << "frame " << i;
        EXPECT_EQ(gcb.DisposalMode, DISPOSE_DO_NOT);
        total_cs += gcb.DelayTime;
    }
    EXPECT_EQ(total_cs, expected_cs);
    std::string png_error;
    const test_picture::Picture png = test_picture::read_png("last.png", png_error);
    EXPECT_EQ(png.width, gif->SWidth) << png_error;
    EXPECT_EQ(png.height, gif->SHeight);
    EXPECT_TRUE(png.pixels == canvas) << "the GIF's last frame is not --png's pixels";
    DGifCloseFile(gif, &error);
}

// A frame of more colors than a GIF palette holds (the game never draws one):
// the 255 most frequent colors are kept exactly, every other pixel takes the
// nearest kept color, the frame is named, and the file is the same every time,
// on any number of threads.
TEST_F(ReplayTool, AFrameOfMoreThan255ColorsIsReducedToTheMostFrequentAndNearest) {
    // 512 pixels of 300 colors, 0..211 twice and 212..299 once, over a frame of color 0:
    // 299 colors change, so 1..211 and the 44 lowest of the rest by value are kept.
    const int w = 32, h = 16;
    auto color = [](int k) { return uint32_t(k) * 0x00010305u & 0xFFFFFFu; };
    std::vector<uint32_t> frame(size_t(w) * h), calm(size_t(w) * h, color(0));
    for (int i = 0; i < w * h; ++i) frame[size_t(i)] = color(i % 300);
    std::vector<uint32_t> kept, once;
    for (int k = 1; k < 212; ++k) kept.push_back(color(k));
    for (int k = 212; k < 300; ++k) once.push_back(color(k));
    std::sort(once.begin(), once.end());
    kept.insert(kept.end(), once.begin(), once.begin() + 44);
    auto distance = [](uint32_t a, uint32_t b) {
        int dr = int(a >> 16 & 255) - int(b >> 16 & 255),
            dg = int(a >> 8 & 255) - int(b >> 8 & 255), db = int(a & 255) - int(b & 255);
        return dr * dr + dg * dg + db * db;
    };
    // a.gif compressed in add itself, b.gif on three threads: the same bytes.
    for (const char* path : {"a.gif", "b.gif"}) {
        GifWriter gif(path[0] == 'a' ? 0 : 3);
        std::string error;
        ASSERT_TRUE(gif.open(path, w, h, &error)) << error;
        ASSERT_TRUE(gif.add(calm.data(), 10, &error)) << error;
        ASSERT_TRUE(gif.add(frame.data(), 10, &error)) << error;
        ASSERT_TRUE(gif.add(calm.data(), 5, &error)) << error;
        ASSERT_TRUE(gif.close(&error)) << error;
        EXPECT_EQ(gif.first_quantised(), 2);
        EXPECT_EQ(gif.frames_written(), 3);
    }
    EXPECT_EQ(read_file("a.gif"), read_file("b.gif"));

    int error = 0;
    GifFileType* gif = DGifOpenFileName("a.gif", &error);
    ASSERT_NE(gif, nullptr) << GifErrorString(error);
    ASSERT_EQ(DGifSlurp(gif), GIF_OK) << GifErrorString(gif->Error);
    ASSERT_EQ(gif->ImageCount, 3);
    std::vector<uint32_t> shown(size_t(w) * h, 0);
    for (int f = 0; f < 3; ++f) {
        ASSERT_NE(gif->SavedImages[f].ImageDesc.ColorMap, nullptr) << "frame " << f;
        GraphicsControlBlock gcb{};
        ASSERT_TRUE(compose_gif_frame(gif, f, shown, gcb)) << "frame " << f;
        if (f == 1) {
            for (size_t i = 0; i < frame.size(); ++i) {
                uint32_t want = frame[i];
                if (want != calm[i] && std::find(kept.begin(), kept.end(), want) == kept.end()) {
                    int best = INT32_MAX;
                    for (uint32_t k : kept) best = std::min(best, distance(want, k));
                    EXPECT_EQ(distance(want, shown[i]), best)
                        << "pixel " << i << ": not the nearest";
                    EXPECT_NE(std::find(kept.begin(), kept.end(), shown[i]), kept.end())
                        << "pixel " << i;
                } else {
                    EXPECT_EQ(shown[i], want) << "pixel " << i << ": a kept color changed";
                }
            }
        }
    }
    EXPECT_TRUE(shown == calm) << "the last frame, after the reduced one, is exact again";
    DGifCloseFile(gif, &error);
}

// The events of a recorded script, one statement a line (a run of n periodic
// events as n lines), as a script again.
std::vector<std::string> expanded_events(const std::string& script) {
    std::istringstream in(script);
    std::vector<std::string> events;
    std::string line;
    while (std::getline(in, line)) {
        int n = 0;
        if (std::sscanf(line.c_str(), "TOVIK_PERIODIC(%d);", &n) == 1)
            events.insert(events.end(), size_t(n), "TOVIK_PERIODIC(1);\r\n");
        else if (!line.empty())
            events.push_back(line + "\n");
    }
    return events;
}

TEST_F(ReplayTool, UntilStopsAfterThatEventWithItsStateAndFrame) {
    std::vector<std::string> events = expanded_events(read_file(kDemo));
    ASSERT_GT(events.size(), 60u);
    std::ofstream cut("first60.scr", std::ios::binary);
    for (size_t i = 0; i < 60; ++i) cut << events[i];
    cut.close();
    Result until = replay(kDemo + " --until 60 --state --stats --png until.png");
    Result whole = replay("first60.scr --state --png cut.png");
    EXPECT_EQ(until.status, 0) << until.err;
    EXPECT_NE(until.err.find("events 60\n"), std::string::npos) << until.err;
    EXPECT_EQ(until.out, whole.out);
    EXPECT_FALSE(until.out.empty());
    EXPECT_EQ(read_file("until.png"), read_file("cut.png"));
}

TEST_F(ReplayTool, FramesAreWrittenAndAFullDirectoryIsOverwrittenOnlyWithForce) {
    std::ofstream("s.scr", std::ios::binary) << kSmall;
    ASSERT_EQ(replay("s.scr --frames frames").status, 0);
    EXPECT_TRUE(fs::exists("frames/frame_000001.png"));
    EXPECT_TRUE(fs::exists("frames/frame_000007.png"));
    EXPECT_FALSE(fs::exists("frames/frame_000008.png"));
    EXPECT_EQ(replay("s.scr --frames frames").status, 1);
    EXPECT_EQ(replay("s.scr --frames frames --force").status, 0);
}

// The replayer's private directories in `tmp`.
std::vector<std::string> private_dirs(const fs::path& tmp) {
    std::vector<std::string> dirs;
    for (const fs::directory_entry& e : fs::directory_iterator(tmp))
        if (e.path().filename().string().rfind("tovik-replay-", 0) == 0)
            dirs.push_back(e.path().string());
    return dirs;
}

// A long script, long.scr: runs of ticks with a click after each.
void write_long_script(int runs) {
    std::ofstream script("long.scr", std::ios::binary);
    for (int i = 0; i < runs; ++i)
        script << "TOVIK_PERIODIC(3);\r\nTOVIK_MOUSE(" << i % 500 - 250 << ", 7);\r\n";
}

// Starts the replayer on long.scr in a process of its own, with sig's disposition as a
// shell leaves it to its job and its private directory in tmp; returns once that
// directory is made (or after 20 s).
pid_t start_long_replay(const fs::path& tmp, int sig, void (*disposition)(int)) {
    pid_t child = ::fork();
    if (child == 0) {
        ::signal(sig, disposition);
        ::setenv("TMPDIR", tmp.c_str(), 1);
        ::execl(kReplay.c_str(), kReplay.c_str(), "long.scr", "--quiet",
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (child > 0 && private_dirs(tmp).empty() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return child;
}

TEST_F(ReplayTool, ASignalLeavesNoPrivateDirectoryAndStaleOnesAreRemovedAtStart) {
    write_long_script(20000);
    fs::path tmp = fs::absolute("tmp");
    fs::create_directory(tmp);
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        // As a shell's foreground job has it: a signal the replayer inherits ignored stays
        // ignored, and only one that would end it has its directory removed first.
        pid_t child = start_long_replay(tmp, sig, SIG_DFL);
        ASSERT_GE(child, 0);
        ASSERT_FALSE(private_dirs(tmp).empty()) << "the replay never made its directory";
        std::this_thread::sleep_for(std::chrono::milliseconds(100));  // well into the replay
        ::kill(child, sig);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig)
            << "signal " << sig << ": the replayer must still end by it, status " << status;
        EXPECT_EQ(private_dirs(tmp), std::vector<std::string>{}) << "signal " << sig;
    }

    // A directory left by a process killed outright goes at the next start, also
    // while that process is a zombie not yet reaped; one of a process still
    // running stays.
    pid_t ended = ::fork();
    if (ended == 0) ::_exit(0);
    ::waitpid(ended, nullptr, 0);
    pid_t zombie = ::fork();
    if (zombie == 0) ::_exit(0);
    siginfo_t exited{};
    ::waitid(P_PID, id_t(zombie), &exited, WEXITED | WNOWAIT);  // exited, not reaped
    fs::path stale = tmp / ("tovik-replay-" + std::to_string(ended) + "-abcdef");
    fs::path unreaped = tmp / ("tovik-replay-" + std::to_string(zombie) + "-abcdef");
    fs::path alive = tmp / ("tovik-replay-" + std::to_string(::getpid()) + "-abcdef");
    for (const fs::path& dir : {stale, unreaped, alive}) fs::create_directory(dir);
    std::ofstream(stale / "TOVIK.SCR") << kSmall;
    std::ofstream("s.scr", std::ios::binary) << kSmall;
    EXPECT_EQ(replay("s.scr", "TMPDIR=" + tmp.string()).status, 0);
    ::waitpid(zombie, nullptr, 0);
    EXPECT_EQ(private_dirs(tmp), std::vector<std::string>{alive.string()});
}

TEST_F(ReplayTool, AnOutputThatFailsIsRemovedAndItsNameKeepsWhatItHeld) {
    // A file size limit stands in for a full disk: every write past it fails. 2 KB lets
    // the demo's private copy be made; 512 bytes is less than the first frame's PNG.
    std::ofstream("s.scr", std::ios::binary) << kSmall;
    struct Case {
        std::string args;
        int blocks;           // of 512 bytes, the largest file the replay may write
        const char* message;  // the first line on stderr
    } cases[] = {
        {"s.scr --png out/last.png", 4, "tovik-replay: out/last.png: File too large"},
        {"s.scr --gif out/last.gif", 4, "tovik-replay: out/last.gif: File too large"},
        {"s.scr --frames out", 1, "tovik-replay: out/frame_000001.png: File too large"},
        {kDemo + " --hashes out/h", 4, "tovik-replay: out/h: File too large"},
    };
    for (const Case& c : cases) {
        fs::remove_all("out");
        fs::create_directory("out");
        for (const char* name : {"out/last.png", "out/last.gif", "out/h"})
            std::ofstream(name) << "old";
        Result r = replay(c.args, "ulimit -f " + std::to_string(c.blocks) + "; trap '' XFSZ;");
        EXPECT_EQ(r.status, 1) << c.args << "\n" << r.err;
        EXPECT_EQ(first_line(r.err), c.message) << c.args;
        std::vector<std::string> left;
        for (const fs::directory_entry& e : fs::directory_iterator("out"))
            left.push_back(e.path().filename().string());
        std::sort(left.begin(), left.end());
        EXPECT_EQ(left, (std::vector<std::string>{"h", "last.gif", "last.png"}))
            << c.args << ": a part of an output stayed";
        for (const char* name : {"out/last.png", "out/last.gif", "out/h"})
            EXPECT_EQ(read_file(name), "old") << c.args << ": " << name << " was changed";
    }
}

TEST_F(ReplayTool, SignalsInheritedIgnoredStayIgnored) {
    // A broken pipe ignored, as `trap '' PIPE` leaves it: the state that cannot be
    // written is a failure named, not a silent death by the signal.
    std::ofstream("s.scr", std::ios::binary) << kSmall;
    std::string piped =
        "(trap '' PIPE; " + kReplay + " s.scr --state 2>err.txt; echo $? >status.txt) | true";
    ASSERT_EQ(std::system(piped.c_str()), 0);
    EXPECT_EQ(read_file("status.txt"), "1\n");
    EXPECT_EQ(read_file("err.txt"), "tovik-replay: standard output: Broken pipe\n");

    // An interrupt ignored, as a shell's background job has it: the replay goes on to
    // its end.
    write_long_script(3000);
    fs::path tmp = fs::absolute("tmp");
    fs::create_directory(tmp);
    pid_t child = start_long_replay(tmp, SIGINT, SIG_IGN);
    ASSERT_GE(child, 0);
    ::kill(child, SIGINT);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "an ignored interrupt ended the replay: status " << status;
    EXPECT_EQ(private_dirs(tmp), std::vector<std::string>{});
}

}  // namespace
