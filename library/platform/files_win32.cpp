// Files on Windows, through the C runtime's descriptors (msvcrt) and the kernel's
// handles beneath them.
//
// Paths are UTF-8 and reach the system as UTF-16; a path that is not UTF-8 is
// taken in the system's code page. Descriptors never go to child processes
// (_O_NOINHERIT), and every open is binary (_O_BINARY): the script's CR LF line
// ends are written and read as they are. Temporary files and directories live in
// the user's temporary directory (GetTempPathW); the runtime's own tmpfile would
// put its files in the root of the current drive, where a user may not write. Files
// opened here may be renamed or removed by others while open (FILE_SHARE_DELETE),
// as on a POSIX system: an output is renamed onto its target (MoveFileEx), and a guard
// removes or puts in place what a fatal end leaves.
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <iterator>
#include <string>

#include "files.h"
#include "win32/win32_text.h"

namespace plat::files {
namespace {

using win32::utf8;
using win32::wide;

// The errno of the kernel's last error, for what the callers report.
int errno_of(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_DRIVE:
        case ERROR_BAD_NETPATH:
        case ERROR_BAD_PATHNAME:
            return ENOENT;
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
        case ERROR_WRITE_PROTECT:
            return EACCES;
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS:
            return EEXIST;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return ENOSPC;
        case ERROR_INVALID_NAME:
        case ERROR_INVALID_PARAMETER:
            return EINVAL;
        case ERROR_TOO_MANY_OPEN_FILES:
            return EMFILE;
        case ERROR_NOT_ENOUGH_MEMORY:
        case ERROR_OUTOFMEMORY:
            return ENOMEM;
        case ERROR_FILENAME_EXCED_RANGE:
            return ENAMETOOLONG;
        default:
            return EIO;
    }
}

void set_errno_from_system() { errno = errno_of(GetLastError()); }

// The user's temporary directory, ending in a backslash; empty with errno set.
std::wstring temporary_directory() {
    wchar_t buffer[MAX_PATH + 2];
    DWORD n = GetTempPathW(DWORD(sizeof buffer / sizeof buffer[0]), buffer);
    if (n == 0 || n >= sizeof buffer / sizeof buffer[0]) {
        if (n == 0) set_errno_from_system();
        if (n != 0) errno = ENAMETOOLONG;
        return {};
    }
    std::wstring dir(buffer, n);
    if (dir.back() != L'\\' && dir.back() != L'/') dir += L'\\';
    return dir;
}

// Characters that make a name unique among those this process and others make: the
// process id, a count, and the clock, as hexadecimal digits.
std::wstring unique_suffix() {
    static unsigned count = 0;
    LARGE_INTEGER clock;
    QueryPerformanceCounter(&clock);
    wchar_t text[64];
    std::swprintf(text, sizeof text / sizeof text[0], L"%lx-%x-%llx", GetCurrentProcessId(),
                  ++count, static_cast<unsigned long long>(clock.QuadPart));
    return text;
}

// Calls make with a new unique_suffix until it makes its file or directory
// (ERROR_SUCCESS) or fails for another reason than a name already taken, at most 100
// times; make returns its kernel error. What came of the last call, ERROR_FILE_EXISTS
// when every name was taken.
template <typename Make>
DWORD make_under_unique_name(Make make) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        DWORD error = make(unique_suffix());
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) return error;
    }
    return ERROR_FILE_EXISTS;
}

// A kernel handle as a runtime descriptor; the handle is closed when that fails.
int descriptor_of(HANDLE h, int flags) {
    int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), flags);
    if (fd < 0) {
        CloseHandle(h);
        errno = EMFILE;
    }
    return fd;
}

bool is_regular(HANDLE h) {
    if (GetFileType(h) != FILE_TYPE_DISK) return false;
    BY_HANDLE_FILE_INFORMATION info;
    return GetFileInformationByHandle(h, &info) &&
           !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The directory's security: full control for this user alone, and nothing taken
// from the directory above. False when the process's user cannot be read.
struct PrivateSecurity {
    SECURITY_ATTRIBUTES attributes{};
    SECURITY_DESCRIPTOR descriptor{};
    alignas(8) unsigned char user[SECURITY_MAX_SID_SIZE + sizeof(TOKEN_USER)] = {};
    alignas(8) unsigned char acl[256] = {};

    bool make() {
        HANDLE token = nullptr;
        if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
        DWORD size = 0;
        bool ok = GetTokenInformation(token, TokenUser, user, sizeof user, &size);
        CloseHandle(token);
        if (!ok) return false;
        PSID sid = reinterpret_cast<TOKEN_USER*>(user)->User.Sid;
        PACL list = reinterpret_cast<PACL>(acl);
        if (!InitializeAcl(list, sizeof acl, ACL_REVISION) ||
            !AddAccessAllowedAceEx(list, ACL_REVISION, OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE,
                                   FILE_ALL_ACCESS, sid) ||
            !InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION) ||
            !SetSecurityDescriptorDacl(&descriptor, TRUE, list, FALSE) ||
            !SetSecurityDescriptorControl(&descriptor, SE_DACL_PROTECTED, SE_DACL_PROTECTED))
            return false;
        attributes.nLength = sizeof attributes;
        attributes.lpSecurityDescriptor = &descriptor;
        attributes.bInheritHandle = FALSE;
        return true;
    }
};

