/*
 * Runs the whole sequence on real temporary files through the native file system while ReadFile,
 * WriteFile and CloseHandle are rerouted through the executable's import table to fault-injecting
 * functions. ImportPatch finds the table slot holding one kernel32 function's address and swaps in
 * a replacement for as long as it lives. InjectedFaults owns one patch per function and publishes
 * the chosen Faults in the global faults, which the three replacement functions read. Each case
 * checks the status, the console after the banner, the report left on disk, and that both inputs
 * are unchanged.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <stdexcept>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "io/platform.h"
#include "run/run_sequence.h"
#include "support/fake_files.h"
#include "support/fault_lists.h"
#include "support/temp_dir.h"

namespace quorvel {
namespace {

// Faults injected into the platform layer's calls of ReadFile, WriteFile and
// CloseHandle. The layer is linked into this program and calls the system
// through the program's import table, so replacing an entry there puts a
// faulty stand-in in front of the real function for as long as the patch
// lives. (Windows has no interrupted calls to inject: EINTR is POSIX's.)
class ImportPatch {
public:
    // Walks every import descriptor and every thunk of the running executable, matching slots by
    // resolved address rather than by name. The loop keeps the last match. Only this module's
    // table is searched, so calls made from inside other modules are not rerouted.
    ImportPatch(const char* function, void* stand_in)
    {
        // The address the loader resolves for this kernel32 export, which is what a bound import
        // slot holds.
        const auto real = reinterpret_cast<ULONG_PTR>(
            GetProcAddress(GetModuleHandleW(L"kernel32.dll"), function));
        auto* base = reinterpret_cast<BYTE*>(GetModuleHandleW(nullptr));
        const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
        // e_lfanew is the offset of the NT headers from the module base.
        const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
        const IMAGE_DATA_DIRECTORY& imports =
            nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
        for (auto* library = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
             library->Name != 0; ++library) {
            for (auto* entry = reinterpret_cast<IMAGE_THUNK_DATA*>(base + library->FirstThunk);
                 entry->u1.Function != 0; ++entry) {
                if (entry->u1.Function == real)
                    slot_ = &entry->u1.Function;
            }
        }
        if (slot_ == nullptr)
            throw std::runtime_error(std::string("no import of ") + function);
        // Saved before the slot is overwritten, so the destructor can restore it and original()
        // can reach the real function.
        original_ = *slot_;
        set(reinterpret_cast<ULONG_PTR>(stand_in));
    }
    // Copying is removed because each copy would restore the same slot when destroyed.
    ImportPatch(const ImportPatch&) = delete;
    ImportPatch& operator=(const ImportPatch&) = delete;
    ~ImportPatch() { set(original_); }

    // Casts the saved address back to the function's own pointer type, so a replacement can
    // forward to the real call.
    template <class Function>
    Function original() const
    {
        return reinterpret_cast<Function>(original_);
    }

private:
    // The import table may be read-only, so the slot's page is made writable for the one store,
    // then given back its previous protection.
    void set(ULONG_PTR value)
    {
        DWORD protection = 0;
        VirtualProtect(slot_, sizeof *slot_, PAGE_READWRITE, &protection);
        *slot_ = value;
        VirtualProtect(slot_, sizeof *slot_, protection, &protection);
    }

    ULONG_PTR* slot_ = nullptr;
    ULONG_PTR original_ = 0;
};

// What the stand-ins do; each test sets what it needs.
struct Faults {
    // Bytes still to be delivered, counted across every file read while patched. The maximum means
    // unlimited and is never lowered.
    std::size_t bytes_readable = std::numeric_limits<std::size_t>::max();
    // Each WriteFile asks for at most this many bytes. At 0, every write moves nothing.
    DWORD longest_write = std::numeric_limits<DWORD>::max();
    // When set, each handle is still really closed, but the close reports failure.
    bool closes_fail = false;
    // Set by InjectedFaults to its own patches, so the replacements can call the real functions.
    const ImportPatch* read = nullptr;
    const ImportPatch* write = nullptr;
    const ImportPatch* close = nullptr;
};
// Global because the replacements are plain WINAPI functions with no context argument to carry the
// settings.
Faults faults;

// Once the budget is zero, every read fails with ERROR_READ_FAULT. Before that, each request is
// cut to the budget and the budget lowered by what was read. With a budget of 10 and a request of
// 4096, the real ReadFile is asked for 10, and the next read fails.
BOOL WINAPI faulty_read(HANDLE file, LPVOID buffer, DWORD wanted, LPDWORD count, LPOVERLAPPED overlapped)
{
    if (faults.bytes_readable == 0) {
        SetLastError(ERROR_READ_FAULT);
        return FALSE;
    }
    wanted = static_cast<DWORD>(std::min<std::size_t>(wanted, faults.bytes_readable));
    const BOOL done = faults.read->original<decltype(&ReadFile)>()(file, buffer, wanted, count, overlapped);
    if (done && faults.bytes_readable != std::numeric_limits<std::size_t>::max())
        faults.bytes_readable -= *count;
    return done;
}

// Caps each request, so the layer must loop over short writes. With a cap of 0, WriteFile succeeds
// and writes zero bytes.
BOOL WINAPI faulty_write(HANDLE file, LPCVOID bytes, DWORD wanted, LPDWORD count, LPOVERLAPPED overlapped)
{
    return faults.write->original<decltype(&WriteFile)>()(
        file, bytes, std::min(wanted, faults.longest_write), count, overlapped);
}

// The real close runs first, so the handle is released even when failure is reported.
BOOL WINAPI faulty_close(HANDLE handle)
{
    const BOOL closed = faults.close->original<decltype(&CloseHandle)>()(handle);
    if (!faults.closes_fail)
        return closed;
    SetLastError(ERROR_GEN_FAILURE);
    return FALSE;
}

// The three stand-ins in place for one test.
class InjectedFaults {
public:
    // The patch members are built before this body runs and destroyed after the destructor's body,
    // so faults is reset while the table is still patched.
    explicit InjectedFaults(const Faults& wanted)
    {
        faults = wanted;
        faults.read = &read_;
        faults.write = &write_;
        faults.close = &close_;
    }
    ~InjectedFaults() { faults = {}; }

private:
    ImportPatch read_{"ReadFile", reinterpret_cast<void*>(&faulty_read)};
    ImportPatch write_{"WriteFile", reinterpret_cast<void*>(&faulty_write)};
    ImportPatch close_{"CloseHandle", reinterpret_cast<void*>(&faulty_close)};
};

using namespace test::fault_lists;

// Whole runs on real files through the Windows layer, with faults injected;
// the console is held in memory.
TEST(WindowsFaults, EachFaultEndsAsItMust)
{
    // Offset just past the LF that ends NEW's second line.
    const std::size_t second_line_of_new = new_list.find('\n', new_list.find('\n') + 1) + 1;
    // Offset just past the LF that ends the next line.
    const std::size_t third_line_of_new = new_list.find('\n', second_line_of_new) + 1;
    struct Case {
        const char* what;
        Faults faults;
        int status;
        std::string console;  // after the banner and the line naming the file
        std::string report;   // left on disk; "<none>" for no file
        std::string file = "";   // the file the stop names
        std::string cause = "";  // and why
    };
    // The second case's budget is old_list.size() plus an offset into NEW, because reads of OLD
    // and NEW draw on one shared count. The report keeps what was written before the fault.
    const std::vector<Case> cases = {
        {"a read of the old list fails part-way", {.bytes_readable = old_list.find('\n') + 1}, -1,
         io_error(-1), "<none>", "OLD", "a read fault"},
        {"a read of the new list fails part-way",
         {.bytes_readable = old_list.size() + third_line_of_new}, -1, io_error(-1), header + changed,
         "NEW", "a read fault"},
        {"short writes of the report", {.longest_write = 7}, 0,
         "4 old entries with 4 entries compared\n", report},
        {"writes of the report that take nothing", {.longest_write = 0}, 12, io_error(12), "", "OUT",
         "the disk is full, or the report has reached the file-size limit"},
        {"every close fails", {.closes_fail = true}, -1, io_error(-1), "<none>", "OLD",
         "cannot be closed (a system error)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh directory for each case, so a report left by one case cannot satisfy the next.
        const test::TempDir dir;
        test::write_file(dir / "OLD", old_list);
        test::write_file(dir / "NEW", new_list);
        const std::string old_name = (dir / "OLD").string();
        const std::string new_name = (dir / "NEW").string();
        const std::string report_name = (dir / "OUT").string();
        const std::vector<std::string_view> arguments = {old_name, new_name, report_name};
        test::FakeConsole console;
        int status = 0;
        {
            // The patches live only inside this block. The checks below run with the import table
            // restored.
            const InjectedFaults injected(c.faults);
            status = run_quorvel(arguments, native_file_system(), console, console);
        }
        EXPECT_EQ(status, c.status);
        const std::string named =
            c.file.empty() ? "" : "quorvel: " + (dir / c.file).string() + ": " + c.cause + "\n";
        // Everything up to the first blank line is the banner and is skipped.
        EXPECT_EQ(console.written.substr(console.written.find("\n\n") + 2), named + c.console);
        std::string expected = c.report;
        // The shared header constant is swapped for the header the run actually writes, which
        // names the full temporary paths.
        if (expected.starts_with(header))
            expected.replace(0, header.size(),
                             "\r\nComparing " + old_name + " and " + new_name + ":\r\n\r\n");
        if (expected == "<none>") {
            EXPECT_FALSE(std::filesystem::exists(dir / "OUT"));
        } else {
            EXPECT_EQ(test::read_file(dir / "OUT"), expected);
        }
        // Inputs must stay byte for byte as written, whatever the fault.
        EXPECT_EQ(test::read_file(dir / "OLD"), old_list);
        EXPECT_EQ(test::read_file(dir / "NEW"), new_list);
    }
}

TEST(WindowsFaults, AFailedCloseOfTheReportIsAnError)
{
    const test::TempDir dir;
    test::write_file(dir / "NEW", new_list);
    FileSystem& files = native_file_system();
    Opened<InputStream> list = files.open_list((dir / "NEW").string());
    Opened<OutputStream> out = files.open_report((dir / "OUT").string(), std::array<const InputStream*, 1>{list.stream.get()});
    ASSERT_NE(out.stream, nullptr);
    EXPECT_EQ(out.stream->write(std::span<const char>("x", 1)).error, 0);
    // Armed only after the write, so only close() meets the failing CloseHandle. The patches are
    // removed before out and list are destroyed.
    const InjectedFaults injected({.closes_fail = true});
    // The failure of CloseHandle must come back from the stream as -1.
    EXPECT_EQ(out.stream->close(), -1);
}

}  // namespace
}  // namespace quorvel
