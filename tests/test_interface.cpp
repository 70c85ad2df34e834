// What tovik.h promises a program beyond each call's own contract: the version in
// the Run menu, the documented color table, the visible range and the keys that
// arrive; and what the unattended run and tovik-replay stand on: the script file at
// another path, and the run from a private copy of a script.
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <regex>
#include <sstream>

#include "library_fixture.h"
#include "private_script_run.h"

namespace {

// The tests read README.md, tovik.h and the examples through this root, so they check the files of
// the tree that was built.
const std::filesystem::path kSource = TOVIK_SOURCE_DIR;

using Interface = OpenLibrary;

// The joined version must equal TOVIK_VERSION, and the menu texts must carry that same string, so
// the header macros, the Run menu and the download name all name one version.
TEST_F(Interface, TheRunMenuNamesTheVersionOfTheHeader) {
    std::string version = std::to_string(TOVIK_VERSION_MAJOR) + "." +
                          std::to_string(TOVIK_VERSION_MINOR) + "." +
                          std::to_string(TOVIK_VERSION_PATCH);
    EXPECT_EQ(std::string(TOVIK_VERSION), version);
    // rfind with start 0 only looks at position 0, so it returns 0 exactly when the text begins
    // with "TOVIK <version>: " and npos otherwise; find would accept the prefix anywhere in the
    // line.
    EXPECT_EQ(std::string(tvh_menu_item_text(12)).rfind("TOVIK " + version + ": ", 0), 0u)
        << tvh_menu_item_text(12);
    EXPECT_NE(std::string(tvh_menu_item_text(14)).find("tovik-" + version + "-win64.zip"),
              std::string::npos)
        << tvh_menu_item_text(14);
}

// The information lines point at the guide, README sections and files: each exists.
TEST_F(Interface, TheInformationLinesPointAtPlacesThatExist) {
    const std::string readme = read_file(kSource / "README.md");
    ASSERT_FALSE(readme.empty()) << "cannot read " << kSource / "README.md";
    // section captures what lies between "README.md, " and the next ")", so "(README.md,
    // Building)" yields "Building". file captures a lowercase path such as docs/using-tovik.md or
    // an all-capitals name such as README.md; \b keeps it from matching inside a longer word.
    const std::regex section("README\\.md, ([^)]+)\\)"),
        file("\\b([a-z]+/[a-z-]+\\.md|[A-Z]+\\.md)\\b");
    // These counts let the test tell apart "every name found exists" and "no name was found at
    // all".
    int sections = 0, files = 0;
    // Items 12 to 15, counted from 0, are the information lines; the messages print index + 1 so
    // they match the menu as a user counts it.
    for (int index = 12; index < 16; ++index) {
        const std::string text = tvh_menu_item_text(index);
        for (auto it = std::sregex_iterator(text.begin(), text.end(), section);
             it != std::sregex_iterator(); ++it, ++sections)
            EXPECT_NE(readme.find("\n## " + (*it)[1].str() + "\n"), std::string::npos)
                << "item " << index + 1 << " (\"" << text << "\") names the README section \""
                << (*it)[1] << "\", which README.md does not have";
        for (auto it = std::sregex_iterator(text.begin(), text.end(), file);
             it != std::sregex_iterator(); ++it, ++files)
            EXPECT_TRUE(std::filesystem::exists(kSource / (*it)[1].str()))
                << "item " << index + 1 << " (\"" << text << "\") names " << (*it)[1]
                << ", which the source tree does not have";
    }
    // If the texts or the regexes changed so that nothing matched, both loops would check nothing
    // and pass; these two checks catch that.
    EXPECT_GT(sections, 0) << "no information line names a README section";
    EXPECT_GT(files, 0) << "no information line names a file";
    EXPECT_NE(std::string(tvh_menu_item_text(12)).find("man tovik, docs/using-tovik.md"),
              std::string::npos)
        << "the first information line tells where the guide is";
}

// The program the README and the guide show is examples/hello.c, byte for byte.
TEST(InterfaceDocuments, TheReadmeAndTheGuideShowExamplesHello) {
    // The file must appear whole inside a ```c fence, with the closing fence right after its last
    // byte, so any edit to hello.c or to either copy fails the test.
    const std::string hello = read_file(kSource / "examples/hello.c");
    ASSERT_FALSE(hello.empty());
    for (const char* document : {"README.md", "docs/using-tovik.md"}) {
        EXPECT_NE(read_file(kSource / document).find("```c\n" + hello + "```\n"), std::string::npos)
            << document << " does not show examples/hello.c as it is";
    }
}

// tovik.h lists every color as "NUMBER NAME RED GREEN BLUE", two to a line.
TEST(InterfaceHeader, TheColorTableInTheHeaderIsTheOneDrawn) {
    const std::string header = read_file(kSource / "library/include/tovik.h");
    // Each entry is a one- or two-digit number, a lowercase name that may hold digits, '%' and
    // spaces, then three values of up to three digits. The lazy name stops before the run of
    // spaces, so padding before the numbers is not part of the name.
    const std::regex entry(R"(\b(\d{1,2}) ([a-z0-9% ]+?) +(\d{1,3}) +(\d{1,3}) +(\d{1,3})\b)");
    int seen = 0;
    for (auto it = std::sregex_iterator(header.begin(), header.end(), entry);
         it != std::sregex_iterator(); ++it) {
        const std::smatch& m = *it;
        int index = std::stoi(m[1]);
        // Stops before ColorTable is indexed past its end by a number in the header that is too
        // large.
        ASSERT_LT(index, GX_COLOR_COUNT) << "the header lists color " << index;
        const ColorEntry& c = ColorTable[index];
        EXPECT_EQ(m[2].str(), c.name) << "color " << index;
        // Packs the three values as 0xRRGGBB; for example 255 128 0 gives 0xFF0000 | 0x8000 | 0x00
        // = 0xFF8000.
        uint32_t rgb = (uint32_t(std::stoi(m[3])) << 16) | (uint32_t(std::stoi(m[4])) << 8) |
                       uint32_t(std::stoi(m[5]));
        EXPECT_EQ(rgb, c.rgb) << "color " << index << " (" << c.name << ") is listed as " << m[3]
                              << " " << m[4] << " " << m[5];
        ++seen;
    }
    // Every match is counted, so a color missing from the header leaves seen below GX_COLOR_COUNT.
    EXPECT_EQ(seen, GX_COLOR_COUNT) << "colors listed in tovik.h";
}

// Device (0, 0) is the top-left pixel and maps to the smallest x and the largest y, so y grows
// upward; (600, 500) maps to the opposite corner and the middle (300, 250) maps to the origin.
TEST_F(Interface, TheVisibleRangeReachesTheCornersOfTheDrawingArea) {
    struct Case {
        int device_x, device_y, x, y;
    };
    const Case cases[] = {
        {0, 0, GX_VISIBLE_X_MIN, GX_VISIBLE_Y_MAX},
        {600, 500, GX_VISIBLE_X_MAX, GX_VISIBLE_Y_MIN},
        {300, 250, 0, 0},
    };
    for (const Case& c : cases) {
        tvh_click(c.device_x, c.device_y);
        EXPECT_EQ(next_event(), mouse(c.x, c.y))
            << "a click at device (" << c.device_x << ", " << c.device_y << ")";
    }
    int width = 0, height = 0;
    tvh_window_pixels(TVH_GRAPHICS, &width, &height);
    // Both ends of the range are visible, hence + 1: a range from -2 to 2 spans 5 pixels.
    EXPECT_EQ(width, GX_VISIBLE_X_MAX - GX_VISIBLE_X_MIN + 1);
    EXPECT_EQ(height, GX_VISIBLE_Y_MAX - GX_VISIBLE_Y_MIN + 1);
}

// An unshifted letter key arrives as the lowercase character ('A' gives 'a'). Arrows, F1 and Shift
// give no key event at all.
TEST_F(Interface, KeysArriveAsTheHeaderSays) {
    struct Case {
        int virtual_key;
        int character;
    };  // -1: no event
    const Case cases[] = {
        {'A', 'a'},
        {'7', '7'},
        {' ', ' '},
        {13, GX_KEY_RETURN},
        {8, GX_KEY_BACKSPACE},
        {9, GX_KEY_TAB},
        {27, GX_KEY_ESCAPE},
        {37, -1},
        {38, -1},
        {112, -1},
        {16, -1},  // an arrow, another, F1, Shift
    };
    for (const Case& c : cases) {
        tvh_key_down(c.virtual_key);
        tvh_key_up(c.virtual_key);
        tvh_click(1, 1);  // ends the wait when the key gave nothing
        Event e = next_event();
        if (c.character < 0) {
            EXPECT_EQ(e.kind, GX_EVENT_MOUSE) << "virtual key " << c.virtual_key << " gave " << e;
        } else {
            EXPECT_EQ(e, key(c.character)) << "virtual key " << c.virtual_key;
            next_event();  // the click
        }
    }
}

// The script file opened at another path: played from there, recorded there, and
// the messages still name TOVIK.SCR.
class ScriptPath : public ScriptDirectory {
  protected:
    void TearDown() override {
        // Clears the path set with use_script_file before the base teardown, so it does not carry
        // into the tests that follow.
        lib::use_script_file(nullptr);
        ScriptDirectory::TearDown();
    }
};

TEST_F(ScriptPath, PlaybackAndRecordingUseThePathAndTheMessagesTheUsualName) {
    write_script("TOVIK_KBD(120);\r\n");  // the usual file, which must stay untouched
    std::filesystem::create_directory("elsewhere");
    const std::string path = (dir_ / "elsewhere" / "moves").string();
    // Binary mode keeps the "\r\n" endings byte for byte, as the script lines are written.
    std::ofstream(path, std::ios::binary) << "TOVIK_MOUSE(3, -4);\r\n";
    lib::use_script_file(path.c_str());

    run_command(kCmdPlayback);
    EXPECT_EQ(next_event(), mouse(3, -4));
    tvh_click(0, 0);
    // After its one line the script reaches its end; the library logs the EOF message and the
    // click arrives as live input.
    next_event();  // the end of the file: live input again
    EXPECT_EQ(messages().back(), "EOF encountered in script file TOVIK.SCR");

    script_close();
    // The first kCmdRecord starts recording and the second stops it; the typed 'z' is recorded as
    // key 122, and only the file at path may hold it.
    run_command(kCmdRecord);
    tvh_type_char('z');
    next_event();
    run_command(kCmdRecord);
    EXPECT_EQ(read_file(path), "TOVIK_KBD(122);\r\n");
    EXPECT_EQ(read_script(), "TOVIK_KBD(120);\r\n");

    // With its directory gone, the path cannot be opened for writing, so recording must fail. The
    // message still names TOVIK.SCR; the last kCmdRecord switches recording off again.
    std::filesystem::remove_all(dir_ / "elsewhere");
    run_command(kCmdRecord);
    tvh_type_char('z');
    next_event();
    EXPECT_EQ(messages().back(), "Cannot open script file TOVIK.SCR for writing");
    run_command(kCmdRecord);
}

// The run from a private copy, with its private directories in tmp/.
class PrivateScriptRun : public ScriptDirectory {
  protected:
    void SetUp() override {
        ScriptDirectory::SetUp();
        // TMPDIR points at dir_/tmp, so the private directories land where private_dirs can list
        // them.
        std::filesystem::create_directory("tmp");
        ::setenv("TMPDIR", (dir_ / "tmp").c_str(), 1);
    }
    void TearDown() override {
        // Ends any run still going before TMPDIR is unset and the base teardown runs.
        headless::end_private_script_run();
        ::unsetenv("TMPDIR");
        ScriptDirectory::TearDown();
    }
    static std::vector<std::filesystem::path> private_dirs() {
        std::vector<std::filesystem::path> dirs;
        // Lists every entry of "tmp", whatever its kind, so a file left behind counts as well.
        for (const auto& e : std::filesystem::directory_iterator("tmp")) dirs.push_back(e.path());
        return dirs;
    }
};

TEST_F(PrivateScriptRun, PlaysTheCopyFromTheFirstBlockingWaitThenQuitsEveryWait) {
    write_script("TOVIK_KBD(120);\r\n");  // the user's own, which must stay untouched
    const std::string moves = "TOVIK_PERIODIC(2);\r\nTOVIK_MOUSE(3, -4);\r\n";
    std::ofstream("moves", std::ios::binary) << moves;
    std::vector<std::string> turns;
    // Each hook appends to turns through the void* context, which records the order and the number
    // of starts and ends.
    headless::ScriptRunHooks hooks{
        [](void* t) { static_cast<std::vector<std::string>*>(t)->push_back("started"); },
        [](void* t) { static_cast<std::vector<std::string>*>(t)->push_back("ended"); }, &turns};
    ASSERT_EQ(headless::start_private_script_run("moves", "tovik-test-run-", hooks).step,
              headless::ScriptRunFailure::kNone);

    std::vector<std::filesystem::path> dirs = private_dirs();
    ASSERT_EQ(dirs.size(), 1u);
    std::string name = dirs[0].filename().string();
    // The name must begin with the given prefix, the process id and a dash; with process id 4321
    // that is "tovik-test-run-4321-".
    std::string prefix = "tovik-test-run-" + std::to_string(::getpid()) + "-";
    EXPECT_EQ(name.rfind(prefix, 0), 0u) << name << ": the prefix and the process id";
    struct stat st {};
    ASSERT_EQ(::stat(dirs[0].c_str(), &st), 0);
    // Masking with 0777 keeps only the permission bits; 0700 is read, write and enter for the
    // owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0700u) << "only this user can enter it";
    std::ifstream copy(dirs[0] / "TOVIK.SCR", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(copy), {}), moves);

