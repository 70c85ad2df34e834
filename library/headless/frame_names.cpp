/*
 * Builds and recognises frame file names. written_in combines that name test with a path
 * comparison to tell whether writing frames into a directory would overwrite a given file.
 */
#include "frame_names.h"

#include <cstdio>
#include <filesystem>

#include "files.h"

namespace headless {

namespace fs = std::filesystem;

std::string frame_file_name(long n) {
    char name[32];
    // A number needing more than six digits just grows longer: 1234567 gives frame_1234567.png.
    std::snprintf(name, sizeof name, "frame_%06ld.png", n);
    return name;
}

bool is_frame_name(const std::string& name) {
    return name.rfind("frame_", 0) == 0 && fs::path(name).extension() == ".png";
}

bool holds_frames(const std::string& dir) {
    std::error_code ec;
    // A directory that cannot be opened sets ec and iterates nothing, so the result is false.
    for (const fs::directory_entry& e : fs::directory_iterator(dir, ec))
        if (is_frame_name(e.path().filename().string())) return true;
    return false;
}

bool written_in(const std::string& file, const std::string& dir,
                bool (*is_written)(const std::string&)) {
    fs::path p(file);
    return !dir.empty() && is_written(p.filename().string()) &&
           plat::files::same_file_by_path(p.parent_path().string().c_str(), dir.c_str());
}

}  // namespace headless
