// Runs on real published nodelists, read from the shared test data beside the
// clone; skipped where that is absent.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/archives.h"
#include "support/crc16_reference.h"
#include "support/temp_dir.h"
#include "support/tool_runner.h"

namespace quorvel {
namespace {

namespace fs = std::filesystem;

const fs::path real_lists = QUORVEL_REAL_LISTS;

#define SKIP_WITHOUT_REAL_LISTS()                                                   \
    if (!fs::is_directory(real_lists))                                              \
    GTEST_SKIP() << "real nodelists not found at " << real_lists.string()           \
                 << " (they sit in ../shared/testdata/real beside the clone)"

// The editions of one network, oldest first: their names carry year and day.
std::vector<fs::path> editions(const std::string& folder)
{
    std::vector<fs::path> lists;
    for (const auto& file : fs::directory_iterator(real_lists / folder))
        if (file.path().extension() != ".nodediff")
            lists.push_back(file.path());
    std::sort(lists.begin(), lists.end());
    return lists;
}

// A deliberately plain reading of a list, written apart from the tool's own
// reader and parser, for checking its reports: lines split at LF with CRs
// dropped, up to a Ctrl-Z; comments and blank lines passed over; each entry
// cut at its commas into keyword, number and sysop, with the address from the
// Zone, Region and Host lines above it, starting from zone 0.
struct Entry {
    std::string address;
    std::string keyword;  // lower case
    std::string sysop;    // underscores as spaces, lower case
};

std::string lower(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

struct Reading {
    std::vector<Entry> entries;
    std::size_t entry_lines = 0;  // non-comment lines, blank ones included
    // What the first line claims after its last colon, and the CRC-16 of
    // the lines after it, each ended by CR LF; empty when it claims none.
    std::string claimed_crc;
    std::string computed_crc;
};

// The CRC check a list must pass, read apart from the tool: the lines after
// the first, CRs dropped and each ended by CR LF again, up to a Ctrl-Z.
void check_crc_independently(const std::string& text, Reading& reading)
{
    const std::size_t first_end = text.find('\n');
    const std::string first = text.substr(0, first_end);
    const std::size_t colon = first.rfind(':');
    if (!first.starts_with(';') || colon == std::string::npos)
        return;
    std::string number = first.substr(colon + 1);
    number.erase(0, number.find_first_not_of(' '));
    number.erase(number.find_last_not_of(' ') + 1);
    if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos)
        return;
    std::string rest;
    for (std::size_t start = first_end + 1; start < text.size();) {
        const std::size_t end = text.find('\n', start);
        rest += text.substr(start, end - start) + "\r\n";
        start = end + 1;
    }
    const std::string crc = std::to_string(test::crc16_bit_by_bit(rest));
    reading.claimed_crc = number;
    reading.computed_crc = std::string(5 - crc.size(), '0') + crc;
}

Reading read_independently(const fs::path& path)
{
    std::string bytes = test::read_file(path);
    bytes = bytes.substr(0, bytes.find('\x1a'));
    std::erase(bytes, '\r');
    Reading reading;
    check_crc_independently(bytes, reading);
    long zone = 0;
    long net = 0;
    std::size_t start = 0;
    while (start < bytes.size()) {
        const std::size_t end = bytes.find('\n', start);
        const std::string line = bytes.substr(start, end - start);
        start = end + 1;
        if (line.starts_with(';'))
            continue;
        ++reading.entry_lines;
        if (line.find_first_not_of(" \t") == std::string::npos)
            continue;
        std::vector<std::string> fields;
        for (std::size_t from = 0;;) {
            const std::size_t comma = line.find(',', from);
            fields.push_back(line.substr(from, comma - from));
            if (comma == std::string::npos)
                break;
            from = comma + 1;
        }
        fields.resize(std::max<std::size_t>(fields.size(), 5));
        const std::string keyword = lower(fields[0]);
        const long number = std::stol(fields[1]);
        long node = 0;
        if (keyword == "zone")
            zone = net = number;
        else if (keyword == "region" || keyword == "host")
            net = number;
        else
            node = number;
        std::string sysop = lower(fields[4]);
        std::replace(sysop.begin(), sysop.end(), '_', ' ');
        reading.entries.push_back({std::to_string(zone) + ":" + std::to_string(net) + "/" +
                                       std::to_string(node),
                                   keyword, sysop});
    }
    return reading;
}

// The changes between two readings, as "address kind" texts, sorted: New for
// an address the old list lacks, Lost for an old entry no new one pairs with,
// Changed for a keyword or a sysop that differs. The n-th occurrence of an
// address in the new list pairs with its n-th in the old, further ones with
// the first.
std::vector<std::string> expected_changes(const Reading& old_list, const Reading& new_list)
{
    std::map<std::string, std::vector<std::size_t>> old_slots;
    for (std::size_t i = 0; i < old_list.entries.size(); ++i)
        old_slots[old_list.entries[i].address].push_back(i);
    std::map<std::string, std::size_t> seen;
    std::vector<bool> matched(old_list.entries.size());
    std::vector<std::string> changes;
    for (const Entry& entry : new_list.entries) {
        const auto slots = old_slots.find(entry.address);
        if (slots == old_slots.end()) {
            changes.push_back(entry.address + " New");
            continue;
        }
        const std::size_t n = seen[entry.address]++;
        const std::size_t slot = slots->second[n < slots->second.size() ? n : 0];
        matched[slot] = true;
        const Entry& old = old_list.entries[slot];
        if (old.keyword != entry.keyword || old.sysop != entry.sysop)
            changes.push_back(entry.address + " Changed");
    }
    for (std::size_t i = 0; i < old_list.entries.size(); ++i)
        if (!matched[i])
            changes.push_back(old_list.entries[i].address + " Lost");
    std::sort(changes.begin(), changes.end());
    return changes;
}

// What a report names: each line's address and kind, sorted.
std::vector<std::string> reported_changes(const std::string& report)
{
    std::vector<std::string> changes;
    std::size_t start = report.find("\r\n\r\n") + 4;
    const std::size_t footer = report.rfind("\r\n\r\n...produced by");
    while (start < footer) {
        const std::size_t end = report.find("\r\n", start);
        const std::string line = report.substr(start, end - start);
        const std::string address = line.substr(0, line.find(' '));
        const std::string kind = line.find("): New node (") != std::string::npos ? " New"
                                 : line.find("): Lost node (was: ") != std::string::npos
                                     ? " Lost"
                                     : " Changed";
        changes.push_back(address + kind);
        start = end + 2;
    }
    std::sort(changes.begin(), changes.end());
    return changes;
}

std::string header_and_footer(const fs::path& old_list, const fs::path& new_list)
{
    return "\r\nComparing " + old_list.string() + " and " + new_list.string() +
           ":\r\n\r\n\r\n...produced by Quorvel v1.11 [Windows 95/NT]\r\n";
}

TEST(RealLists, EveryPairOfConsecutiveEditionsReportsExactlyWhatChanged)
{
    SKIP_WITHOUT_REAL_LISTS();
    std::vector<std::pair<fs::path, fs::path>> pairs = {
        {real_lists / "fidonet-world-1996-362.NODELIST.362",
         real_lists / "fidonet-world-1997-003.NODELIST.003.lf"},
        {real_lists / "fidonet-world-1996-362.NODELIST.362",
         real_lists / "fidonet-world-1997-003.NODELIST.003.rebuilt-crlf"},
    };
    for (const std::string folder : {"cfido", "fsxnet", "tqwnet", "z2daily"}) {
        const std::vector<fs::path> lists = editions(folder);
        for (std::size_t i = 1; i < lists.size(); ++i)
            pairs.emplace_back(lists[i - 1], lists[i]);
    }
    const test::TempDir dir;
    std::vector<std::string> failing_crc;
    for (const auto& [old_list, new_list] : pairs) {
        SCOPED_TRACE(old_list.filename().string() + " -> " + new_list.filename().string());
        const test::ToolRun run =
            test::run_tool(dir.path(), {old_list.string(), new_list.string(), "OUT"});
        const Reading old_reading = read_independently(old_list);
        const Reading new_reading = read_independently(new_list);
        // A list that fails its own CRC is compared all the same; the run
        // names it after the summary and ends with 23.
        std::string crc_causes;
        for (const auto& [list, reading] : {std::pair{&old_list, &old_reading}, {&new_list, &new_reading}}) {
            if (reading->claimed_crc.empty() || std::stoul(reading->claimed_crc) == std::stoul(reading->computed_crc))
                continue;
            crc_causes += "quorvel: " + list->string() + ": the list's CRC is " +
                          reading->computed_crc + ", its first line says " + reading->claimed_crc + "\n";
            failing_crc.push_back(list->filename().string());
        }
        EXPECT_EQ(run.status, crc_causes.empty() ? 0 : 23);
        EXPECT_EQ(run.standard_error,
                  test::banner + std::to_string(old_reading.entry_lines) + " old entries with " +
                      std::to_string(new_reading.entry_lines) + " entries compared\n" + crc_causes +
                      (crc_causes.empty() ? "" : "I/O-Fehler 23 occured -> program end.\n"));
        const std::string report = test::read_file(dir / "OUT");
        ASSERT_TRUE(report.starts_with("\r\nComparing " + old_list.string() + " and " +
                                       new_list.string() + ":\r\n\r\n"));
        ASSERT_TRUE(report.ends_with("\r\n\r\n...produced by Quorvel v1.11 [Windows 95/NT]\r\n"));
        EXPECT_EQ(reported_changes(report), expected_changes(old_reading, new_reading));
    }
    // The one published list edited by hand after its header was made, as
    // the old and as the new list of a pair; every other list passes.
    EXPECT_EQ(failing_crc, (std::vector<std::string>{"cfido-1998-093.NODELIST.093",
                                                     "cfido-1998-093.NODELIST.093"}));
}

TEST(RealLists, WorldListsOf1996And1997AreHeldWhole)
{
    SKIP_WITHOUT_REAL_LISTS();
    const test::TempDir dir;
    const test::ToolRun run = test::run_tool(
        dir.path(), {(real_lists / "fidonet-world-1996-362.NODELIST.362").string(),
                     (real_lists / "fidonet-world-1997-003.NODELIST.003.lf").string(), "OUT"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.standard_error, test::banner + "33699 old entries with 33583 entries compared\n");
}

TEST(RealLists, EditionsWithoutNodeChangesGiveAnEmptyReport)
{
    SKIP_WITHOUT_REAL_LISTS();
    // fsxNet 150 and 157 have the same body, with a Zone line and a Region
    // line sharing the address 21:21/0; Z2DAILY 351 -> 353 changes only
    // system names and flags.
    const std::vector<std::pair<fs::path, fs::path>> pairs = {
        {real_lists / "fsxnet/fsxnet-2020-150.FSXNET.150",
         real_lists / "fsxnet/fsxnet-2020-157.FSXNET.157"},
        {real_lists / "z2daily/fidonet-z2daily-2024-351.nodelist",
         real_lists / "z2daily/fidonet-z2daily-2024-353.nodelist"},
        {real_lists / "tqwnet/tqwnet-2026-233.nodelist",
         real_lists / "tqwnet/tqwnet-2026-233.nodelist"},
    };
    const test::TempDir dir;
    for (const auto& [old_list, new_list] : pairs) {
        SCOPED_TRACE(new_list.filename().string());
        const test::ToolRun run =
            test::run_tool(dir.path(), {old_list.string(), new_list.string(), "OUT"});
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(test::read_file(dir / "OUT"), header_and_footer(old_list, new_list));
    }
}

// Runs two comparisons of the same pair of editions, given in other forms,
// and checks that they report the same: the report after its header line,
// which names the files as given, the standard error stream and the status.
void expect_same_report(const fs::path& directory, const std::vector<std::string>& given,
                        const std::vector<std::string>& plain)
{
    const test::ToolRun run = test::run_tool(directory, {given[0], given[1], "GIVEN"});
    const test::ToolRun plain_run = test::run_tool(directory, {plain[0], plain[1], "PLAIN"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.status, plain_run.status);
    EXPECT_EQ(run.standard_error, plain_run.standard_error);
    const std::string report = test::read_file(directory / "GIVEN");
    const std::string plain_report = test::read_file(directory / "PLAIN");
    ASSERT_TRUE(report.starts_with("\r\nComparing " + given[0] + " and " + given[1] + ":\r\n"));
    const auto body = [](const std::string& text) { return text.substr(text.find(":\r\n")); };
    EXPECT_EQ(body(report), body(plain_report));
}

TEST(RealLists, NodediffsGiveTheReportsOfTheEditionsTheyMake)
{
    SKIP_WITHOUT_REAL_LISTS();
    const fs::path world_old = real_lists / "fidonet-world-1996-362.NODELIST.362";
    std::vector<std::vector<std::string>> runs = {
        {world_old.string(), (real_lists / "fidonet-world-1997-003.NODEDIFF.003").string(),
         (real_lists / "fidonet-world-1997-003.NODELIST.003.rebuilt-crlf").string()}};
    const std::vector<fs::path> tqwnet = editions("tqwnet");
    for (std::size_t i = 1; i < tqwnet.size(); ++i) {
        fs::path diff = tqwnet[i];
        diff.replace_extension(".nodediff");
        if (fs::exists(diff))
            runs.push_back({tqwnet[i - 1].string(), diff.string(), tqwnet[i].string()});
    }
    ASSERT_EQ(runs.size(), 7u);
    const test::TempDir dir;
    for (const auto& run : runs) {
        SCOPED_TRACE(run[1]);
        expect_same_report(dir.path(), {run[0], run[1]}, {run[0], run[2]});
    }
}

TEST(RealLists, PackedEditionsGiveTheReportsOfTheirLists)
{
    SKIP_WITHOUT_REAL_LISTS();
    const test::TempDir dir;
    const fs::path packed = real_lists / "packed";
    const auto path = [](const fs::path& file) { return file.string(); };
    const fs::path world_old = real_lists / "fidonet-world-1996-362.NODELIST.362";
    const fs::path world_new = real_lists / "fidonet-world-1997-003.NODELIST.003.rebuilt-crlf";
    test::write_file(dir / "362.gz", test::gzip_member(test::read_file(world_old)));
    test::write_file(dir / "003.gz", test::gzip_member(test::read_file(world_new)));
    test::write_file(dir / "NODEDIFF.Z03",
                     test::zip_archive({{"NODEDIFF.003", test::read_file(real_lists /
                                                                        "fidonet-world-1997-003.NODEDIFF.003")}}));
    const std::vector<std::pair<std::vector<std::string>, std::vector<std::string>>> runs = {
        {{path(packed / "fsxinfo-2020-150.zip"), path(packed / "fsxinfo-2020-157.zip")},
         {path(real_lists / "fsxnet/fsxnet-2020-150.FSXNET.150"),
          path(real_lists / "fsxnet/fsxnet-2020-157.FSXNET.157")}},
        {{path(packed / "fsxinfo-2020-269.zip"), path(packed / "fsxinfo-2020-276.zip")},
         {path(real_lists / "fsxnet/fsxnet-2020-269.FSXNET.269"),
          path(real_lists / "fsxnet/fsxnet-2020-276.FSXNET.276")}},
        {{path(packed / "fidonet-world-2014-122.nodelist.zip"),
          path(real_lists / "fidonet-world-2014-122.NODELIST.122")},
         {path(real_lists / "fidonet-world-2014-122.NODELIST.122"),
          path(real_lists / "fidonet-world-2014-122.NODELIST.122")}},
        {{"362.gz", "003.gz"}, {path(world_old), path(world_new)}},
        {{"362.gz", "NODEDIFF.Z03"}, {path(world_old), path(world_new)}},
    };
    for (const auto& [given, plain] : runs) {
        SCOPED_TRACE(given[0] + " -> " + given[1]);
        expect_same_report(dir.path(), given, plain);
    }
}

// The edition a nodediff makes, kept with --edition, is the published one
// byte for byte: the world list of day 003 of 1997, and each tqwNet edition.
TEST(RealLists, KeptEditionsAreThePublishedOnes)
{
    SKIP_WITHOUT_REAL_LISTS();
    std::vector<std::array<fs::path, 3>> chains = {
        {real_lists / "fidonet-world-1996-362.NODELIST.362",
         real_lists / "fidonet-world-1997-003.NODEDIFF.003",
         real_lists / "fidonet-world-1997-003.NODELIST.003.rebuilt-crlf"}};
    fs::path previous;
    for (const fs::path& list : editions("tqwnet")) {
        fs::path diff = list;
        diff.replace_extension(".nodediff");
        if (!previous.empty() && fs::exists(diff))
            chains.push_back({previous, diff, list});
        previous = list;
    }
    ASSERT_GE(chains.size(), 2u);
    const test::TempDir dir;
    for (const auto& [old_list, diff, published] : chains) {
        SCOPED_TRACE(diff.filename().string());
        const test::ToolRun run = test::run_tool(
            dir.path(), {"--edition=KEPT", old_list.string(), diff.string(), "OUT"});
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(test::read_file(dir / "KEPT"), test::read_file(published));
    }
}

// Archives as the networks publish them: info packs that hold the list
// packed once more, archives of two editions or of a list and its nodediff.
// The entry counts are those the sources document.
TEST(RealLists, InfoPacksAndArchivesOfSeveralMembersGiveTheirList)
{
    SKIP_WITHOUT_REAL_LISTS();
    const test::TempDir dir;
    const fs::path packed = real_lists / "packed";
    const struct {
        const char* what;
        fs::path old_list;
        fs::path new_list;
        int status;
        std::string standard_error;  // after the banner
    } cases[] = {
        {"an info pack holding tqwnet.z36, a ZIP of tqwnet.136", packed / "tqwinfo-2020-136.zip",
         packed / "tqwinfo-2020-136.zip", 0, "41 old entries with 41 entries compared\n"},
        {"an info pack holding retrox.z70, a stored ZIP of retrox.070",
         packed / "retroxinfo-2022-070.zip", packed / "retroxinfo-2022-070.zip", 0,
         "7 old entries with 7 entries compared\n"},
        {"an archive of tqwnet.258 and its nodediff tqwnet.d58", packed / "tqwnet-2023-251.z51",
         packed / "tqwnet-2023-258-with-nodediff.z58", 0,
         "102 old entries with 103 entries compared\n"},
        {"an archive of two editions", packed / "tqwnet-2021-036-two-editions.z36",
         packed / "tqwnet-2023-251.z51", 3,
         "quorvel: " + (packed / "tqwnet-2021-036-two-editions.z36").string() +
             ": more than one list in it: tqwnet.136 and tqwnet.036\n"
             "I/O-Fehler 3 occured -> program end.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const test::ToolRun run =
            test::run_tool(dir.path(), {c.old_list.string(), c.new_list.string(), "OUT"});
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.standard_error, test::banner + c.standard_error);
        if (c.status == 0 && c.old_list == c.new_list) {
            EXPECT_EQ(test::read_file(dir / "OUT"), header_and_footer(c.old_list, c.new_list));
        }
    }
}

}  // namespace
}  // namespace quorvel
