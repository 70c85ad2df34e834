// An output of a run, tovik-replay's or the unattended run's: written under a temporary
// name beside its path and renamed onto it only when whole (files.h's open_output), so
// that a run that fails, or that a signal ends, leaves the path as it was. The
// temporary file is made and removed at one stroke with its guard against fatal
// signals (process_guard.h), so that no signal leaves one behind.
#pragma once

#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

#include "files.h"

namespace headless {

// What a fatal signal does with an output that is not yet whole.
enum class OnSignal {
    kRemove,  // it goes: a picture, a list that a later run would take as whole
    kKeep,    // it is put in place as it stands: a log, holding everything up to the signal
};

struct OutputFile {
    plat::files::Beside names;
    int fd = -1;  // open from begin_output until finish_output or abandon_output
    int guard = -1;

    // The file to write: the temporary one, or the target when written in place.
    const std::string& writing() const {
        return names.temporary.empty() ? names.target : names.temporary;
    }
};

// Opens the output at path. False with errno set (files.h's check_output's reasons).
bool begin_output(OutputFile& out, const std::string& path, OnSignal on_signal);

// Closes it and puts it in place. False with errno set when the close or the rename
// fails; it is removed then. Nothing to do when it was not begun.
bool finish_output(OutputFile& out);

// Closes it and removes it: the path keeps what it held. Nothing to do when it was not
// begun.
void abandon_output(OutputFile& out);

// An output that one call writes whole: write(name) writes the file name and returns
// false, with errno set when it can (0 for a failure it cannot name), when it fails.
// The output is then removed; otherwise it is put in place. False with errno set.
template <class Write>
bool write_whole_output(const std::string& path, const Write& write) {
    OutputFile out;
    if (!begin_output(out, path, OnSignal::kRemove)) return false;
    errno = 0;
    if (!write(out.writing().c_str())) {
        int error = errno;
        abandon_output(out);
        errno = error;
        return false;
    }
    return finish_output(out);
}

// An output whose bytes are all made already, written through the output's own
// descriptor and put in place as write_whole_output above does. False with errno set.
bool write_whole_output(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace headless
