// End-to-end runs on packed lists and nodediffs: the report of the pair of
// editions, whatever form they come in, and error 3 before any report for
// one that is not sound.

#include <gtest/gtest.h>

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

const std::string old_list = ";A Old edition\r\n" + lists::old_list + "\x1a";
const std::string new_list = ";A New edition\r\n" + lists::new_list + "\x1a";
// Makes new_list of old_list, line for line.
const std::string diff = ";A Old edition\r\nD1\r\nA1\r\n;A New edition\r\nC2\r\nD2\r\nA2\r\n"
                         ",1,N,L,Uno,P,B,F\r\n,3,N,L,Three,P,B,F\r\n";
const std::string earlier_report = "last week's report\r\n";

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
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.standard_error, banner + lists::summary);
        EXPECT_EQ(test::read_file(dir / "OUT"), lists::report);
        EXPECT_EQ(test::read_file(dir / "OLD"), c.old_file);
        EXPECT_EQ(test::read_file(dir / "NEW"), c.new_file);
    }
}

TEST(PackedAndDiffedLists, UnsoundOnesEndWithThreeAndLeaveAnEarlierReport)
{
    const std::string packed_old = test::gzip_member(old_list);
    const std::string packed_new = test::zip_archive({{"NODELIST.003", new_list}});
    // Cut inside a line: read as it comes, the cut-off line would be "too long".
    const std::string cut_old = packed_old.substr(0, packed_old.size() - 12);
    const struct {
        const char* what;
        std::map<std::string, std::string> files;
        std::vector<std::string> arguments;
    } cases[] = {
        {"a damaged old archive, found before the new list is opened",
         {{"OLD", packed_new.substr(0, packed_new.size() - 30)}}, {"OLD", "MISSING", "OUT"}},
        {"an old gzip stream cut inside a line", {{"OLD", cut_old}, {"NEW", new_list}},
         {"OLD", "NEW", "OUT"}},
        {"a new gzip stream cut short",
         {{"OLD", old_list}, {"NEW", test::gzip_member(new_list).substr(0, 40)}},
         {"OLD", "NEW", "OUT"}},
        {"a new archive with two lists",
         {{"OLD", old_list},
          {"NEW", test::zip_archive({{"NODELIST.003", new_list}, {"NODELIST.010", new_list}})}},
         {"OLD", "NEW", "OUT"}},
        {"a new archive whose member has another CRC-32",
         {{"OLD", old_list}, {"NEW", test::zip_archive({{"NODELIST.003", new_list, 8, 0, 7}})}},
         {"OLD", "NEW", "OUT"}},
        {"an old list that is a nodediff", {{"OLD", diff}, {"NEW", new_list}}, {"OLD", "NEW", "OUT"}},
        {"a nodediff to another list",
         {{"OLD", old_list}, {"NEW", ";A Other edition\r\nC5\r\n"}}, {"OLD", "NEW", "OUT"}},
        {"a nodediff leaving old lines over", {{"OLD", old_list}, {"NEW", ";A Old edition\r\nC4\r\n"}},
         {"OLD", "NEW", "OUT"}},
        {"a nodediff whose edition misses its CRC",
         {{"OLD", old_list}, {"NEW", ";A Old edition\r\nD1\r\nA1\r\n;A New : 1\r\nC4\r\n"}},
         {"OLD", "NEW", "OUT"}},
        {"an unsound nodediff also named as the report",
         {{"OLD", old_list}, {"NEW", ";A Old edition\r\nC4\r\n"}}, {"OLD", "NEW", "NEW"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const test::TempDir dir;
        for (const auto& [name, bytes] : c.files)
            test::write_file(dir / name, bytes);
        if (c.arguments[2] == "OUT")
            test::write_file(dir / "OUT", earlier_report);
        const test::ToolRun run = test::run_tool(dir.path(), c.arguments);
        EXPECT_EQ(run.status, 3);
        EXPECT_EQ(run.standard_error, banner + lists::io_error(3));
        for (const auto& [name, bytes] : c.files)
            EXPECT_EQ(test::read_file(dir / name), bytes) << name << " was changed";
        if (c.arguments[2] == "OUT") {
            EXPECT_EQ(test::read_file(dir / "OUT"), earlier_report);
        }
    }
}

// While a nodediff is applied the old list is open for reading again, so the
// report may no more be the old list than the new one, by any name.
TEST(PackedAndDiffedLists, NeverWritesTheReportOntoTheOldListWhileADiffIsApplied)
{
    const test::TempDir dir;
    test::write_file(dir / "OLD", old_list);
    test::write_file(dir / "NEW", diff);
    std::vector<std::string> names = {"OLD"};
    std::error_code no_link;
    fs::create_hard_link(dir / "OLD", dir / "LINK", no_link);
    if (!no_link)
        names.push_back("LINK");
    for (const std::string& name : names) {
        const test::ToolRun run = test::run_tool(dir.path(), {"OLD", "NEW", name});
        EXPECT_EQ(run.status, test::status_minus_one) << name;
        EXPECT_EQ(run.standard_error, banner + lists::io_error(-1)) << name;
        EXPECT_EQ(test::read_file(dir / "OLD"), old_list) << name;
    }
}

TEST(PackedAndDiffedLists, NamesABrokenAddedLineByItsLineInTheNodediff)
{
    const test::TempDir dir;
    test::write_file(dir / "OLD", old_list);
    // Line 9 of the nodediff is the second added node, 300 characters long.
    test::write_file(dir / "NEW", ";A Old edition\r\nD1\r\nA1\r\n;A New edition\r\nC2\r\nD2\r\nA2\r\n"
                                  ",1,N,L,Uno,P,B,F\r\n,3,N,L," + std::string(300, 'x') + "\r\n");
    const test::ToolRun run = test::run_tool(dir.path(), {"OLD", "NEW", "OUT"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.standard_error,
              banner + "Error: Line 9 (NEW) exceeds 255 characters!\nProgram terminates!\n");
}

}  // namespace
}  // namespace quorvel
