// Fuzz target: tovik-replay's command line (replay_options.h) and the lists of frame
// hashes that it and the headless library write and check (hash_list.h).
//
// An input's first byte says what the rest is:
//   0  a command line: its arguments, a NUL between two, after the program's name.
//      The answer is -1 (go on), 0 or 1 (--help, --version) or 2, a wrong command
//      line, which is said on stderr in one line naming what is wrong, then the
//      hint to --help: an unknown option or one without its value is named as an
//      argument given, with its dashes (a letter as -L, from the argument that
//      holds it). Going on, the options are what the line
//      said: the same options written out again in full (--NAME=VALUE, then --
//      and SCRIPT) read the same, and --until is at least 1.
//   1  a hash list's file as it is: opened and compared with frames until it ends,
//      each comparison one line further on, the end told the same way again.
//   2  frames: up to 16 of up to 64 pixels, from the bytes, whose list is written as
//      the replayer writes it (the format line, a line a frame) and then changed as
//      the next bytes say (a pixel of a frame changed, the older form of bare
//      fnv1a64 lines, lines ending in CR LF, the list cut or lengthened, a line of
//      the other algorithm, blank lines at its end, a line that is no hash, a hash
//      in upper case); read back, every frame is the same, differs, is missing, is
//      of the other algorithm or is no hash exactly where the change says.
// Any difference is printed and aborts.
#include <fcntl.h>
#include <getopt.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "hash_list.h"
#include "replay_options.h"

extern const char kFuzzTarget[] = "fuzz_replay";

namespace {

std::string g_list;  // the hash list's path, in a private directory

// ---- The command line -----------------------------------------------------------

struct Parsed {
    int answer = -1;
    Options options;
    std::string said;  // on stderr
};

// parse_options on a copy of the arguments (getopt reorders them), stdout dropped
// and stderr kept.
Parsed parse(const std::vector<std::string>& args) {
    static const int quiet = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    static const int said = ::memfd_create("fuzz-replay-stderr", MFD_CLOEXEC);
    if (quiet < 0 || said < 0) fail("cannot make the output files");
    std::vector<std::string> copy = args;
    std::vector<char*> argv;
    for (std::string& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::fflush(stdout);
    std::fflush(stderr);
    const int out = ::dup(1), err = ::dup(2);
    if (::ftruncate(said, 0) != 0 || ::lseek(said, 0, SEEK_SET) != 0) fail("cannot empty stderr");
    ::dup2(quiet, 1);
    ::dup2(said, 2);
    Parsed p;
    optind = 0;  // getopt starts afresh
    p.answer = parse_options(int(args.size()), argv.data(), p.options);
    std::fflush(stdout);
    std::fflush(stderr);
    ::dup2(out, 1);
    ::dup2(err, 2);
    ::close(out);
    ::close(err);
    char text[4096];
    const ssize_t n = ::pread(said, text, sizeof text, 0);
    if (n > 0) p.said.assign(text, size_t(n));
    return p;
}

bool same(const Options& a, const Options& b) {
    return a.script == b.script && a.png == b.png && a.frames == b.frames && a.hashes == b.hashes &&
           a.check == b.check && a.png_diff == b.png_diff && a.gif == b.gif && a.state == b.state &&
           a.stats == b.stats && a.quiet == b.quiet && a.force == b.force && a.until == b.until;
}

// The options written out in full.
std::vector<std::string> written_out(const Options& o) {
    std::vector<std::string> args = {"tovik-replay"};
    const struct {
        const char* name;
        const std::string& value;
    } texts[] = {{"png", o.png},     {"frames", o.frames},     {"hashes", o.hashes},
                 {"check", o.check}, {"png-diff", o.png_diff}, {"gif", o.gif}};
    for (const auto& t : texts)
        if (!t.value.empty()) args.push_back(std::string("--") + t.name + "=" + t.value);
    const struct {
        const char* name;
        bool on;
    } switches[] = {{"state", o.state}, {"stats", o.stats}, {"quiet", o.quiet}, {"force", o.force}};
    for (const auto& s : switches)
        if (s.on) args.push_back(std::string("--") + s.name);
    if (o.until != -1) args.push_back("--until=" + std::to_string(o.until));
    args.push_back("--");
    args.push_back(o.script);
    return args;
}

void check_command_line(std::string_view in) {
    std::vector<std::string> args = {"tovik-replay"};
    while (!in.empty() && args.size() < 40) {
        const size_t end = std::min(in.find('\0'), in.size());
        args.emplace_back(in.substr(0, end));
        in.remove_prefix(std::min(end + 1, in.size()));
    }
    const Parsed p = parse(args);
    switch (p.answer) {
        case -1: {
            if (p.options.until != -1 && p.options.until < 1)
                fail("--until %lld taken", p.options.until);
            if (!p.options.png_diff.empty() && p.options.check.empty())
                fail("--png-diff taken without --check");
            const Parsed again = parse(written_out(p.options));
            if (again.answer != -1 || !same(again.options, p.options))
                fail("the options written out in full read otherwise (answer %d)", again.answer);
            break;
        }
        case 0:
        case 1:
            break;
        case 2: {
            const std::string head = "tovik-replay: ";
            const std::string hint = "\nTry 'tovik-replay --help' for more information.\n";
            if (p.said.rfind(head, 0) != 0 || p.said.size() < head.size() + hint.size() ||
                p.said.compare(p.said.size() - hint.size(), hint.size(), hint) != 0)
                fail("a wrong command line said \"%s\"", p.said.c_str());
            const std::string line =
                p.said.substr(head.size(), p.said.size() - head.size() - hint.size());
            for (const char* kind : {"unknown option ", "option "}) {
                if (line.rfind(kind, 0) != 0) continue;
                std::string named = line.substr(std::strlen(kind));
                if (std::string_view(kind) == "option ") {
                    // Only this form names the argument: an empty value is named by the
                    // option's own name, which the written-out reading checks.
                    const std::string_view tail = " needs a value";
                    if (named.size() < tail.size() ||
                        named.compare(named.size() - tail.size(), tail.size(), tail) != 0)
                        break;
                    named.resize(named.size() - tail.size());
                }
                // An argument given, or a letter of one: "-x" of "-yxz".
                bool given = false;
                for (size_t i = 1; i < args.size(); ++i)
                    given = given || args[i] == named ||
                            (named.size() == 2 && args[i].size() > 1 && args[i][0] == '-' &&
                             args[i][1] != '-' && args[i].find(named[1], 1) != std::string::npos);
                if (named.empty() || named[0] != '-' || !given)
                    fail("the wrong option is named \"%s\", not an option given", named.c_str());
                break;
            }
            break;
        }
        default:
            fail("parse_options answered %d", p.answer);
    }
}

// ---- Hash lists ----------------------------------------------------------------

void write_list(const std::string& bytes) {
    FILE* f = std::fopen(g_list.c_str(), "wb");
    if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f) != 0)
        fail("cannot write %s", g_list.c_str());
}