// ---- Outputs -----------------------------------------------------------------

// What an output's target is now.
enum class Found { kNew, kRegular, kDevice };

// A handle on what path names, a directory too, that asks for no access at all: for
// its name and identity only.
HANDLE open_without_access(const std::wstring& path) {
    return CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

// Whether two files' information names one file: the kernel's volume serial number
// and file index name a file whatever its path.
bool same_identity(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b) {
    return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber &&
           a.nFileIndexHigh == b.nFileIndexHigh && a.nFileIndexLow == b.nFileIndexLow;
}

// A file's volume and index, by its path.
bool file_identity(const std::wstring& path, BY_HANDLE_FILE_INFORMATION& info) {
    HANDLE h = open_without_access(path);
    if (h == INVALID_HANDLE_VALUE) return false;
    bool ok = GetFileInformationByHandle(h, &info);
    CloseHandle(h);
    return ok;
}

// The path a symbolic link (or a junction) at path leads to, as far as it leads; path
// itself when it is none.
std::wstring follow_links(const std::wstring& path) {
    DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return path;
    HANDLE h = open_without_access(path);
    if (h == INVALID_HANDLE_VALUE) return path;
    wchar_t buffer[32768];
    DWORD n = GetFinalPathNameByHandleW(h, buffer, DWORD(std::size(buffer)), FILE_NAME_NORMALIZED);
    CloseHandle(h);
    if (n == 0 || n >= std::size(buffer)) return path;
    std::wstring final(buffer, n);
    // "\\?\C:\..." for a drive's path, "\\?\UNC\server\..." for a share's.
    if (final.rfind(L"\\\\?\\UNC\\", 0) == 0) return L"\\\\" + final.substr(8);
    if (final.rfind(L"\\\\?\\", 0) == 0) return final.substr(4);
    return final;
}

// Opens what a path names for writing, without making it; a directory is refused.
HANDLE open_existing_for_writing(const std::wstring& path, DWORD disposition) {
    return CreateFileW(path.c_str(), GENERIC_WRITE,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, disposition,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

// What the target is, found by opening it (nothing on Windows waits at an open): a
// file on a disk, a character device (NUL, a console), or nothing yet. Anything else
// (a pipe) is EINVAL, a directory EISDIR.
bool examine_output(const std::wstring& target, Found* found) {
    DWORD attributes = GetFileAttributesW(target.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
            *found = Found::kNew;  // or its directory is missing: making the file says so
            return true;
        }
        // Anything else (a device's name, NUL or CON, a pipe) is known by opening it.
    } else if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        errno = EISDIR;
        return false;
    }
    HANDLE h = open_existing_for_writing(target, OPEN_EXISTING);
    if (h == INVALID_HANDLE_VALUE) {
        DWORD error = GetLastError();
        errno = error == ERROR_PIPE_BUSY ? EINVAL : errno_of(error);  // a pipe all in use
        return false;
    }
    DWORD type = GetFileType(h);
    CloseHandle(h);
    if (type != FILE_TYPE_DISK && type != FILE_TYPE_CHAR) {
        errno = EINVAL;
        return false;
    }
    *found = type == FILE_TYPE_DISK ? Found::kRegular : Found::kDevice;
    return true;
}

// The directory part of a path, ending in a separator; "" for a name alone.
std::wstring directory_of(const std::wstring& path) {
    size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
}
std::wstring name_of(const std::wstring& path) {
    size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

// A name longer than a directory holds, which no file can be made with.
bool name_too_long(const std::wstring& target) {
    if (name_of(target).size() <= MAX_PATH - 5) return false;  // NTFS: 255 UTF-16 units
    errno = ENAMETOOLONG;
    return true;
}

// A new file in target's directory under a name of its own, ".NAME.PID-UNIQUE.tmp",
// open for writing; others may rename or remove it meanwhile, as a guard does when a
// fatal end comes.
HANDLE create_beside(const std::wstring& target, std::wstring& temporary) {
    const std::wstring directory = directory_of(target), name = name_of(target).substr(0, 200);
    HANDLE h = INVALID_HANDLE_VALUE;
    DWORD error = make_under_unique_name([&](const std::wstring& suffix) {
        temporary = directory + L"." + name + L"." + suffix + L".tmp";
        h = CreateFileW(temporary.c_str(), GENERIC_WRITE,
                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                        FILE_ATTRIBUTE_NORMAL, nullptr);
        return h != INVALID_HANDLE_VALUE ? DWORD(ERROR_SUCCESS) : GetLastError();
    });
    if (error == ERROR_SUCCESS) return h;
    temporary.clear();
    SetLastError(error);
    return INVALID_HANDLE_VALUE;
}

bool no_file_can_be_made(DWORD error) { return error == ERROR_ACCESS_DENIED; }

}  // namespace

// Others may remove or rename a file while it is open here, as on a POSIX system
// (FILE_SHARE_DELETE): a private directory's guard removes the copy a playback
// still reads when the process is told that it is ending.
int open_regular(const char* path, Access access) {
    const bool write = access == Access::Write;
    // Opening never waits on Windows: a pipe with no free instance and a device
    // that is busy refuse at once. What is not a file on a disk is refused after.
    std::wstring name = wide(path, true);
    HANDLE h = CreateFileW(name.c_str(), write ? GENERIC_WRITE : GENERIC_READ,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           write ? OPEN_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        DWORD error = GetLastError();
        // A directory cannot be opened as a file at all: refused like the others.
        DWORD attributes = GetFileAttributesW(name.c_str());
        bool directory =
            attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
        errno = error == ERROR_ACCESS_DENIED && directory ? EINVAL : errno_of(error);
        return -1;
    }
    if (!is_regular(h)) {
        CloseHandle(h);
        errno = EINVAL;
        return -1;
    }
    // Binary, as every descriptor here; the handle is not inherited (no security
    // attributes asked for it).
    return descriptor_of(h, (write ? _O_WRONLY : _O_RDONLY) | _O_BINARY | _O_NOINHERIT);
}

// The runtime's fstat gives every file the same inode, 0: the kernel's file index
// and volume serial number name a file (same_identity).
bool same_file(int a, int b) {
    HANDLE ha = reinterpret_cast<HANDLE>(_get_osfhandle(a));
    HANDLE hb = reinterpret_cast<HANDLE>(_get_osfhandle(b));
    BY_HANDLE_FILE_INFORMATION ia, ib;
    if (ha == INVALID_HANDLE_VALUE || hb == INVALID_HANDLE_VALUE ||
        !GetFileInformationByHandle(ha, &ia) || !GetFileInformationByHandle(hb, &ib))
        return false;
    return same_identity(ia, ib);
}

// A byte-range lock on one byte far past any data a script reaches: Windows locks
// are mandatory for the range they cover, so locking the data itself would stop
// the playback's reads. The lock belongs to the handle, as flock's to the open
// file on a POSIX system: a second descriptor, in this process or another, is
// refused, and closing the descriptor (or the process ending) drops it.
bool lock_for_recording(int fd) {
    HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    if (h == INVALID_HANDLE_VALUE) {
        errno = EBADF;
        return false;
    }
    OVERLAPPED at{};
    at.Offset = 0xFFFFFFFEu;
    at.OffsetHigh = 0x7FFFFFFFu;
    if (LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at))
        return true;
    const DWORD why = GetLastError();
    errno = why == ERROR_LOCK_VIOLATION || why == ERROR_SHARING_VIOLATION ? EWOULDBLOCK : ENOLCK;
    return false;
}

