// End-to-end runs on packed lists and nodediffs: the report of the pair of
// editions, whatever form they come in, and error 3 before any report for
// one that is not sound.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/archives.h"
#include "support/fault_lists.h"
#include "support/temp_dir.h"
#include "support/tool_runner.h"

namespace quorvel {
namespace {

namespace fs = std::filesystem;
using test::banner;
namespace lists = test::fault_lists;

// Both editions are framed as they are published, with a header line first and a Ctrl-Z at the
// end.
const std::string old_list = ";A Old edition\r\n" + lists::old_list + "\x1a";
const std::string new_list = ";A New edition\r\n" + lists::new_list + "\x1a";
// Makes new_list of old_list, line for line.
const std::string diff = ";A Old edition\r\nD1\r\nA1\r\n;A New edition\r\nC2\r\nD2\r\nA2\r\n"
                         ",1,N,L,Uno,P,B,F\r\n,3,N,L,Three,P,B,F\r\n";
const std::string earlier_report = "last week's report\r\n";

// Puts a FILE_ID.DIZ first, so the list has to be picked out from among several members.
std::string zip_of(const std::string& name, const std::string& text)
{
    return test::zip_archive({{"FILE_ID.DIZ", "a list\r\n"}, {name, text}});
}

TEST(PackedAndDiffedLists, GiveTheReportOfThePlainPair)
{
    const struct {
        const char* what;
        std::string old_file;
        std::string new_file;
    } cases[] = {
        {"plain lists", old_list, new_list},
        {"both zipped", zip_of("NODELIST.362", old_list), zip_of("NODELIST.003", new_list)},
        {"both gzipped", test::gzip_member(old_list), test::gzip_member(new_list)},
        {"a nodediff", old_list, diff},
        {"a zipped nodediff to a zipped list", zip_of("NODELIST.362", old_list),
         test::zip_archive({{"NODEDIFF.003", diff}})},
        {"a gzipped nodediff to a gzipped list", test::gzip_member(old_list), test::gzip_member(diff)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const test::TempDir dir;
        test::write_file(dir / "OLD", c.old_file);
        test::write_file(dir / "NEW", c.new_file);
        const test::ToolRun run = test::run_tool(dir.path(), {"OLD", "NEW", "OUT"});
        // Every form must give the same status, summary and report as the plain pair.
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.standard_error, banner + lists::summary);
        EXPECT_EQ(test::read_file(dir / "OUT"), lists::report);
        // The run only reads its inputs; a packed or diffed one is never rewritten in place.
        EXPECT_EQ(test::read_file(dir / "OLD"), c.old_file);
        EXPECT_EQ(test::read_file(dir / "NEW"), c.new_file);
    }
}

// ARC archives, FidoNet's packer before ZIP: NODELIST.A03, alone or in an
// info pack; each method arc writes is in tests/data/arc.
TEST(PackedAndDiffedLists, ArcArchivesGiveTheReportOfThePlainPair)
{
    // ARC cases expect lists::header with this body in place of lists::report.
    const std::string plain_report_body =
        lists::changed + lists::added + lists::lost + lists::footer;
    const struct {
        const char* what;
        std::string old_file;
        std::string new_file;
    } cases[] = {
        {"an ARC new list", old_list, test::arc_archive({{"NODELIST.003", new_list}})},
        {"an ARC old list among texts", test::arc_archive({{"README.TXT", "a list"}, {"NODELIST.362", old_list}}),
         new_list},
        {"an info pack holding NODELIST.A03",
         old_list, test::zip_archive({{"FILE_ID.DIZ", "a list"},
                                      {"NODELIST.A03", test::arc_archive({{"NODELIST.003", new_list}}), 0}})},
        {"a nodediff in an ARC archive", old_list, test::arc_archive({{"NODEDIFF.003", diff}})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const test::TempDir dir;
        test::write_file(dir / "OLD", c.old_file);
        test::write_file(dir / "NEW", c.new_file);
        const test::ToolRun run = test::run_tool(dir.path(), {"OLD", "NEW", "OUT"});
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.standard_error, banner + lists::summary);
        EXPECT_EQ(test::read_file(dir / "OUT"), lists::header + plain_report_body);
    }
    // A list arc made with each of its methods.
    const test::TempDir dir;
    // Each sample holds the same list in a different ARC method and is compared against list.txt,
    // so a match of all 120 entries shows the archive was unpacked exactly.
    const fs::path arc = fs::path(QUORVEL_TESTDATA) / "arc";
    for (const char* archive : {"stored.arc", "crunched.arc", "squashed.arc"}) {
        SCOPED_TRACE(archive);
        const test::ToolRun run =
            test::run_tool(dir.path(), {(arc / archive).string(), (arc / "list.txt").string(), "OUT"});
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.standard_error, banner + "120 old entries with 120 entries compared\n");
    }
}

// An archive of a week's list and the nodediff that made it gives the list,
// as the old list and as the new one.
TEST(PackedAndDiffedLists, AnArchiveOfAListAndItsNodediffGivesTheList)
{
    // The nodediff in the old archive only has to be told apart from the list; its content is
    // never applied.
    const std::string week_diff = ";A Older edition\r\nC9\r\n";
    const test::TempDir dir;
    test::write_file(dir / "OLD",
                     test::zip_archive({{"NODEDIFF.362", week_diff}, {"NODELIST.362", old_list}}));
    test::write_file(dir / "NEW",
                     test::zip_archive({{"NODELIST.003", new_list}, {"NODEDIFF.003", diff}}));
    const test::ToolRun run = test::run_tool(dir.path(), {"OLD", "NEW", "OUT"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.standard_error, banner + lists::summary);
    EXPECT_EQ(test::read_file(dir / "OUT"), lists::report);
}

// zip -fz writes ZIP64 fields whatever the size (tests/data holds one).
TEST(PackedAndDiffedLists, AZip64ArchiveGivesItsList)
{
    const test::TempDir dir;
    const fs::path archive = fs::path(QUORVEL_TESTDATA) / "zip64-deflated.zip";
    // The same archive on both sides; 40 entries are the Zone line plus the 39 nodes of
    // zip64_list.
    const test::ToolRun run = test::run_tool(dir.path(), {archive.string(), archive.string(), "OUT"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.standard_error, banner + "40 old entries with 40 entries compared\n");
}

TEST(PackedAndDiffedLists, UnsoundOnesEndWithThreeAndLeaveAnEarlierReport)
{
    // The new list below is zipped while the old one is gzipped, so both forms are refused at
    // their own faults.
    const std::string packed_old = test::gzip_member(old_list);
    const std::string packed_new = test::zip_archive({{"NODELIST.003", new_list}});
    // Cut inside a line: read as it comes, the cut-off line would be "too long".
    const std::string cut_old = packed_old.substr(0, packed_old.size() - 12);
    const struct {
        const char* what;
        std::map<std::string, std::string> files;
        std::vector<std::string> arguments;
        std::string cause;  // the line naming the file and why
    } cases[] = {
        {"a damaged old archive, found before the new list is opened",
         {{"OLD", packed_new.substr(0, packed_new.size() - 30)}}, {"OLD", "MISSING", "OUT"},
         "OLD: a damaged archive: its central directory's end is missing (cut off?)"},
        {"an old gzip stream cut inside a line", {{"OLD", cut_old}, {"NEW", new_list}},
         {"OLD", "NEW", "OUT"}, "OLD: a damaged gzip stream: cut off"},
        {"a new gzip stream cut short",
         {{"OLD", old_list}, {"NEW", test::gzip_member(new_list).substr(0, 40)}},
         {"OLD", "NEW", "OUT"}, "NEW: a damaged gzip stream: cut off"},
        {"a new archive with two lists",
         {{"OLD", old_list},
          {"NEW", test::zip_archive({{"NODELIST.003", new_list}, {"NODELIST.010", new_list}})}},
         {"OLD", "NEW", "OUT"}, "NEW: more than one list in it: NODELIST.003 and NODELIST.010"},
        {"a new archive whose member has another CRC-32",
         {{"OLD", old_list}, {"NEW", test::zip_archive({{"NODELIST.003", new_list, 8, 0, 7}})}},
         {"OLD", "NEW", "OUT"},
         "NEW: a damaged archive: the CRC-32 of NODELIST.003 is 2f2e9c03, the archive says 2f2e9c0a"},
        {"an old list that is a nodediff", {{"OLD", diff}, {"NEW", new_list}}, {"OLD", "NEW", "OUT"},
         "OLD: a nodediff, not a list: it can only be the new list"},
        {"a nodediff to another list",
         {{"OLD", old_list}, {"NEW", ";A Other edition\r\nC5\r\n"}}, {"OLD", "NEW", "OUT"},
         "NEW: a nodediff for another list: its first line is not the old list's"},
        {"a nodediff leaving old lines over", {{"OLD", old_list}, {"NEW", ";A Old edition\r\nC4\r\n"}},
         {"OLD", "NEW", "OUT"}, "NEW: the commands do not account for the old list: 1 of its lines left over"},
        {"a nodediff running past the old list's end",
         {{"OLD", old_list}, {"NEW", ";A Old edition\r\nC2\r\nD9\r\n"}}, {"OLD", "NEW", "OUT"},
         "NEW: the command on line 3 runs past the old list's end"},
        {"a nodediff whose edition misses its CRC",
         {{"OLD", old_list}, {"NEW", ";A Old edition\r\nD1\r\nA1\r\n;A New : 1\r\nC4\r\n"}},
         {"OLD", "NEW", "OUT"}, "NEW: the edition's CRC is 07661, its header says 1"},
        {"an unsound nodediff also named as the report",
         {{"OLD", old_list}, {"NEW", ";A Old edition\r\nC4\r\n"}}, {"OLD", "NEW", "NEW"},
         "NEW: the commands do not account for the old list: 1 of its lines left over"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const test::TempDir dir;
        for (const auto& [name, bytes] : c.files)
            test::write_file(dir / name, bytes);
        // The earlier report is written only when OUT is the report's name; the last case names
        // NEW as the report instead.
        if (c.arguments[2] == "OUT")
            test::write_file(dir / "OUT", earlier_report);
        const test::ToolRun run = test::run_tool(dir.path(), c.arguments);
        EXPECT_EQ(run.status, 3);
        EXPECT_EQ(run.standard_error, banner + "quorvel: " + c.cause + "\n" + lists::io_error(3));
        // No input file is changed, not even NEW when it is also named as the report.
        for (const auto& [name, bytes] : c.files)
            EXPECT_EQ(test::read_file(dir / name), bytes) << name << " was changed";
        if (c.arguments[2] == "OUT") {
            EXPECT_EQ(test::read_file(dir / "OUT"), earlier_report);
        }
    }
}

// The old list is never the report, by any name, whatever the new list is:
// here, while a nodediff is applied to it.
TEST(PackedAndDiffedLists, NeverWritesTheReportOntoTheOldListWhileADiffIsApplied)
{
    const test::TempDir dir;
    test::write_file(dir / "OLD", old_list);
    test::write_file(dir / "NEW", diff);
    std::vector<std::string> names = {"OLD"};
    std::error_code no_link;
    // Hard links may be refused by the file system; the error code keeps that from throwing, and
    // the test then checks only OLD.
    fs::create_hard_link(dir / "OLD", dir / "LINK", no_link);
    if (!no_link)
        names.push_back("LINK");
    for (const std::string& name : names) {
        const test::ToolRun run = test::run_tool(dir.path(), {"OLD", "NEW", name});
        // Naming the old list as the report, directly or through a hard link to the same file,
        // ends with status -1 before anything is written.
        EXPECT_EQ(run.status, test::status_minus_one) << name;
        EXPECT_EQ(run.standard_error, banner + "quorvel: " + name +
                                          ": the report would be the old list\n" +
                                          lists::io_error(-1))
            << name;
        EXPECT_EQ(test::read_file(dir / "OLD"), old_list) << name;
    }
}

// A packed new list and a nodediff's edition are read whole by the line
// rules before the report is created: a faulty line stops the run as in a
// plain list, named in the nodediff by its line there, and an earlier report
// is left as it was. A fault of the form wins over a faulty line.
TEST(PackedAndDiffedLists, StopAtAFaultyLineBeforeTheReportIsCreated)
{
    // 7 + 300 + 2 = 309 characters, above both limits named in the messages.
    const std::string long_line = ",3,N,L," + std::string(300, 'x') + "\r\n";
    // Ends without a Ctrl-Z, so bytes appended to it are still read as list lines.
    const std::string text = ";A New edition\r\n" + lists::new_list;  // no Ctrl-Z to end it
    // Counts the lines of the text, so any line appended to it is line new_lines + 1.
    const auto new_lines = static_cast<int>(std::count(text.begin(), text.end(), '\n'));
    // Line 9 of the nodediff is the second added node, 300 characters long.
    const std::string faulty_diff =
        ";A Old edition\r\nD1\r\nA1\r\n;A New edition\r\nC2\r\nD2\r\nA2\r\n,1,N,L,Uno,P,B,F\r\n" +
        long_line;
    // The run gives two messages for a line fault, its own cause and a second that puts the limit
    // at 255 characters.
    const auto line_fault = [](int line, const std::string& why) {
        return "quorvel: NEW: line " + std::to_string(line) + " " + why + "\nError: Line " +
               std::to_string(line) + " (NEW) exceeds 255 characters!\nProgram terminates!\n";
    };
    const struct {
        const char* what;
        std::string new_file;
        int status;
        std::string standard_error;
    } cases[] = {
        {"an added line too long", faulty_diff, 1, line_fault(9, "is longer than 253 characters")},
        {"a zipped list's line too long", test::zip_archive({{"NODELIST.003", text + long_line}}), 1,
         line_fault(new_lines + 1, "is longer than 253 characters")},
        {"a gzipped list's last line without its end", test::gzip_member(text + ",9,N,L,S"), 1,
         line_fault(new_lines + 1, "has no line end")},
        {"a zipped list's line holding a NUL",
         test::zip_archive({{"NODELIST.003", text + std::string(",9\0,N\r\n", 7)}}), 1,
         line_fault(new_lines + 1, "holds a NUL byte")},
        {"a gzipped list's line cut by a Ctrl-Z, the stream cut off after it",
         test::gzip_member(text + ",9,N\x1a,L\r\n").substr(0, 60), 3,
         "quorvel: NEW: a damaged gzip stream: cut off\n" + lists::io_error(3)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const test::TempDir dir;
        test::write_file(dir / "OLD", old_list);
        test::write_file(dir / "NEW", c.new_file);
        test::write_file(dir / "OUT", earlier_report);
        const test::ToolRun run = test::run_tool(dir.path(), {"OLD", "NEW", "OUT"});
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.standard_error, banner + c.standard_error);
        // Every case, status 1 or 3, leaves the earlier report unchanged.
        EXPECT_EQ(test::read_file(dir / "OUT"), earlier_report);
    }
}

}  // namespace
}  // namespace quorvel