void check_any_list(std::string_view bytes) {
    write_list(std::string(bytes));
    plat::HashList list;
    const plat::HashListOpened opened = plat::open_hash_list(list, g_list.c_str());
    if (opened.status != plat::HashListOpened::kOpened) {
        if (list.file) fail("a list not opened keeps its file");
        return;
    }
    // Lines count from the format line, which the older form has not: the first line,
    // its carriage return before the line feed aside, of at most 127 characters.
    std::string_view head = bytes.substr(0, std::min(bytes.find('\n'), bytes.size()));
    const bool longer = head.size() > 127;
    if (!head.empty() && head.back() == '\r') head.remove_suffix(1);
    const long first = !longer && head == kHashListFormat ? 1 : 0;
    if (list.line != first) fail("opened at line %ld", list.line);
    const uint32_t frame[4] = {1, 2, 3, 4};
    for (long n = 1;; ++n) {
        const plat::Compared c = plat::compare_frame(list, frame, 4);
        if (list.line != first + n) fail("frame %ld compared at line %ld", n, list.line);
        if (c == plat::Compared::kEnded) break;
        if (n > long(bytes.size()) + 1) fail("more lines compared than the list has bytes");
    }
    if (plat::compare_frame(list, frame, 4) != plat::Compared::kEnded)
        fail("a list that ended goes on");
    if (plat::hash_list_goes_on(list)) fail("a list that ended holds a line after its end");
    plat::close_hash_list(list);
}

// Reads bytes front to back; 0 once they run out.
struct Bytes {
    std::string_view rest;
    unsigned next() {
        if (rest.empty()) return 0;
        const unsigned b = static_cast<unsigned char>(rest[0]);
        rest.remove_prefix(1);
        return b;
    }
};

std::string hex_line(const char* name, uint64_t hash) {
    char text[64];
    std::snprintf(text, sizeof text, "%s%s%016llx\n", name, *name ? ":" : "",
                  static_cast<unsigned long long>(hash));
    return text;
}

