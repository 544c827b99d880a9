// End-to-end runs of the built program: exact standard error bytes, exit
// status, and what is on disk afterwards.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "support/tool_runner.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace quorvel {
namespace {

namespace fs = std::filesystem;
using test::banner;

// small_old and small_new hold the same three entries, so comparing them gives an empty report;
// tests append node lines to small_new to make a change.
const std::string small_old = "Zone,2,Z,L,S,P,B,F\r\nHost,2433,N,L,S,P,B,F\r\n,1,N,L,Sysop_One,P,B,F\r\n";
const std::string small_new = "Zone,2,Z,L,S,P,B,F\r\nHost,2433,N,L,S,P,B,F\r\n,1,N,L,Sysop_One,P,B,F\r\n";

// A table row: each file is written before the run and must still have the same bytes afterwards,
// and each name in absent must not exist once the run ends.
struct Case {
    const char* what;
    std::map<std::string, std::string> files;  // created before the run
    std::vector<std::string> arguments;
    int status;
    std::string standard_error;          // after the banner
    std::vector<std::string> absent;     // must not exist afterwards
};

// File-system faults have their own table, in fault_matrix_test.cpp.
TEST(EndToEnd, ArgumentsAndBrokenLinesEndWithTheirMessageAndStatus)
{
    const std::string usage =
        "Aufruf:   QUORVEL NetWork-File(old) NetWork-File(new) Output\n"
        "Beispiel: QUORVEL NET2433.159       NET2433.166       NET2433.DIF\n";
    // With four arguments neither OUT nor X may be created; the usage check comes before any file
    // is opened.
    const std::vector<Case> cases = {
        {"no arguments", {}, {}, 1, usage, {}},
        {"four arguments", {{"OLD", small_old}, {"NEW", small_new}}, {"OLD", "NEW", "OUT", "X"}, 1,
         usage, {"OUT", "X"}},
        {"a complete run", {{"OLD", small_old}, {"NEW", small_new}}, {"OLD", "NEW", "OUT"}, 0,
         "3 old entries with 3 entries compared\n", {}},
        {"an over-long comment line in the old list",
         {{"OLD", ";A\r\n;S " + std::string(300, 's') + "\r\n"}, {"NEW", small_new}},
         {"OLD", "NEW", "OUT"}, 1,
         "quorvel: OLD: line 2 is longer than 253 characters\n"
         "Error: Line 2 (OLD) exceeds 255 characters!\nProgram terminates!\n", {"OUT"}},
        {"new list without a final newline", {{"OLD", small_old}, {"NEW", small_new + ",2"}},
         {"OLD", "NEW", "OUT"}, 1,
         "quorvel: NEW: line 4 has no line end\n"
         "Error: Line 4 (NEW) exceeds 255 characters!\nProgram terminates!\n", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const test::TempDir dir;
        for (const auto& [name, bytes] : c.files)
            test::write_file(dir / name, bytes);
        const test::ToolRun run = test::run_tool(dir.path(), c.arguments);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.standard_error, banner + c.standard_error);
        // Error text, usage included, goes to standard error only.
        EXPECT_EQ(run.standard_output, "");
        for (const auto& [name, bytes] : c.files)
            EXPECT_EQ(test::read_file(dir / name), bytes) << name << " was changed";
        for (const std::string& name : c.absent)
            EXPECT_FALSE(fs::exists(dir / name)) << name;
    }
}

// The whole report when nothing changed: the header naming the files as given, blank lines, then
// the footer.
std::string header_and_footer(const std::string& old_name, const std::string& new_name)
{
    return "\r\nComparing " + old_name + " and " + new_name +
           ":\r\n\r\n\r\n...produced by Quorvel v1.11 [Windows 95/NT]\r\n";
}

TEST(EndToEnd, WritesTheExampleReport)
{
    const test::TempDir dir;
    // Runs in the examples folder with bare names, which the header repeats as given, and writes
    // the report to an absolute path in the temporary folder, so the examples folder is not
    // written to.
    const test::ToolRun run =
        test::run_tool(QUORVEL_EXAMPLES, {"NET2433.159", "NET2433.166", (dir / "OUT").string()});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.standard_error, banner + "5 old entries with 5 entries compared\n");
    EXPECT_EQ(run.standard_output, "");
    EXPECT_EQ(test::read_file(dir / "OUT"), test::read_file(fs::path(QUORVEL_TESTDATA) / "NET2433.DIF"));
}

