#include "frame_files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "frame_pool.h"
#include "output_file.h"
#include "png_encoder.h"

struct FrameFile {
    std::string path, name;
    std::vector<uint32_t> pixels;
    int width = 0, height = 0;
    std::vector<uint8_t> png;  // encoded on a worker
    bool encoded = false;
    bool saved = false;
    int error = 0;  // errno when it was not saved
};

FrameFiles::FrameFiles(int workers) {
    if (workers < 0) workers = FramePool::default_workers();
    // Two frames for every worker: one being saved, one handed over beside it.
    const int slots = 2 * workers + 1;
    files_ = std::make_unique<FrameFile[]>(size_t(slots));
    pool_ = std::make_unique<FramePool>(
        workers, slots,
        [this](int slot) {
            FrameFile& f = files_[size_t(slot)];
            f.encoded = plat::encode_png(f.pixels.data(), f.width, f.height, f.png);
        },
        // The file is written here, on the caller's thread, under a temporary name that
        // becomes the frame's only when it is whole (output_file.h); the encoding, which
        // is the work, is the workers'.
        [this](int slot) {
            FrameFile& f = files_[size_t(slot)];
            errno = 0;
            f.saved = failed_.empty() && f.encoded && headless::write_whole_output(f.path, f.png);
            f.error = errno;
            if (f.saved || !failed_.empty()) return;
            failed_ = f.name;
            error_ = f.error ? std::strerror(f.error) : "write error";
        });
}

FrameFiles::~FrameFiles() = default;

bool FrameFiles::failure(std::string* failed, std::string* error) const {
    if (failed_.empty()) return true;
    *failed = failed_;
    *error = error_;
    return false;
}

bool FrameFiles::add(const std::string& path, const std::string& name, const uint32_t* pixels,
                     int width, int height, std::string* failed, std::string* error) {
    if (!failure(failed, error)) return false;
    int slot = pool_->take();
    if (!failure(failed, error)) return false;
    FrameFile& f = files_[size_t(slot)];
    f.path = path;
    f.name = name;
    f.pixels.assign(pixels, pixels + size_t(width) * size_t(height));
    f.width = width;
    f.height = height;
    pool_->submit(slot);
    return true;
}

bool FrameFiles::finish(std::string* failed, std::string* error) {
    pool_->finish();
    return failure(failed, error);
}
