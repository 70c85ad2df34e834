/*
 * Opens, feeds and closes tovik-replay's outputs: the --hashes list, the --check comparison, the
 * --frames files, the --gif animation, the --png-diff pictures and the final --png. open_outputs
 * comes first; it makes the directories and opens the lists and files. write_frame is then called
 * once per frame in order, because each call consumes the next line of the --check list.
 * close_outputs finishes a run, and drop_outputs abandons what a failed start or run left. Outputs
 * holds the state these calls share, including the previous frame that --png-diff needs.
 */
#include "replay_outputs.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "files.h"
#include "frame_names.h"
#include "platform.h"
#include "replay_messages.h"
#include "tovik.h"
#include "tovik_headless.h"

namespace {

// GIF frame delays are in hundredths of a second, so 10 is the 100 ms given in the help text.
constexpr int kTickDelayCs = 10;  // a frame after a periodic event: the game's 100 ms
constexpr int kInputDelayCs = 5;  // a frame after a click or a key
// A frame is the whole drawing area at one uint32_t per pixel. Hashes, comparisons and the saved
// previous frame all use this count.
constexpr size_t kFramePixels = size_t(plat::kDrawingAreaWidth) * plat::kDrawingAreaHeight;

// Makes DIR when it is missing. False after saying why.
bool make_directory(const std::string& dir) {
    struct stat st;
    // An existing path that is not a directory is refused with ENOTDIR's words, rather than
    // letting mkdir fail with EEXIST.
    if (::stat(dir.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return true;
        say("%s: %s", dir.c_str(), std::strerror(ENOTDIR));
        return false;
    }
    // Only the last part of the path is made, so a missing parent directory fails here with
    // mkdir's errno.
    if (::mkdir(dir.c_str(), 0777) == 0) return true;
    say("%s: %s", dir.c_str(), std::strerror(errno));
    return false;
}

// Returns false so that callers can report and fail in a single return.
bool fail(const std::string& path, const std::string& why) {
    say("%s: %s", path.c_str(), why.c_str());
    return false;
}

// Why an output could not be made or written, from its errno ("write error" for none).
std::string why_not(int error) { return error ? plat::files::output_reason(error) : reason(0); }

// Saves a frame of the drawing area as a PNG file, whole or not at all. False after
// saying why.
bool save_frame(const std::string& path, const uint32_t* pixels) {
    if (headless::write_whole_output(path, [pixels](const char* name) {
            // A nonzero result from tvh_save_pixels_png is taken as success.
            return tvh_save_pixels_png(pixels, plat::kDrawingAreaWidth, plat::kDrawingAreaHeight,
                                       name) != 0;
        }))
        return true;
    return fail(path, why_not(errno));
}

// Saves what the graphics window shows, as save_frame does.
bool save_window(const std::string& path) {
    if (headless::write_whole_output(
            path, [](const char* name) { return tvh_save_window_png(TVH_GRAPHICS, name) != 0; }))
        return true;
    return fail(path, why_not(errno));
}

std::string describe_last_event(const FrameSource& at, const std::string& script) {
    if (at.events == 0) return "before any event";
    const char* what = at.last_kind == GX_EVENT_MOUSE ? "a click"
                       : at.last_kind == GX_EVENT_KEY ? "a key"
                                                      : "a periodic event";
    return "after event " + std::to_string(at.events) + ", " + what + " from line " +
           std::to_string(at.last_line) + " of " + script;
}

// Saves this frame, and the one before it (the last that agreed), into --png-diff.
void save_difference(const Outputs& out, const uint32_t* pixels) {
    const char* names[] = {"/differs.png", "/before.png"};
    // When the first frame already differs, there is no previous frame, frames[1] is null, and the
    // loop stops after differs.png. Failed saves are reported but do not change the result, since
    // the replay has already failed.
    const uint32_t* frames[] = {pixels,
                                out.previous_frame.empty() ? nullptr : out.previous_frame.data()};
    for (int i = 0; i < 2 && frames[i]; ++i) save_frame(out.options.png_diff + names[i], frames[i]);
}

// Compares the frame with the next line of the --check list. False after saying
// why it differs.
bool check_frame(Outputs& out, const uint32_t* pixels, const FrameSource& at) {
    const char* list = out.options.check.c_str();
    // compare_frame reads the next line of the list, so this must run exactly once per frame and
    // in frame order.
    switch (plat::compare_frame(out.check, pixels, kFramePixels)) {
        case plat::Compared::kSame:
            return true;
        case plat::Compared::kReadError:
            return fail(list, reason(errno));
        case plat::Compared::kEnded:
            say("frame %ld (%s): %s ends before it", at.frame,
                describe_last_event(at, out.options.script).c_str(), list);
            return false;
        case plat::Compared::kOtherAlgorithm:
            say("%s:%ld: a hash of another algorithm than the lines before", list, out.check.line);
            return false;
        case plat::Compared::kNotAHash:
            say("%s:%ld: not a frame hash", list, out.check.line);
            return false;
        case plat::Compared::kDiffers:
            break;
    }
    // Only kDiffers reaches this line; every other outcome has already returned.
    say("frame %ld differs from line %ld of %s (%s)", at.frame, out.check.line, list,
        describe_last_event(at, out.options.script).c_str());
    if (!out.options.png_diff.empty()) save_difference(out, pixels);
    return false;
}

// Opens the --check list. False after saying why.
bool open_check_list(Outputs& out, const std::string& path) {
    plat::HashListOpened opened = plat::open_hash_list(out.check, path.c_str());
    switch (opened.status) {
        case plat::HashListOpened::kOpened:
            return true;
        case plat::HashListOpened::kCannotOpen:
            return fail(path, std::strerror(errno));
        case plat::HashListOpened::kUnknownAlgorithm:
            say("%s:2: not a hash of a known algorithm: %s", path.c_str(), opened.detail.c_str());
            return false;
        case plat::HashListOpened::kNotAList:
            break;
    }
    // kNotAList falls through the switch to this message.
    say("%s: not a list of frame hashes written by %s --hashes", path.c_str(), kProgram);
    return false;
}

}  // namespace

bool open_outputs(Outputs& out, const Options& o) {
    // The options are copied in first, because every later call reads them from out.
    out.options = o;
    if (!o.frames.empty()) {
        // Steps run from checks to file creation: directories and the check list come first,
        // --hashes and --gif are created last. On false, the caller's drop_outputs abandons
        // whatever was begun.
        if (!make_directory(o.frames)) return false;
        // Without --force, a --frames directory that already holds frames is refused.
        if (headless::holds_frames(o.frames) && !o.force)
            return fail(o.frames, "holds frames already (--force overwrites them)");
        out.frame_files = std::make_unique<FrameFiles>();
    }
    if (!o.png_diff.empty() && !make_directory(o.png_diff)) return false;
    if (!o.check.empty() && !open_check_list(out, o.check)) return false;
    plat::files::OutputPlace place;
    if (!o.png.empty() && !plat::files::check_output(o.png.c_str(), &place))
        return fail(o.png, why_not(errno));  // saved at the end: refused now
    if (!o.hashes.empty()) {
        if (!headless::open_line_file(out.hashes, o.hashes, headless::OnSignal::kRemove))
            return fail(o.hashes, why_not(errno));
        plat::HashLine format = plat::hash_list_format_line();
        // The list starts with the format line, before any frame hash.
        headless::put(out.hashes, format.text, format.size);
    }
    if (!o.gif.empty()) {
        if (!headless::begin_output(out.gif_file, o.gif, headless::OnSignal::kRemove))
            return fail(o.gif, why_not(errno));
        out.gif = std::make_unique<GifWriter>();
        std::string error;
        // The GIF is written under the name that writing() gives. close_outputs then finishes or
        // abandons that output.
        if (!out.gif->open(out.gif_file.writing().c_str(), plat::kDrawingAreaWidth,
                           plat::kDrawingAreaHeight, &error))
            return fail(o.gif, error);
    }
    return true;
}

bool write_frame(Outputs& out, const uint32_t* pixels, const FrameSource& at) {
    const Options& o = out.options;
    // The hash line is written before the comparison, so --hashes also records the frame that
    // differs.
    if (out.hashes.open()) {
        plat::HashLine line = plat::frame_hash_line(pixels, kFramePixels);
        headless::put(out.hashes, line.text, line.size);
        // A failed hash write stops the replay at that frame.
        if (out.hashes.error) return fail(o.hashes, reason(out.hashes.error));
    }
    // A frame that differs stops the replay, but still reaches the other outputs.
    bool agrees = !out.check.file || check_frame(out, pixels, at);
    if (out.frame_files) {
        std::string name = o.frames + "/" + headless::frame_file_name(at.frame);
        std::string failed, error;
        if (!out.frame_files->add(name, name, pixels, plat::kDrawingAreaWidth,
                                  plat::kDrawingAreaHeight, &failed, &error))
            return fail(failed, error);
    }
    if (out.gif) {
        std::string error;
        // For example, a frame after a key is shown for 50 ms, and a frame after a periodic event
        // for 100 ms.
        bool input = at.last_kind == GX_EVENT_MOUSE || at.last_kind == GX_EVENT_KEY;
        if (!out.gif->add(pixels, input ? kInputDelayCs : kTickDelayCs, &error))
            return fail(o.gif, error);  // sticky: close fails too, and the replay is failed
    }
    // The whole frame is copied only for --png-diff, and last, so that save_difference on the next
    // frame sees the one before it.
    if (!o.png_diff.empty()) out.previous_frame.assign(pixels, pixels + kFramePixels);
    return agrees;
}

bool save_last_frame(const Outputs& out) {
    // Saves what the window shows, not the last pixels given to write_frame. It succeeds when
    // there is no --png.
    return out.options.png.empty() || save_window(out.options.png);
}

bool check_list_ended(Outputs& out, long frames) {
    // main calls this only after a run that reached the end without failing, so a longer list
    // means the replay made fewer frames than it was checked against.
    if (!plat::hash_list_goes_on(out.check)) return true;
    say("%s: holds more frames than the %ld of the replay", out.options.check.c_str(), frames);
    return false;
}

// main passes the replay's failure as quiet. After a failure, faults are still counted and the
// outputs still closed, but they are not reported again. The GIF warning below is reported
// regardless.
bool close_outputs(Outputs& out, bool quiet) {
    bool ok = true;
    // A hashes file whose writes already failed is also passed to close, which then fails.
    if (out.hashes.open() || out.hashes.error) {
        if (!headless::close(out.hashes)) {
            if (!quiet) say("%s: %s", out.options.hashes.c_str(), reason(out.hashes.error).c_str());
            ok = false;
        }
    }
    if (out.frame_files) {
        std::string failed, error;
        if (!out.frame_files->finish(&failed, &error)) {
            if (!quiet) say("%s: %s", failed.c_str(), error.c_str());
            ok = false;
        }
        // Reset here, so that nothing of the frame files is left afterwards.
        out.frame_files.reset();
    }
    if (out.gif) {
        std::string error;
        if (!out.gif->close(&error)) {  // after a failed add too, which failed the replay
            if (!quiet) say("%s: %s", out.options.gif.c_str(), error.c_str());
            ok = false;
            // A GIF that could not close is abandoned rather than put in place.
            headless::abandon_output(out.gif_file);
        } else if (!headless::finish_output(out.gif_file)) {
            if (!quiet) say("%s: %s", out.options.gif.c_str(), reason(errno).c_str());
            ok = false;
        }
        // q is the first frame that was reduced; zero means no frame was reduced.
        if (long q = out.gif->first_quantised())
            say("%s: warning: from frame %ld on, frames with more than 255 colors were reduced to "
                "255",
                out.options.gif.c_str(), q);
        out.gif.reset();
    }
    // The check list is closed whether or not it reached its end.
    plat::close_hash_list(out.check);
    return ok;
}

// Ends a failed start or run. The hashes file and the GIF are abandoned rather than finished, and
// the GIF's close error is ignored.
void drop_outputs(Outputs& out) {
    headless::abandon(out.hashes);
    std::string error;
    if (out.gif) out.gif->close(&error);
    out.gif.reset();
    headless::abandon_output(out.gif_file);
    plat::close_hash_list(out.check);
}