bool truncate(int fd, int64_t length) {
    errno_t error = _chsize_s(fd, length);
    if (error == 0) return true;
    errno = error;
    return false;
}

// Straight to the kernel: a binary descriptor has no buffer or translation of the
// runtime's to go through, and the kernel's error says why (a full disk is ENOSPC).
bool write_all(int fd, const void* data, size_t size) {
    HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    if (h == INVALID_HANDLE_VALUE) {
        errno = EBADF;
        return false;
    }
    const char* p = static_cast<const char*>(data);
    for (size_t done = 0; done < size;) {
        const DWORD piece = DWORD(size - done > (1u << 30) ? (1u << 30) : size - done);
        DWORD wrote = 0;
        if (!WriteFile(h, p + done, piece, &wrote, nullptr)) {
            set_errno_from_system();
            return false;
        }
        if (wrote == 0) {
            errno = EIO;
            return false;
        }
        done += wrote;
    }
    return true;
}

int64_t read_some(int fd, void* data, size_t size) {
    unsigned piece = size > INT_MAX ? unsigned(INT_MAX) : unsigned(size);
    return int64_t(_read(fd, data, piece));
}

bool close(int fd) { return _close(fd) == 0; }

// The kernel removes the file when its handle closes, also when the process ends
// without closing it.
std::FILE* temporary_file() {
    std::wstring dir = temporary_directory();
    if (dir.empty()) return nullptr;
    HANDLE h = INVALID_HANDLE_VALUE;
    DWORD error = make_under_unique_name([&](const std::wstring& suffix) {
        std::wstring path = dir + L"tovik-" + suffix + L".tmp";
        h = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                        FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        return h != INVALID_HANDLE_VALUE ? DWORD(ERROR_SUCCESS) : GetLastError();
    });
    if (error != ERROR_SUCCESS) {
        errno = errno_of(error);
        return nullptr;
    }
    int fd = descriptor_of(h, _O_RDWR | _O_BINARY | _O_NOINHERIT);
    if (fd < 0) return nullptr;
    std::FILE* f = _fdopen(fd, "w+b");
    if (!f) _close(fd);
    return f;
}

