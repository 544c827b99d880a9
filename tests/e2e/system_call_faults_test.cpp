// The real program with faults injected into its system calls (see
// tests/faults/system_call_faults.cpp): reads that fail part-way, calls
// interrupted by a signal, short and empty writes, a failing close. Each
// checks the report's bytes, the standard error's bytes, the exit status and
// both lists afterwards.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

#include "support/archives.h"
#include "support/fault_lists.h"
#include "support/temp_dir.h"
#include "support/tool_runner.h"

namespace quorvel {
namespace {

using test::banner;

using namespace test::fault_lists;

// Bytes up to the end of a list's n-th line.
std::size_t after_lines(const std::string& list, int lines)
{
    std::size_t end = 0;
    for (int i = 0; i < lines; ++i)
        end = list.find('\n', end) + 1;
    return end;
}

// A program linked fully static makes its system calls itself; no preloaded
// library can stand in front of them.
#define SKIP_WHERE_THE_TOOL_IS_STATIC()                                                      \
    if (QUORVEL_TOOL_STATIC)                                                                 \
    GTEST_SKIP() << "the program is linked fully static, so LD_PRELOAD cannot reach its "    \
                    "system calls; the same code is tested on the other targets"

// The stop on a fault of one file: the line naming it, then the message.
std::string failed(const std::string& file, const std::string& cause, int number)
{
    return "quorvel: " + file + ": " + cause + "\n" + io_error(number);
}

struct Case {
    const char* what;
    std::string fault;  // QUORVEL_FAULT
    int status;
    std::string standard_error;  // after the banner
    std::string report;          // the report left on disk
};

// Runs the tool on OLD and NEW with one fault injected and checks all it
// leaves behind.
void expect_outcome(const Case& c, const std::string& old_file, const std::string& new_file)
{
    SCOPED_TRACE(std::string(c.what) + " (" + c.fault + ")");
    const test::TempDir dir;
    test::write_file(dir / "OLD", old_file);
    test::write_file(dir / "NEW", new_file);
    test::ToolOptions options;
    options.environment = {"LD_PRELOAD=" QUORVEL_FAULT_LIBRARY, "QUORVEL_FAULT=" + c.fault,
                           "ASAN_OPTIONS=verify_asan_link_order=0"};
    const test::ToolRun run = test::run_tool(dir.path(), {"OLD", "NEW", "OUT"}, options);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.standard_error, banner + c.standard_error);
    if (c.report == "<none>") {
        EXPECT_FALSE(std::filesystem::exists(dir / "OUT"));
    } else if (c.report == "<new list>") {
        EXPECT_EQ(test::read_file(dir / "OUT"), new_file);
    } else {
        EXPECT_EQ(test::read_file(dir / "OUT"), c.report);
    }
    EXPECT_EQ(test::read_file(dir / "OLD"), old_file);
    EXPECT_EQ(test::read_file(dir / "NEW"), new_file);
}

TEST(SystemCallFaults, EachFaultEndsAsItMust)
{
    SKIP_WHERE_THE_TOOL_IS_STATIC();
    const std::string read_fails_in_old = "OLD:read-eio:" + std::to_string(after_lines(old_list, 2));
    const std::string read_fails_in_new = "NEW:read-eio:" + std::to_string(after_lines(new_list, 3));
    const std::vector<Case> cases = {
        {"a read of the old list fails part-way", read_fails_in_old, test::status_minus_one,
         failed("OLD", "a read fault", -1), "<none>"},
        // The pass ends at the failed read; the lines so far are kept, and
        // no lost line is written.
        {"a read of the new list fails part-way", read_fails_in_new, test::status_minus_one,
         failed("NEW", "a read fault", -1), header + changed},
        {"a read fails inside a line: the line has no newline", "NEW:read-eio:30", 1,
         "quorvel: NEW: line 2 has no line end\n"
         "Error: Line 2 (NEW) exceeds 255 characters!\nProgram terminates!\n", header},
        {"reads of the old list interrupted", "OLD:eintr", 0, summary, report},
        {"reads of the new list interrupted", "NEW:eintr", 0, summary, report},
        {"writes of the report interrupted", "OUT:eintr", 0, summary, report},
        {"writes of standard error interrupted", "stderr:eintr", 0, summary, report},
        {"short writes of the report", "OUT:short-write:7", 0, summary, report},
        {"short writes of standard error", "stderr:short-write:5", 0, summary, report},
        {"a write of the report that takes nothing", "OUT:write-zero", 12,
         failed("OUT", "the disk is full, or the report has reached the file-size limit", 12), ""},
        {"a failing close of the report", "OUT:close-eio", test::status_minus_one,
         failed("OUT", "cannot be closed (a system error)", -1), report},
        {"a failing close of the old list", "OLD:close-eio", test::status_minus_one,
         failed("OLD", "cannot be closed (a system error)", -1), "<none>"},
        // The report's name comes to lead to the new list after the tool has
        // looked at it: the open itself is checked again.
        {"the report becomes the new list just before its open", "OUT:become:NEW",
         test::status_minus_one, failed("OUT", "the report would be the new list", -1), "<new list>"},
    };
    for (const Case& c : cases)
        expect_outcome(c, old_list, new_list);
}

// The same faults reach a packed list and a nodediff, which are read whole
// before the report is created: a failed read then leaves no report.
TEST(SystemCallFaults, PackedListsAndNodediffsEndAsPlainOnesDo)
{
    SKIP_WHERE_THE_TOOL_IS_STATIC();
    const std::string header_old = ";A Old\r\n" + old_list;
    const std::string diff = ";A Old\r\nD1\r\nA1\r\n;A New\r\nC2\r\nD2\r\nA2\r\n"
                             ",1,N,L,Uno,P,B,F\r\n,3,N,L,Three,P,B,F\r\n";
    const std::string gzipped_old = test::gzip_member(old_list);
    const std::string zipped_new = test::zip_archive({{"NODELIST.003", new_list}});
    const struct {
        std::string old_file;
        std::string new_file;
        Case c;
    } cases[] = {
        {gzipped_old, zipped_new,
         {"a read of a gzipped old list fails", "OLD:read-eio:20", test::status_minus_one,
          failed("OLD", "a read fault", -1), "<none>"}},
        {gzipped_old, zipped_new,
         {"a read of a zipped new list fails", "NEW:read-eio:40", test::status_minus_one,
          failed("NEW", "a read fault", -1), "<none>"}},
        {gzipped_old, zipped_new, {"reads of packed lists interrupted", "OLD:eintr", 0, summary, report}},
        {gzipped_old, zipped_new,
         {"reads of a zipped new list interrupted", "NEW:eintr", 0, summary, report}},
        {header_old, diff,
         {"a read of a nodediff fails", "NEW:read-eio:30", test::status_minus_one,
          failed("NEW", "a read fault", -1), "<none>"}},
        {header_old, diff, {"reads of a nodediff interrupted", "NEW:eintr", 0, summary, report}},
        // Opened again for the nodediff, the old list is read once more, as
        // the edition is made and checked, before the report is created.
        {header_old, diff,
         {"a read of the old list fails while the nodediff is applied", "OLD:read-eio-again:10",
          test::status_minus_one, failed("OLD", "a read fault", -1), "<none>"}},
    };
    for (const auto& [old_file, new_file, c] : cases)
        expect_outcome(c, old_file, new_file);
}

// A file that cannot seek: a gzipped list, a nodediff and the old list under
// it are read once, and need none; a ZIP archive is read out of order, and
// must end the run with its error, never pass for an empty list.
TEST(SystemCallFaults, AFileThatCannotSeekIsReadOnceOrEndsTheRun)
{
    SKIP_WHERE_THE_TOOL_IS_STATIC();
    const std::string header_old = ";A Old\r\n" + old_list;
    const std::string diff = ";A Old\r\nD1\r\nA1\r\n;A New\r\nC2\r\nD2\r\nA2\r\n"
                             ",1,N,L,Uno,P,B,F\r\n,3,N,L,Three,P,B,F\r\n";
    const struct {
        std::string old_file;
        std::string new_file;
        Case c;
    } cases[] = {
        {old_list, new_list, {"a plain new list", "NEW:seek-espipe", 0, summary, report}},
        {old_list, test::gzip_member(new_list),
         {"a gzipped new list", "NEW:seek-espipe", 0, summary, report}},
        {test::gzip_member(old_list), new_list,
         {"a gzipped old list", "OLD:seek-espipe", 0, summary, report}},
        {old_list, test::zip_archive({{"NODELIST.003", new_list}}),
         {"a zipped new list", "NEW:seek-espipe", test::status_minus_one,
          failed("NEW", "a read fault", -1), "<none>"}},
        {header_old, diff, {"a nodediff", "NEW:seek-espipe", 0, summary, report}},
        {header_old, diff, {"the old list under a nodediff", "OLD:seek-espipe", 0, summary, report}},
    };
    for (const auto& [old_file, new_file, c] : cases)
        expect_outcome(c, old_file, new_file);
}

// A packed list or a nodediff through a pipe is read once, into memory: the
// report is that of the same list given as a file.
TEST(Pipes, APackedListOrANodediffThroughAPipeGivesTheReportOfTheFile)
{
    const std::string diff = ";A Old\r\nD1\r\nA1\r\n;A New\r\nC2\r\nD2\r\nA2\r\n"
                             ",1,N,L,Uno,P,B,F\r\n,3,N,L,Three,P,B,F\r\n";
    const std::string header_old = ";A Old\r\n" + old_list;
    const struct {
        const char* what;
        std::string old_file;
        std::string new_file;
    } cases[] = {
        {"a plain list", old_list, new_list},
        {"a zipped list", old_list, test::zip_archive({{"NODELIST.003", new_list}})},
        {"a gzipped list", old_list, test::gzip_member(new_list)},
        {"a nodediff", header_old, diff},
    };
    std::signal(SIGPIPE, SIG_IGN);  // a tool that stops early must not end the tests
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const test::TempDir dir;
        test::write_file(dir / "OLD", c.old_file);
        ASSERT_EQ(::mkfifo((dir / "PIPE").c_str(), 0600), 0);
        // The writer waits for the tool to open the pipe, but not forever, so
        // that a tool that never does fails the test rather than hangs it.
        std::thread writer([&] {
            int pipe = -1;
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (pipe < 0 && std::chrono::steady_clock::now() < deadline) {
                pipe = ::open((dir / "PIPE").c_str(), O_WRONLY | O_NONBLOCK);
                if (pipe < 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            if (pipe >= 0)
                ::fcntl(pipe, F_SETFL, ::fcntl(pipe, F_GETFL) & ~O_NONBLOCK);
            std::size_t written = 0;
            while (pipe >= 0 && written < c.new_file.size()) {
                const ssize_t count =
                    ::write(pipe, c.new_file.data() + written, c.new_file.size() - written);
                if (count <= 0)
                    break;
                written += static_cast<std::size_t>(count);
            }
            if (pipe >= 0)
                ::close(pipe);
        });
        const test::ToolRun run = test::run_tool(dir.path(), {"OLD", "PIPE", "OUT"});
        writer.join();
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.standard_error, banner + summary);
        const std::string expected_header = "\r\nComparing OLD and PIPE:\r\n\r\n";
        EXPECT_EQ(test::read_file(dir / "OUT"), expected_header + report.substr(header.size()));
    }
}

// Where the file system has no locks the run goes on without them, but the
// report must still never be one of the lists: the tool's own lock must not
// be what keeps it off them.
TEST(SystemCallFaults, WithoutLocksTheReportIsStillNeverAList)
{
    SKIP_WHERE_THE_TOOL_IS_STATIC();
    const std::string diff = ";A Old\r\nD1\r\nA1\r\n;A New\r\nC2\r\nD2\r\nA2\r\n"
                             ",1,N,L,Uno,P,B,F\r\n,3,N,L,Three,P,B,F\r\n";
    const std::string header_old = ";A Old\r\n" + old_list;
    struct Row {
        const char* what;
        std::string new_file;
        std::string report_name;
        std::string fault;  // QUORVEL_FAULT besides the missing locks
        std::string cause;
    };
    const Row rows[] = {
        {"the new list by name", new_list, "NEW", "", "the report would be the new list"},
        {"the new list by a hard link", new_list, "HARDLINK", "", "the report would be the new list"},
        {"the new list by a symbolic link", new_list, "SYMLINK", "", "the report would be the new list"},
        {"a name that becomes the new list", new_list, "OUT", "OUT:become:NEW",
         "the report would be the new list"},
        {"the old list", new_list, "OLD", "", "the report would be the old list"},
        {"the nodediff", diff, "NEW", "", "the report would be the nodediff"},
        {"the old list under a nodediff, by a link", diff, "OLDLINK", "",
         "the report would be the old list"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const test::TempDir dir;
        const std::string old_file = row.new_file == diff ? header_old : old_list;
        test::write_file(dir / "OLD", old_file);
        test::write_file(dir / "NEW", row.new_file);
        std::filesystem::create_hard_link(dir / "NEW", dir / "HARDLINK");
        std::filesystem::create_symlink("NEW", dir / "SYMLINK");
        std::filesystem::create_symlink("OLD", dir / "OLDLINK");
        test::ToolOptions options;
        options.environment = {"LD_PRELOAD=" QUORVEL_FAULT_LIBRARY, "QUORVEL_NO_LOCKS=1",
                               "QUORVEL_FAULT=" + row.fault,
                               "ASAN_OPTIONS=verify_asan_link_order=0"};
        const test::ToolRun run = test::run_tool(dir.path(), {"OLD", "NEW", row.report_name}, options);
        EXPECT_EQ(run.status, test::status_minus_one);
        EXPECT_EQ(run.standard_error, banner + failed(row.report_name, row.cause, -1));
        EXPECT_EQ(test::read_file(dir / "OLD"), old_file);
        EXPECT_EQ(test::read_file(dir / "NEW"), row.new_file);
    }
}

}  // namespace
}  // namespace quorvel
