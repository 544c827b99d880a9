/*
 * Checks the Windows build of the platform layer: error_number applied to Windows system error
 * codes, and two behaviours of the native FileSystem. While a list stream from open_list is held,
 * open_report on the same path fails with -1 and leaves the list intact, yet plain reads of the
 * file still succeed. A folder given as a list is refused with 6, the same number the POSIX build
 * gives a directory.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

#include "io/platform.h"
#include "support/temp_dir.h"

namespace quorvel {
namespace {

TEST(ErrorNumber, MapsWindowsSystemErrorsToTheToolsNumbering)
{
    struct Case {
        DWORD native;
        std::int32_t number;
    };
    // Every code is mapped as an Open error. Several codes share a number (four give 1), and the
    // sharing, lock, not-ready, read-fault and disk-full errors have no number and give -1.
    const Case cases[] = {
        {ERROR_FILE_NOT_FOUND, 1},     {ERROR_PATH_NOT_FOUND, 1},      {ERROR_INVALID_NAME, 1},
        {ERROR_NO_MORE_FILES, 1},      {ERROR_BAD_ENVIRONMENT, 2},     {ERROR_BAD_FORMAT, 3},
        {ERROR_INVALID_HANDLE, 4},     {ERROR_NOT_ENOUGH_MEMORY, 5},   {ERROR_ARENA_TRASHED, 5},
        {ERROR_ACCESS_DENIED, 6},      {ERROR_CURRENT_DIRECTORY, 6},   {ERROR_FILE_EXISTS, 7},
        {ERROR_OUTOFMEMORY, 7},        {ERROR_NOT_SAME_DEVICE, 8},     {ERROR_INVALID_FUNCTION, 9},
        {ERROR_INVALID_DRIVE, 9},      {ERROR_INVALID_PARAMETER, 9},   {ERROR_FILENAME_EXCED_RANGE, 9},
        {ERROR_TOO_MANY_OPEN_FILES, 11}, {ERROR_SHARING_VIOLATION, -1}, {ERROR_LOCK_VIOLATION, -1},
        {ERROR_NOT_READY, -1},         {ERROR_READ_FAULT, -1},         {ERROR_DISK_FULL, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.native);
        // The DWORD is cast because error_number is called with an int here, as it is with errno
        // values in the POSIX tests.
        EXPECT_EQ(error_number(static_cast<int>(c.native), IoOperation::Open), c.number);
    }
}

TEST(NativeFileSystem, DeniesWritersWhileAListIsOpen)
{
    const test::TempDir dir;
    const auto list = dir / "NEW";
    test::write_file(list, "Zone,2\r\n");
    FileSystem& files = native_file_system();
    Opened<InputStream> new_list = files.open_list(list.string());
    ASSERT_NE(new_list.stream, nullptr);

    const Opened<OutputStream> report = files.open_report(list.string(), std::array<const InputStream*, 1>{new_list.stream.get()});
    EXPECT_EQ(report.stream, nullptr);
    EXPECT_EQ(report.error, -1);
    // The refused report left the list's bytes whole, so the refusal came before any truncation.
    EXPECT_EQ(test::read_file(list), "Zone,2\r\n");

    // Readers are let in.
    EXPECT_EQ(test::read_file(list), "Zone,2\r\n");
}

TEST(NativeFileSystem, RefusesAFolderAsAList)
{
    const test::TempDir dir;
    const Opened<InputStream> opened = native_file_system().open_list(dir.path().string());
    EXPECT_EQ(opened.stream, nullptr);
    EXPECT_EQ(opened.error, 6);
}

}  // namespace
}  // namespace quorvel
