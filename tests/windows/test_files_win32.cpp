// The system's files on Windows (files_win32.cpp), run under Wine: what is opened,
// what is refused without waiting, bytes as they are, one file by two names, outputs
// put in place whole, and temporary files that stay out of the drive's root and vanish
// when closed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "files.h"

namespace fs = std::filesystem;
namespace files = plat::files;

namespace {

// A directory of the test's own, removed after it.
class Files : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = files::make_private_directory("tovik-files-test-");
        ASSERT_FALSE(dir_.empty()) << std::strerror(errno);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(fs::u8path(dir_), ec);
    }

    std::string path(const std::string& name) const { return dir_ + "\\" + name; }

    void make_file(const std::string& name, const std::string& bytes) const {
        std::ofstream(fs::u8path(path(name)), std::ios::binary) << bytes;
    }

    static std::string read_all(int fd) {
        std::string out;
        char buffer[7];  // small, so that reads go on across pieces
        for (int64_t n; (n = files::read_some(fd, buffer, sizeof buffer)) > 0;)
            out.append(buffer, size_t(n));
        return out;
    }

    std::string dir_;
};

bool inherited(int fd) {
    DWORD flags = 0;
    HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    return GetHandleInformation(h, &flags) && (flags & HANDLE_FLAG_INHERIT);
}

TEST_F(Files, OpensOnlyRegularFilesAndNeverWaits) {
    // A pipe with a server waiting for a client: opening it would connect at once,
    // and reading would then wait for the server. It is refused after the open.
    const std::string pipe_name =
        "\\\\.\\pipe\\tovik-files-test-" + std::to_string(GetCurrentProcessId());
    HANDLE server = CreateNamedPipeA(pipe_name.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE, 1, 64,
                                     64, 0, nullptr);
    ASSERT_NE(server, INVALID_HANDLE_VALUE);
    fs::create_directory(fs::u8path(path("sub")));
    make_file("plain", "x");

    struct Case {
        std::string path;
        files::Access access;
        int error;  // 0: opens
    };
    const Case cases[] = {
        {path("plain"), files::Access::Read, 0},
        {path("plain"), files::Access::Write, 0},
        {path("missing"), files::Access::Read, ENOENT},
        {path("sub"), files::Access::Read, EINVAL},
        {path("sub"), files::Access::Write, EINVAL},
        {"NUL", files::Access::Read, EINVAL},
        {"NUL", files::Access::Write, EINVAL},
        {pipe_name, files::Access::Read, EINVAL},
        {"\\\\.\\pipe\\tovik-files-test-nobody", files::Access::Read, ENOENT},
    };
    for (const Case& c : cases) {
        errno = 0;
        int fd = files::open_regular(c.path.c_str(), c.access);
        if (c.error == 0) {
            EXPECT_GE(fd, 0) << c.path << ": " << std::strerror(errno);
            if (fd >= 0) {
                EXPECT_TRUE(files::close(fd));
            }
        } else {
            EXPECT_EQ(fd, -1) << c.path << " was opened";
            EXPECT_EQ(errno, c.error) << c.path << ": expected " << std::strerror(c.error)
                                      << ", got " << std::strerror(errno);
        }
    }
    CloseHandle(server);
}