void check_round_trip(std::string_view input) {
    Bytes in{input};
    const int count = int(in.next() % 17);
    std::vector<std::vector<uint32_t>> frames(static_cast<size_t>(count));
    for (auto& f : frames) {
        f.resize(in.next() % 65);
        for (uint32_t& p : f) p = in.next() * 0x010101u ^ in.next() << 24;
    }
    const unsigned change = in.next() % 10;
    const int at = count ? int(in.next() % unsigned(count)) : 0;  // the frame it concerns

    // The list as written, then changed. want[i]: what comparing frame i must say.
    enum class Want { Same, Differs, Ended, Other, NotAHash };
    std::vector<Want> want(size_t(count), Want::Same);
    const bool old_form = change == 1;
    std::string list = old_form ? "" : std::string(plat::hash_list_format_line().text);
    if (change == 2) list.insert(list.size() - 1, "\r");
    for (int i = 0; i < count; ++i) {
        const auto& f = frames[size_t(i)];
        std::string line;
        if (old_form) {
            line = hex_line("", fnv1a64(f.data(), f.size()));
        } else if (change == 5 && i == at && i > 0) {
            line = hex_line("fnv1a64", fnv1a64(f.data(), f.size()));
            want[size_t(i)] = Want::Other;
        } else if ((change == 8 || change == 9) && i == at && i > 0) {
            plat::HashLine l = plat::frame_hash_line(f.data(), f.size());
            line.assign(l.text, l.size);
            const std::string written = line;
            if (change == 8)
                line.insert(line.size() - 1, " ");  // a space after the hash
            else
                for (size_t k = line.find(':') + 1; k < line.size(); ++k)  // the hex alone
                    line[k] = char(std::toupper(static_cast<unsigned char>(line[k])));
            // A hash of digits alone has no case to change: it is still the frame's.
            if (line != written) want[size_t(i)] = Want::NotAHash;
        } else {
            plat::HashLine l = plat::frame_hash_line(f.data(), f.size());
            line.assign(l.text, l.size);
        }
        if (change == 2) line.insert(line.size() - 1, "\r");
        list += line;
    }
    if (old_form && count == 0) return;  // the older form has no line to know it by
    if (change == 3 && count) {          // cut after the format line and the frames before at
        size_t cut = 0;
        for (int i = 0; i <= at; ++i) cut = list.find('\n', cut) + 1;
        list.resize(cut);
        for (int i = at; i < count; ++i) want[size_t(i)] = Want::Ended;
    }
    if (change == 4) list += hex_line("fnv1a64x8", 12345);  // a line more
    if (change == 7) list += "\n\r\n\n";                    // blank lines at the end hold no frame
    std::vector<std::vector<uint32_t>> shown = frames;
    if (change == 0 && count && !shown[size_t(at)].empty()) {
        shown[size_t(at)][0] ^= 1;  // the frame shown is not the one listed
        want[size_t(at)] = Want::Differs;
    }
    write_list(list);

    plat::HashList l;
    const plat::HashListOpened opened = plat::open_hash_list(l, g_list.c_str());
    if (opened.status != plat::HashListOpened::kOpened)
        fail("a list as written (change %u) is not opened: status %d", change, int(opened.status));
    for (int i = 0; i < count; ++i) {
        const auto& f = shown[size_t(i)];
        const plat::Compared c = plat::compare_frame(l, f.data(), f.size());
        const plat::Compared expected =
            want[size_t(i)] == Want::Same      ? plat::Compared::kSame
            : want[size_t(i)] == Want::Differs ? plat::Compared::kDiffers
            : want[size_t(i)] == Want::Ended   ? plat::Compared::kEnded
            : want[size_t(i)] == Want::Other   ? plat::Compared::kOtherAlgorithm
                                               : plat::Compared::kNotAHash;
        if (c != expected)
            fail("change %u, frame %d of %d: compared %d, expected %d", change, i + 1, count,
                 int(c), int(expected));
        if (c == plat::Compared::kEnded) break;
    }
    if (plat::hash_list_goes_on(l) != (change == 4))
        fail("change %u: the list %s after its %d frames", change, change == 4 ? "ends" : "goes on",
             count);
    plat::close_hash_list(l);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_list = private_directory("tovik-fuzz-replay-") + "/list";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 3) {
        case 0:
            check_command_line(rest);
            break;
        case 1:
            check_any_list(rest);
            break;
        default:
            check_round_trip(rest);
            break;
    }
    return 0;
}
