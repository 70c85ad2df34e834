/*
 * Opens, finishes and abandons outputs, holding signals around each step so that a temporary file
 * and its guard come and go together. errno is saved around the cleanup so that the caller sees
 * the error of the call that failed.
 */
#include "output_file.h"

#include "process_guard.h"

namespace headless {
namespace {

// Forgets the output once its temporary file is gone or in place; signals are held.
void forget(OutputFile& out) {
    guard::forget_output(out.guard);
    out = OutputFile{};
}

}  // namespace

bool begin_output(OutputFile& out, const std::string& path, OnSignal on_signal) {
    abandon_output(out);
    guard::SignalsHeld held;
    out.fd = plat::files::open_output(path.c_str(), out.names);
    if (out.fd < 0) return false;
    // An output written in place has no temporary name and gets no guard.
    if (!out.names.temporary.empty())
        out.guard = guard::guard_output(out.names.temporary, out.names.target,
                                        on_signal == OnSignal::kKeep);
    return true;
}

bool finish_output(OutputFile& out) {
    if (out.fd < 0) return true;
    guard::SignalsHeld held;
    bool done = plat::files::close(out.fd) && plat::files::rename_into_place(out.names);
    // Saved before the removal and forget, so the caller sees the close's or rename's error.
    int error = errno;
    if (!done && !out.names.temporary.empty())
        plat::files::remove_file(out.names.temporary.c_str());
    forget(out);
    errno = error;
    return done;
}

void abandon_output(OutputFile& out) {
    if (out.fd < 0) return;
    // Saved on entry, so abandoning keeps the error that led to it.
    int error = errno;
    guard::SignalsHeld held;
    plat::files::close(out.fd);
    if (!out.names.temporary.empty()) plat::files::remove_file(out.names.temporary.c_str());
    forget(out);
    errno = error;
}

bool write_whole_output(const std::string& path, const std::vector<uint8_t>& bytes) {
    OutputFile out;
    if (!begin_output(out, path, OnSignal::kRemove)) return false;
    if (!plat::files::write_all(out.fd, bytes.data(), bytes.size())) {
        abandon_output(out);  // errno stays the write's
        return false;
    }
    return finish_output(out);
}

}  // namespace headless