TEST_F(Files, WritingCreatesAMissingFileAndNeverTruncates) {
    int fd = files::open_regular(path("made").c_str(), files::Access::Write);
    ASSERT_GE(fd, 0) << std::strerror(errno);
    EXPECT_TRUE(files::write_all(fd, "abcdef", 6));
    EXPECT_TRUE(files::close(fd));
    EXPECT_EQ(fs::file_size(fs::u8path(path("made"))), 6u);

    fd = files::open_regular(path("made").c_str(), files::Access::Write);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(_filelengthi64(fd), 6) << "opening for writing truncated the file";
    EXPECT_TRUE(files::write_all(fd, "XY", 2));
    EXPECT_TRUE(files::close(fd));

    fd = files::open_regular(path("made").c_str(), files::Access::Read);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(read_all(fd), "XYcdef");
    EXPECT_TRUE(files::close(fd));
    // Made read and write for everyone: a later recording can open it again.
    EXPECT_EQ(GetFileAttributesW(fs::u8path(path("made")).c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
}

TEST_F(Files, BytesAreWrittenAndReadAsTheyAre) {
    // Line ends of both kinds, and the byte 26 at which a text-mode read stops.
    const std::string bytes("TOVIK_KBD(13);\r\nlone\n\r\x1a tail\0end", 33);
    int fd = files::open_regular(path("bytes").c_str(), files::Access::Write);
    ASSERT_GE(fd, 0);
    EXPECT_TRUE(files::write_all(fd, bytes.data(), bytes.size()));
    EXPECT_TRUE(files::close(fd));
    EXPECT_EQ(fs::file_size(fs::u8path(path("bytes"))), bytes.size());

    fd = files::open_regular(path("bytes").c_str(), files::Access::Read);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(read_all(fd), bytes);
    EXPECT_EQ(files::read_some(fd, nullptr, 0), 0);
    EXPECT_TRUE(files::close(fd));
}

TEST_F(Files, NoDescriptorGoesToChildProcesses) {
    make_file("plain", "x");
    int reader = files::open_regular(path("plain").c_str(), files::Access::Read);
    int writer = files::open_regular(path("plain").c_str(), files::Access::Write);
    std::FILE* temporary = files::temporary_file();
    ASSERT_GE(reader, 0);
    ASSERT_GE(writer, 0);
    ASSERT_NE(temporary, nullptr);
    EXPECT_FALSE(inherited(reader));
    EXPECT_FALSE(inherited(writer));
    EXPECT_FALSE(inherited(_fileno(temporary)));
    files::close(reader);
    files::close(writer);
    std::fclose(temporary);
}

TEST_F(Files, TheSameFileIsKnownByAnyOfItsNames) {
    make_file("one", "1");
    make_file("two", "2");
    ASSERT_TRUE(CreateHardLinkW(fs::u8path(path("link")).c_str(), fs::u8path(path("one")).c_str(),
                                nullptr));
    struct Case {
        const char* a;
        const char* b;
        bool same;
    };
    const Case cases[] = {
        {"one", "one", true},   // opened twice
        {"one", "ONE", true},   // the name spelt otherwise
        {"one", "link", true},  // a second link
        {"one", "two", false},  // the runtime's fstat would call these the same (inode 0)
    };
    for (const Case& c : cases) {
        int a = files::open_regular(path(c.a).c_str(), files::Access::Read);
        int b = files::open_regular(path(c.b).c_str(), files::Access::Write);
        ASSERT_GE(a, 0) << c.a;
        ASSERT_GE(b, 0) << c.b;
        EXPECT_EQ(files::same_file(a, b), c.same) << c.a << " and " << c.b;
        EXPECT_EQ(files::same_file_by_path(path(c.a).c_str(), path(c.b).c_str()), c.same)
            << c.a << " and " << c.b << " by their paths";
        files::close(a);
        files::close(b);
    }
    EXPECT_FALSE(files::same_file(-1, -1)) << "no descriptor is no file";

    // Names of nothing yet are the same place once whole, whatever their spelling.
    const Case unmade[] = {
        {"new", "sub\\..\\NEW", true},
        {"new", "./new", true},
        {"new", "newer", false},
        {"new", "one", false},  // one of the two is a file
    };
    for (const Case& c : unmade)
        EXPECT_EQ(files::same_file_by_path(path(c.a).c_str(), path(c.b).c_str()), c.same)
            << c.a << " and " << c.b;
}

// An output goes where check_output says it can, beside its target under a name of its
// own until it is put in place whole; what cannot take one is refused with its reason.
TEST_F(Files, OutputsAreWrittenBesideAndPutInPlaceWhole) {
    fs::create_directory(fs::u8path(path("sub")));
    make_file("old", "the old bytes");
    const std::string pipe_name =
        "\\\\.\\pipe\\tovik-output-test-" + std::to_string(GetCurrentProcessId());
    HANDLE server = CreateNamedPipeA(pipe_name.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE, 1, 64,
                                     64, 0, nullptr);
    ASSERT_NE(server, INVALID_HANDLE_VALUE);
    struct Case {
        std::string path;
        int error;  // 0: it takes an output
        files::OutputPlace place;
    };
    const Case cases[] = {
        {path("new"), 0, files::OutputPlace::kBeside},
        {path("old"), 0, files::OutputPlace::kBeside},
        {"NUL", 0, files::OutputPlace::kInPlace},
        {path("sub"), EISDIR, {}},
        {pipe_name, EINVAL, {}},
        {path("no such directory\\new"), ENOENT, {}},
    };
    for (const Case& c : cases) {
        files::OutputPlace place{};
        errno = 0;
        EXPECT_EQ(files::check_output(c.path.c_str(), &place), c.error == 0) << c.path;
        if (c.error == 0) {
            EXPECT_EQ(place, c.place) << c.path;
        } else {
            EXPECT_EQ(errno, c.error) << c.path << ": " << std::strerror(errno);
            files::Beside names;
            EXPECT_EQ(files::open_output(c.path.c_str(), names), -1) << c.path;
        }
    }
    CloseHandle(server);

    // The old file stays whole until the new one is put in place. While another holds
    // the old one open, Windows lets nobody replace it: the temporary file stays then,
    // for the caller to remove.
    files::Beside names;
    int fd = files::open_output(path("old").c_str(), names);
    ASSERT_GE(fd, 0) << std::strerror(errno);
    EXPECT_EQ(fs::path(fs::u8path(names.target)), fs::path(fs::u8path(path("old"))));
    EXPECT_EQ(fs::u8path(names.temporary).parent_path(), fs::u8path(dir_));
    EXPECT_TRUE(files::write_all(fd, "new", 3));
    EXPECT_TRUE(files::close(fd));
    int reader = files::open_regular(path("old").c_str(), files::Access::Read);
    ASSERT_GE(reader, 0);
    EXPECT_EQ(read_all(reader), "the old bytes");
    EXPECT_FALSE(files::rename_into_place(names)) << "the old file, open, was replaced";
    EXPECT_EQ(errno, EACCES);
    EXPECT_TRUE(fs::exists(fs::u8path(names.temporary)));
    files::close(reader);
    EXPECT_TRUE(files::rename_into_place(names)) << std::strerror(errno);
    std::ifstream in(fs::u8path(path("old")), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "new");
    in.close();
    EXPECT_FALSE(fs::exists(fs::u8path(names.temporary)));

    // A device is written where it is; a file removed is gone.
    fd = files::open_output("NUL", names);
    ASSERT_GE(fd, 0);
    EXPECT_TRUE(names.temporary.empty());
    EXPECT_TRUE(files::close(fd) && files::rename_into_place(names));
    EXPECT_TRUE(files::remove_file(path("old").c_str()));
    EXPECT_FALSE(files::remove_file(path("old").c_str()));
    EXPECT_EQ(errno, ENOENT);
}

TEST_F(Files, ARecordingsLockRefusesEveryOtherDescriptorAndNothingElse) {
    const std::string name = path("TOVIK.SCR");
    int first = files::open_regular(name.c_str(), files::Access::Write);
    int second = files::open_regular(name.c_str(), files::Access::Write);
    int reader = files::open_regular(name.c_str(), files::Access::Read);
    ASSERT_GE(first, 0);
    ASSERT_GE(second, 0);
    ASSERT_GE(reader, 0);
    EXPECT_TRUE(files::lock_for_recording(first));
    errno = 0;
    EXPECT_FALSE(files::lock_for_recording(second)) << "two descriptors hold the lock";
    EXPECT_EQ(errno, EWOULDBLOCK);
    // The lock guards nothing else: the file is written and read through any descriptor.
    EXPECT_TRUE(files::write_all(second, "TOVIK_KBD(65);\r\n", 16));
    EXPECT_TRUE(files::truncate(first, 0));
    EXPECT_TRUE(files::write_all(first, "TOVIK_PERIODIC(2);\r\n", 20));
    EXPECT_EQ(read_all(reader), "TOVIK_PERIODIC(2);\r\n");
    files::close(first);
    EXPECT_TRUE(files::lock_for_recording(second)) << "closing the holder kept its lock";
    files::close(second);
    files::close(reader);
}

TEST_F(Files, TruncateCutsAndExtends) {
    int fd = files::open_regular(path("cut").c_str(), files::Access::Write);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(files::write_all(fd, "0123456789", 10));
    EXPECT_TRUE(files::truncate(fd, 4));
    EXPECT_EQ(_filelengthi64(fd), 4);
    EXPECT_TRUE(files::truncate(fd, 6));
    EXPECT_EQ(_filelengthi64(fd), 6);
    files::close(fd);
    fd = files::open_regular(path("cut").c_str(), files::Access::Read);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(read_all(fd), std::string("0123\0\0", 6));
    errno = 0;
    EXPECT_FALSE(files::truncate(fd, 0)) << "a descriptor open for reading was cut";
    EXPECT_NE(errno, 0);
    files::close(fd);
}

TEST_F(Files, ATemporaryFileLivesInTheTemporaryDirectoryUntilItIsClosed) {
    wchar_t temp[MAX_PATH + 1];
    ASSERT_GT(GetTempPathW(MAX_PATH + 1, temp), 0u);
    const fs::path temp_dir(temp);
    auto ours = [&] {
        std::set<fs::path> names;
        for (const auto& e : fs::directory_iterator(temp_dir))
            if (e.path().filename().wstring().rfind(L"tovik-", 0) == 0 &&
                e.path().extension() == ".tmp")
                names.insert(e.path());
        return names;
    };
    const std::set<fs::path> before = ours();
    std::FILE* a = files::temporary_file();
    std::FILE* b = files::temporary_file();
    ASSERT_NE(a, nullptr) << std::strerror(errno);
    ASSERT_NE(b, nullptr) << std::strerror(errno);
    EXPECT_EQ(ours().size(), before.size() + 2) << "not two new files in " << temp_dir;

    ASSERT_GE(std::fputs("line\r\n", a), 0);
    ASSERT_EQ(std::fseek(a, 0, SEEK_SET), 0);
    char back[16] = {};
    EXPECT_EQ(std::fread(back, 1, sizeof back, a), 6u);
    EXPECT_STREQ(back, "line\r\n");
    std::fclose(a);
    std::fclose(b);
    EXPECT_EQ(ours(), before) << "closing left a temporary file behind";
}

TEST_F(Files, PrivateDirectoriesAreNewAndInTheTemporaryDirectory) {
    std::string a = files::make_private_directory("tovik-private-");
    std::string b = files::make_private_directory("tovik-private-");
    ASSERT_FALSE(a.empty()) << std::strerror(errno);
    ASSERT_FALSE(b.empty()) << std::strerror(errno);
    EXPECT_NE(a, b);
    wchar_t temp[MAX_PATH + 1];
    ASSERT_GT(GetTempPathW(MAX_PATH + 1, temp), 0u);
    for (const std::string& d : {a, b}) {
        const fs::path p = fs::u8path(d);
        EXPECT_TRUE(fs::is_directory(p)) << d;
        EXPECT_EQ((p.parent_path() / "").lexically_normal(),
                  (fs::path(temp) / "").lexically_normal())
            << d;
        EXPECT_EQ(p.filename().string().rfind("tovik-private-", 0), 0u) << d;
        // The directory can be used at once: the unattended run copies a script into it.
        std::ofstream(p / "TOVIK.SCR") << "x";
        EXPECT_TRUE(fs::exists(p / "TOVIK.SCR")) << d;
        std::error_code ec;
        fs::remove_all(p, ec);
    }
}

}  // namespace