TEST(EndToEnd, ReportsNothingForTheSameListTwice)
{
    const test::TempDir dir;
    test::write_file(dir / "LIST", small_old);
    const test::ToolRun run = test::run_tool(dir.path(), {"LIST", "LIST", "OUT"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.standard_error, banner + "3 old entries with 3 entries compared\n");
    EXPECT_EQ(test::read_file(dir / "OUT"), header_and_footer("LIST", "LIST"));
}

// The ten comment lines are not counted, so the old list still has 3 entries; the new list's added
// node gives 4 and one New line.
TEST(EndToEnd, CountsEntriesNotComments)
{
    const test::TempDir dir;
    std::string old_list = small_old;
    for (int i = 0; i < 10; ++i)
        old_list += ";S comment\r\n";
    test::write_file(dir / "OLD", old_list);
    test::write_file(dir / "NEW", small_new + ",2,N,L,Sysop_Two,P,B,F\r\n");
    const test::ToolRun run = test::run_tool(dir.path(), {"OLD", "NEW", "OUT"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.standard_error, banner + "3 old entries with 4 entries compared\n");
    EXPECT_EQ(test::read_file(dir / "OUT"),
              "\r\nComparing OLD and NEW:\r\n\r\n"
              "2:2433/2      (under 2:2433/0): New node (Sysop Two)\r\n"
              "\r\n...produced by Quorvel v1.11 [Windows 95/NT]\r\n");
}

// Old list: 1 Zone line, 70 Host lines and 7000 nodes make 7071 entries; the new one drops one
// node and adds one, so it also has 7071.
TEST(EndToEnd, HoldsOldListsOfMoreThan5500Entries)
{
    // 7000 nodes in 70 nets; the new list drops node 6900, gives node 6950 a
    // new sysop and adds one node at the end.
    std::string old_list = "Zone,1,Z,L,Zone_Sysop,P,B,F\r\n";
    std::string new_list = old_list;
    for (int net = 100; net < 170; ++net) {
        const std::string host = "Host," + std::to_string(net) + ",N,L,Host_Sysop,P,B,F\r\n";
        old_list += host;
        new_list += host;
        for (int node = 1; node <= 100; ++node) {
            // Counts nodes from 0 across all nets: 6900 is net 169 node 1, and 6950 is net 169
            // node 51.
            const int number = (net - 100) * 100 + node - 1;
            const std::string line = "," + std::to_string(node) + ",N,L,Sysop_" +
                                     std::to_string(number) + ",P,B,F\r\n";
            old_list += line;
            if (number == 6950)
                new_list += "," + std::to_string(node) + ",N,L,Someone_Else,P,B,F\r\n";
            else if (number != 6900)
                new_list += line;
        }
    }
    // Appended after the last net's nodes, so it belongs to net 169 as node 101.
    new_list += ",101,N,L,Newcomer,P,B,F\r\n";
    const test::TempDir dir;
    test::write_file(dir / "OLD", old_list);
    test::write_file(dir / "NEW", new_list);
    const test::ToolRun run = test::run_tool(dir.path(), {"OLD", "NEW", "OUT"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.standard_error, banner + "7071 old entries with 7071 entries compared\n");
    // Changed and new entries come in the new list's order, and lost entries come after them.
    EXPECT_EQ(test::read_file(dir / "OUT"),
              "\r\nComparing OLD and NEW:\r\n\r\n"
              "1:169/51      (under 1:169/0): New sysop Someone Else (was: Sysop 6950)\r\n"
              "1:169/101     (under 1:169/0): New node (Newcomer)\r\n"
              "1:169/1       (under 1:169/0): Lost node (was: Sysop 6900)\r\n"
              "\r\n...produced by Quorvel v1.11 [Windows 95/NT]\r\n");
}

TEST(EndToEnd, WritesReportsLargerThanItsBuffer)
{
    // 3,000 lost nodes make a report of about 180 KB, written in pieces.
    std::string old_list = "Zone,1,Z,L,Zone_Sysop\r\nHost,100,N,L,Host_Sysop\r\n";
    std::string lines;
    for (int node = 1; node <= 3000; ++node) {
        old_list += "," + std::to_string(node) + ",N,L,Sysop_" + std::to_string(node) + "\r\n";
        const std::string address = "1:100/" + std::to_string(node);
        // The same 13-character padding: "1:100/7" has 7 characters and gets 6 spaces,
        // "1:100/3000" has 10 and gets 3.
        lines += address + std::string(13 - address.size(), ' ') +
                 " (under 1:100/0): Lost node (was: Sysop " + std::to_string(node) + ")\r\n";
    }
    const test::TempDir dir;
    test::write_file(dir / "OLD", old_list);
    test::write_file(dir / "NEW", "Zone,1,Z,L,Zone_Sysop\r\nHost,100,N,L,Host_Sysop\r\n");
    const test::ToolRun run = test::run_tool(dir.path(), {"OLD", "NEW", "OUT"});
    EXPECT_EQ(run.status, 0);
    // 2 + 3000 old entries against the 2 lines left in the new list.
    EXPECT_EQ(run.standard_error, banner + "3002 old entries with 2 entries compared\n");
    const std::string report = test::read_file(dir / "OUT");
    // Over 2 × 65536 bytes, so the whole report cannot have gone out in one 64 KiB piece.
    EXPECT_GT(report.size(), 2u * 65536);
    EXPECT_EQ(report, "\r\nComparing OLD and NEW:\r\n\r\n" + lines +
                          "\r\n...produced by Quorvel v1.11 [Windows 95/NT]\r\n");
}

#ifdef _WIN32
TEST(EndToEnd, OpensNamesOutsideTheAnsiCodePage)
{
    // "altä.nl" fits the ANSI code page, "新.nl" does not; the report shows
    // both in the ANSI code page, as it always has.
    const std::string ansi_name = "alt\xc3\xa4.nl";
    const std::string other_name = "\xe6\x96\xb0.nl";
    const auto path_of = [](const std::string& utf8) {
        // Built from UTF-8 as a u8string, so the file is created under its Unicode name whatever
        // the ANSI code page is.
        return fs::path(std::u8string(utf8.begin(), utf8.end()));
    };
    const test::TempDir dir;
    test::write_file(dir.path() / path_of(ansi_name), small_old);
    test::write_file(dir.path() / path_of(other_name), small_new + ",2,N,L,Sysop_Two,P,B,F\r\n");
    const test::ToolRun run = test::run_tool(dir.path(), {ansi_name, other_name, "OUT"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.standard_error, banner + "3 old entries with 4 entries compared\n");
    const std::string report = test::read_file(dir / "OUT");
    EXPECT_TRUE(report.ends_with("2:2433/2      (under 2:2433/0): New node (Sysop Two)\r\n"
                                 "\r\n...produced by Quorvel v1.11 [Windows 95/NT]\r\n"));
    // Only under code page 1252 does "ä" have a known single byte, 0xE4; the name that does not
    // fit is expected as "?".
    if (GetACP() == 1252) {
        EXPECT_TRUE(report.starts_with("\r\nComparing alt\xe4.nl and ?.nl:\r\n\r\n")) << report;
    }
}
#else
TEST(EndToEnd, WritesTheReportToADevice)
{
    const test::TempDir dir;
    test::write_file(dir / "OLD", small_old);
    test::write_file(dir / "NEW", small_new);
    // /dev/null is a character device and not a regular file; writing the report there must still
    // end with status 0.
    const test::ToolRun run = test::run_tool(dir.path(), {"OLD", "NEW", "/dev/null"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.standard_error, banner + "3 old entries with 3 entries compared\n");
}
#endif

}  // namespace
}  // namespace quorvel