std::string make_private_directory(const char* prefix) {
    std::wstring dir = temporary_directory();
    if (dir.empty()) return "";
    std::wstring name = wide(prefix, true);
    PrivateSecurity security;
    if (!security.make()) {
        set_errno_from_system();
        return "";
    }
    std::wstring path;
    DWORD error = make_under_unique_name([&](const std::wstring& suffix) {
        path = dir + name + suffix;
        return CreateDirectoryW(path.c_str(), &security.attributes) ? DWORD(ERROR_SUCCESS)
                                                                    : GetLastError();
    });
    if (error == ERROR_SUCCESS) return utf8(path);
    errno = errno_of(error);
    return "";
}

bool check_output(const char* path, OutputPlace* place) {
    const std::wstring target = follow_links(wide(path, true));
    Found found;
    if (!examine_output(target, &found)) return false;
    *place = OutputPlace::kInPlace;
    if (found == Found::kDevice) return true;
    if (found == Found::kNew && name_too_long(target)) return false;
    // A file can be made beside it when its directory is there: what the directory's
    // security allows is found when the file is made (open_output then writes a file
    // that is there in place).
    const std::wstring directory = directory_of(target);
    DWORD attributes = GetFileAttributesW(directory.empty() ? L"." : directory.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        *place = OutputPlace::kBeside;
        return true;
    }
    errno = attributes == INVALID_FILE_ATTRIBUTES ? errno_of(GetLastError()) : ENOTDIR;
    return false;
}

int open_output(const char* path, Beside& beside) {
    const std::wstring target = follow_links(wide(path, true));
    beside = Beside{utf8(target), ""};
    Found found;
    if (!examine_output(target, &found)) return -1;
    HANDLE h = INVALID_HANDLE_VALUE;
    if (found == Found::kDevice) {
        h = open_existing_for_writing(target, OPEN_EXISTING);
    } else {
        std::wstring temporary;
        h = create_beside(target, temporary);
        if (h != INVALID_HANDLE_VALUE) {
            beside.temporary = utf8(temporary);
        } else if (found == Found::kRegular && no_file_can_be_made(GetLastError())) {
            h = open_existing_for_writing(target, TRUNCATE_EXISTING);
        }
    }
    if (h == INVALID_HANDLE_VALUE) {
        set_errno_from_system();
        return -1;
    }
    int fd = descriptor_of(h, _O_WRONLY | _O_BINARY | _O_NOINHERIT);
    if (fd < 0 && !beside.temporary.empty()) {
        DeleteFileW(wide(beside.temporary).c_str());
        beside.temporary.clear();
        errno = EMFILE;
    }
    return fd;
}

// A target that another process has open cannot be replaced on Windows (EACCES), even
// when it lets others remove it: the output then fails, and the caller removes it.
bool rename_into_place(const Beside& beside) {
    if (beside.temporary.empty()) return true;
    if (MoveFileExW(wide(beside.temporary).c_str(), wide(beside.target).c_str(),
                    MOVEFILE_REPLACE_EXISTING))
        return true;
    set_errno_from_system();
    return false;
}

bool remove_file(const char* path) {
    if (DeleteFileW(wide(path, true).c_str())) return true;
    set_errno_from_system();
    return false;
}

// Names are compared as Windows compares them: whole paths, without regard to case.
bool same_file_by_path(const char* a, const char* b) {
    const std::wstring wa = wide(a, true), wb = wide(b, true);
    BY_HANDLE_FILE_INFORMATION ia, ib;
    bool a_is = file_identity(wa, ia), b_is = file_identity(wb, ib);
    if (a_is || b_is) return a_is && b_is && same_identity(ia, ib);
    auto full = [](const std::wstring& p) {
        std::wstring out(32768, L'\0');
        DWORD n = GetFullPathNameW(p.c_str(), DWORD(out.size()), out.data(), nullptr);
        out.resize(n < out.size() ? n : 0);
        return follow_links(out);
    };
    const std::wstring fa = full(wa), fb = full(wb);
    return !fa.empty() && CompareStringOrdinal(fa.c_str(), int(fa.size()), fb.c_str(),
                                               int(fb.size()), TRUE) == CSTR_EQUAL;
}

}  // namespace plat::files
