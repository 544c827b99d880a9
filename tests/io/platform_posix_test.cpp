/*
 * Checks the POSIX build of the platform layer in two parts. The first is error_number, which
 * turns an errno value and the operation that raised it into the tool's own error number. The
 * second is the native FileSystem from native_file_system(), whose open_list and open_report calls
 * return an Opened holding either a stream or an error number. The file tests cover refusing a
 * directory, refusing to open a report onto a list that is still open, descriptor ownership after
 * close and destruction, and the error a failed write reports. Each test makes its own TempDir, so
 * no file state passes between tests.
 */
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <filesystem>
#include <string>

#include "io/platform.h"
#include "support/temp_dir.h"

namespace quorvel {
namespace {

TEST(ErrorNumber, MapsErrnoToTheToolsNumbering)
{
    struct Case {
        int native;
        IoOperation operation;
        std::int32_t number;
    };
    // The operation matters: ENOSPC is 12 on Write but -1 on Open. Several codes fold into one
    // number (EACCES, EPERM, EISDIR and EROFS all give 6), and codes with no number, such as EIO
    // and EBUSY, give -1.
    const Case cases[] = {
        {ENOENT, IoOperation::Open, 1},   {ENOTDIR, IoOperation::Open, 1},
        {E2BIG, IoOperation::Open, 2},    {ENOEXEC, IoOperation::Open, 3},
        {EBADF, IoOperation::Read, 4},    {ENOMEM, IoOperation::Open, 5},
        {EACCES, IoOperation::Open, 6},   {EPERM, IoOperation::Open, 6},
        {EISDIR, IoOperation::Open, 6},   {EROFS, IoOperation::Open, 6},
        {EEXIST, IoOperation::Open, 7},   {EXDEV, IoOperation::Open, 8},
        {EINVAL, IoOperation::Open, 9},   {ENAMETOOLONG, IoOperation::Open, 9},
        {EMFILE, IoOperation::Open, 11},  {ENFILE, IoOperation::Open, 11},
        {ENOSPC, IoOperation::Write, 12}, {EDQUOT, IoOperation::Write, 12},
        {EFBIG, IoOperation::Write, 12},  {ENOSPC, IoOperation::Open, -1},
        {EIO, IoOperation::Read, -1},     {EBUSY, IoOperation::Open, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.native);
        EXPECT_EQ(error_number(c.native, c.operation), c.number);
    }
}

TEST(NativeFileSystem, RefusesADirectoryAsAList)
{
    const test::TempDir dir;
    const Opened<InputStream> opened = native_file_system().open_list(dir.path().string());
    EXPECT_EQ(opened.stream, nullptr);
    // A directory gives 6, the same number the table gives EISDIR on Open.
    EXPECT_EQ(opened.error, 6);
}

TEST(NativeFileSystem, NeverOpensTheReportOntoTheOpenNewList)
{
    const test::TempDir dir;
    const auto list = dir / "NEW";
    test::write_file(list, "Zone,2\r\n");
    // The hard link shares no path text with NEW, and the symbolic link and the sub/.. path are
    // further spellings of the same file, so refusing all four cannot come from comparing names as
    // written.
    std::filesystem::create_hard_link(list, dir / "LINK");
    std::filesystem::create_symlink(list, dir / "SYMLINK");
    std::filesystem::create_directory(dir / "sub");

    FileSystem& files = native_file_system();
    Opened<InputStream> new_list = files.open_list(list.string());
    ASSERT_NE(new_list.stream, nullptr);
    for (const auto& name : {list, dir / "LINK", dir / "SYMLINK", dir / "sub" / ".." / "NEW"}) {
        SCOPED_TRACE(name.string());
        // open_report is handed the list streams that are still open; here the one element is the
        // new list, so the report must not land on its file.
        const Opened<OutputStream> report = files.open_report(name.string(), std::array<const InputStream*, 1>{new_list.stream.get()});
        EXPECT_EQ(report.stream, nullptr);
        // A refused report gives -1, not a number from the errno table.
        EXPECT_EQ(report.error, -1);
        // This is checked after every attempt: the list's bytes stay whole, so no refused open
        // truncated the file first.
        EXPECT_EQ(test::read_file(list), "Zone,2\r\n");
    }

    // Another file is created, or emptied when it exists.
    test::write_file(dir / "OUT", "old report");
    // A name that is none of the open lists opens normally and is truncated, so the old text is
    // gone once the stream is closed.
    Opened<OutputStream> report = files.open_report((dir / "OUT").string(), std::array<const InputStream*, 1>{new_list.stream.get()});
    ASSERT_NE(report.stream, nullptr);
    EXPECT_EQ(report.stream->close(), 0);
    EXPECT_EQ(test::read_file(dir / "OUT"), "");
}

TEST(NativeFileSystem, NeverClosesAnotherFilesDescriptor)
{
    // A list closed, then another opened (which gets the same descriptor
    // number), then the first one's stream destroyed: the second must stay
    // open.
    const test::TempDir dir;
    test::write_file(dir / "A", "first");
    test::write_file(dir / "B", "second");
    FileSystem& files = native_file_system();
    Opened<InputStream> first = files.open_list((dir / "A").string());
    ASSERT_NE(first.stream, nullptr);
    EXPECT_EQ(first.stream->close(), 0);
    Opened<InputStream> second = files.open_list((dir / "B").string());
    ASSERT_NE(second.stream, nullptr);
    // The first stream was already closed, so destroying it now must leave alone the descriptor
    // number the second stream reuses; the read below shows the second stream still works.
    first.stream.reset();
    std::array<char, 16> buffer{};
    const IoResult read = second.stream->read(buffer);
    EXPECT_EQ(read.error, 0);
    EXPECT_EQ(std::string(buffer.data(), read.bytes), "second");
}

TEST(NativeFileSystem, ClosesNothingTwice)
{
    // Standard input stands for any descriptor the process holds: a stream
    // closed and then destroyed must not close it.
    if (::fcntl(STDIN_FILENO, F_GETFD) == -1) {
        // open returns the lowest unused descriptor, so with standard input closed this puts
        // /dev/null on descriptor 0 and gives the test a live descriptor to watch.
        ASSERT_EQ(::open("/dev/null", O_RDONLY), STDIN_FILENO);
    }
    const test::TempDir dir;
    test::write_file(dir / "A", "first");
    Opened<InputStream> list = native_file_system().open_list((dir / "A").string());
    ASSERT_NE(list.stream, nullptr);
    EXPECT_EQ(list.stream->close(), 0);
    // A second close on the same stream is accepted and still returns 0.
    EXPECT_EQ(list.stream->close(), 0);
    list.stream.reset();
    // F_GETFD fails with -1 on a closed descriptor, so this confirms that neither the two closes
    // nor the destructor touched descriptor 0.
    EXPECT_NE(::fcntl(STDIN_FILENO, F_GETFD), -1);
}

TEST(NativeFileSystem, ReportsAFullDiskOnWriteAsTwelve)
{
    // /dev/full can be opened, but every write to it fails with ENOSPC.
    if (!std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "/dev/full is not on this system";
    test::TempDir dir;
    test::write_file(dir / "NEW", "");
    FileSystem& files = native_file_system();
    Opened<InputStream> new_list = files.open_list((dir / "NEW").string());
    // Opening succeeds because /dev/full is not the list's file; only the write fails.
    Opened<OutputStream> report = files.open_report("/dev/full", std::array<const InputStream*, 1>{new_list.stream.get()});
    ASSERT_NE(report.stream, nullptr);
    // ENOSPC on Write maps to 12, matching the table in the first test.
    EXPECT_EQ(report.stream->write(std::span<const char>("x", 1)).error, 12);
}

}  // namespace
}  // namespace quorvel