    // TOVIK_PERIODIC(2) gives two ticks, then the mouse move. Once the script is spent, each
    // further wait returns GX_EVENT_QUIT.
    const std::vector<Event> expected = {
        kTick, kTick, mouse(3, -4), {GX_EVENT_QUIT, 0, 0, 0}, {GX_EVENT_QUIT, 0, 0, 0}};
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(next_event(), expected[i]) << "event " << i + 1;
        // "started" is already there when the first event returns, so the run begins at the first
        // blocking wait.
        if (i == 0) {
            EXPECT_EQ(turns, std::vector<std::string>{"started"});
        }
    }
    EXPECT_EQ(turns, (std::vector<std::string>{"started", "ended"}))
        << "each turn once, however many quits follow";

    headless::end_private_script_run();
    EXPECT_TRUE(private_dirs().empty()) << "the directory goes at the end";
    EXPECT_EQ(read_script(), "TOVIK_KBD(120);\r\n");
    // kCmdPlayOne plays one line of the usual TOVIK.SCR, which shows the library has gone back to
    // it after the private run.
    run_command(kCmdPlayOne);
    EXPECT_EQ(next_event(), key(120)) << "the usual script file again";
}

TEST_F(PrivateScriptRun, AFailureToStartSaysWhichStepAndLeavesNothingBehind) {
    std::filesystem::create_directory("a directory");
    std::ofstream("moves", std::ios::binary) << "TOVIK_KBD(1);\r\n";
    std::ofstream("a file") << "x";
    struct Case {
        const char* script;
        const char* tmpdir;  // relative to the test's directory
        headless::ScriptRunFailure::Step step;
        const char* reason;
    };
    // Each case fails at a different step. The reason is the system's error text, and it is empty
    // where the step is not a failed system call.
    std::vector<Case> cases = {
        {"missing", "tmp", headless::ScriptRunFailure::kUnreadable, "No such file or directory"},
        {"a directory", "tmp", headless::ScriptRunFailure::kNotAFile, ""},
        {"moves", "a file", headless::ScriptRunFailure::kNoDirectory, "Not a directory"},
        {"moves", "no such directory", headless::ScriptRunFailure::kNoDirectory,
         "No such file or directory"},
    };
    // Root ignores file permissions, so the unreadable copy can only fail for another user. The
    // directory is made first and must be removed again when the copy fails.
    if (::geteuid() != 0) {  // the directory is made, and goes again when the copy fails
        std::ofstream("locked") << "TOVIK_KBD(1);\r\n";
        std::filesystem::permissions("locked", std::filesystem::perms::none);
        cases.push_back(
            {"locked", "tmp", headless::ScriptRunFailure::kNoCopy, "Permission denied"});
    }
    for (const Case& c : cases) {
        ::setenv("TMPDIR", (dir_ / c.tmpdir).c_str(), 1);
        headless::ScriptRunFailure f =
            headless::start_private_script_run(c.script, "tovik-test-run-");
        EXPECT_EQ(f.step, c.step) << c.script << " with TMPDIR=" << c.tmpdir;
        EXPECT_EQ(f.reason, c.reason) << c.script << " with TMPDIR=" << c.tmpdir;
        // No case may leave a private directory behind, whatever step failed.
        EXPECT_TRUE(private_dirs().empty()) << c.script << " with TMPDIR=" << c.tmpdir;
    }
    write_script("TOVIK_KBD(120);\r\n");
    run_command(kCmdPlayOne);
    EXPECT_EQ(next_event(), key(120)) << "the library still reads its usual script file";
}

}  // namespace
