// Files on a POSIX system (Linux, and the browser's emscripten file system).
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "files.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

// The browser's file system stats an open descriptor by the path it was opened
// with, so that fstat tells of whatever file bears that name now (a script the page
// loaded in the place of the one being read): which file a descriptor reads is its
// node. -1 for a descriptor not open.
// clang-format off
EM_JS(int, tovik_files_node, (int fd), {
    var stream = FS.getStream(fd);
    return stream && stream.node ? stream.node.id : -1;
});
// clang-format on
#endif

namespace plat::files {

int open_regular(const char* path, Access access) {
    int flags = access == Access::Write ? O_WRONLY | O_CREAT : O_RDONLY;
    int fd = ::open(path, flags | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) return -1;
    struct stat st;
    bool stated = ::fstat(fd, &st) == 0;
    if (!stated || !S_ISREG(st.st_mode)) {
        int error = stated ? EINVAL : errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

bool same_file(int a, int b) {
#ifdef __EMSCRIPTEN__
    const int node = tovik_files_node(a);
    return node >= 0 && node == tovik_files_node(b);
#else
    struct stat sa, sb;
    return ::fstat(a, &sa) == 0 && ::fstat(b, &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
#endif
}

// flock, not fcntl's record locks: those belong to the process, so that closing
// any descriptor of the file (the playback's) would drop the recording's lock, and
// they never stop a second descriptor of the same process.
bool lock_for_recording(int fd) {
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
        if (errno != EINTR) return false;
    }
}

bool truncate(int fd, int64_t length) { return ::ftruncate(fd, off_t(length)) == 0; }

bool write_all(int fd, const void* data, size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t n = ::write(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            return false;
        }
        p += n;
        size -= size_t(n);
    }
    return true;
}

int64_t read_some(int fd, void* data, size_t size) {
    for (;;) {
        ssize_t n = ::read(fd, data, size);
        if (n >= 0 || errno != EINTR) return int64_t(n);
    }
}

bool close(int fd) { return ::close(fd) == 0 || errno == EINTR; }

std::FILE* temporary_file() { return std::tmpfile(); }

std::string make_private_directory(const char* prefix) {
    std::error_code ec;
    std::filesystem::path base = std::filesystem::temp_directory_path(ec);
    if (ec) {
        errno = ec.value();
        return "";
    }
    std::string dir = (base / (std::string(prefix) + "XXXXXX")).string();
    if (!::mkdtemp(dir.data())) return "";
    return dir;
}

}  // namespace plat::files
