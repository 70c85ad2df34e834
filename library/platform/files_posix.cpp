// Files on a POSIX system (Linux, and the browser's emscripten file system).
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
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
namespace {

// What an output's target is now.
enum class Found { kNew, kRegular, kDevice };

// path with its symlinks followed as far as they lead (as far as the system would).
std::string follow_links(std::string path) {
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
        char to[PATH_MAX];
        ssize_t n = ::readlink(path.c_str(), to, sizeof to);
        if (n <= 0 || size_t(n) == sizeof to) break;
        std::string link(to, size_t(n));
        size_t slash = path.rfind('/');
        path =
            link[0] == '/' || slash == std::string::npos ? link : path.substr(0, slash + 1) + link;
    }
    return path;
}

// Examined without opening what could wait (a FIFO) or mean nothing to write to (a
// socket); a regular file or a device is opened, without waiting, to see that this
// process may write it.
bool examine_output(const std::string& target, Found* found, struct stat& st) {
    if (::stat(target.c_str(), &st) != 0) {
        if (errno != ENOENT) return false;
        *found = Found::kNew;  // or its directory is missing: making the file says so
        return true;
    }
    auto writable_kind = [](const struct stat& s) {
        return S_ISREG(s.st_mode) || S_ISCHR(s.st_mode);
    };
    if (S_ISDIR(st.st_mode) || !writable_kind(st)) {
        errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        return false;
    }
    int fd = ::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    bool still = ::fstat(fd, &st) == 0 && writable_kind(st);  // not changed meanwhile
    ::close(fd);
    if (!still) {
        errno = EINVAL;
        return false;
    }
    *found = S_ISREG(st.st_mode) ? Found::kRegular : Found::kDevice;
    return true;
}

// A new file in target's directory under a hidden name of its own,
// ".NAME.PID-XXXXXX.tmp", open for writing.
int create_beside(const std::string& target, mode_t mode, std::string& temporary) {
    static uint64_t counter = 0;
    size_t slash = target.rfind('/');
    std::string directory = slash == std::string::npos ? "" : target.substr(0, slash + 1);
    std::string name = target.substr(slash == std::string::npos ? 0 : slash + 1).substr(0, 200);
    const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    for (int attempt = 0; attempt < 100; ++attempt) {
        uint64_t n = uint64_t(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                     (++counter * 0x9E3779B97F4A7C15ull);
        char unique[7];
        for (char& c : unique) {
            c = digits[n % 36];
            n /= 36;
        }
        unique[6] = '\0';
        temporary =
            directory + "." + name + "." + std::to_string(::getpid()) + "-" + unique + ".tmp";
        int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0) return fd;
        if (errno != EEXIST) break;
    }
    int error = errno;
    temporary.clear();
    errno = error;
    return -1;
}

int open_in_place(const std::string& target, bool empty) {
    int fd = ::open(target.c_str(),
                    O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (empty ? O_TRUNC : 0));
    if (fd >= 0) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

bool no_file_can_be_made(int error) { return error == EACCES || error == EPERM; }

// A name longer than a directory holds, which no file can be made with.
bool name_too_long(const std::string& target) {
    size_t slash = target.rfind('/');
    if (target.size() - (slash == std::string::npos ? 0 : slash + 1) <= NAME_MAX) return false;
    errno = ENAMETOOLONG;
    return true;
}

}  // namespace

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

bool check_output(const char* path, OutputPlace* place) {
    std::string target = follow_links(path);
    Found found;
    struct stat st;
    if (!examine_output(target, &found, st)) return false;
    *place = OutputPlace::kInPlace;
    if (found == Found::kDevice) return true;
    if (found == Found::kNew && name_too_long(target)) return false;
    // Whether a file can be made beside it, asked without making one.
    size_t slash = target.rfind('/');
    std::string directory = slash == std::string::npos ? "." : target.substr(0, slash + 1);
    if (::faccessat(AT_FDCWD, directory.c_str(), W_OK | X_OK, AT_EACCESS) == 0) {
        *place = OutputPlace::kBeside;
        return true;
    }
    return found == Found::kRegular && no_file_can_be_made(errno);
}

int open_output(const char* path, Beside& beside) {
    beside = Beside{follow_links(path), ""};
    Found found;
    struct stat st;
    if (!examine_output(beside.target, &found, st)) return -1;
    if (found == Found::kDevice) return open_in_place(beside.target, false);
    mode_t mode = found == Found::kRegular ? st.st_mode & 07777 : 0666;
    int fd = create_beside(beside.target, mode, beside.temporary);
    if (fd >= 0 && found == Found::kRegular) {
        // The file that it replaces keeps its owner and permissions, as far as may be.
        if ((st.st_uid != ::geteuid() || st.st_gid != ::getegid()) &&
            ::fchown(fd, st.st_uid, st.st_gid) != 0) {
        }
        ::fchmod(fd, mode);
    }
    if (fd < 0 && found == Found::kRegular && no_file_can_be_made(errno))
        return open_in_place(beside.target, true);
    return fd;
}

bool rename_into_place(const Beside& beside) {
    return beside.temporary.empty() ||
           ::rename(beside.temporary.c_str(), beside.target.c_str()) == 0;
}

bool remove_file(const char* path) { return ::unlink(path) == 0; }

bool same_file_by_path(const char* a, const char* b) {
    struct stat sa, sb;
    bool a_is = ::stat(a, &sa) == 0, b_is = ::stat(b, &sb) == 0;
    if (a_is || b_is) return a_is && b_is && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path pa = fs::weakly_canonical(fs::absolute(a, ec), ec);
    fs::path pb = fs::weakly_canonical(fs::absolute(b, ec), ec);
    return !ec && pa == pb;
}

}  // namespace plat::files
