/*
 * Checks ArcArchive against ARC archives kept as test data, along with the two free functions it
 * rests on, crc16_arc and arc_unpack. Each archive goes through open_arc, which wraps the bytes in
 * a test::MemoryInput, calls open, and drains the text only when open returns 0. Sound archives
 * must unpack to their matching text file. Altered copies of crunched.arc must fail with error 3
 * and a cause that starts with the expected words.
 */
#include "distribution/arc_archive.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/archives.h"
#include "support/drain.h"
#include "support/memory_streams.h"
#include "support/temp_dir.h"

namespace quorvel {
namespace {

// The directory comes from the QUORVEL_TESTDATA macro, so the tests read their files from its arc
// folder wherever the build points it.
const std::filesystem::path arc_data = std::filesystem::path(QUORVEL_TESTDATA) / "arc";

std::string data(const char* name) { return test::read_file(arc_data / name); }

// text stays empty when open fails; cause is kept either way so a failed expectation can print it.
struct Opened {
    std::int32_t error;
    std::string text;
    std::string cause;
};

Opened open_arc(const std::string& archive)
{
    test::MemoryInput file(archive, 7);
    ArcArchive arc(file);
    const std::int32_t error = arc.open();
    // A braced initializer is evaluated left to right, so cause() is read after the drain and also
    // reports a fault met while unpacking.
    return {error, error == 0 ? test::drain(arc).text : "", arc.cause()};
}

// Archives made by arc 5.21q with each method it writes, their texts
// checked with nomarch as well (see tests/data/arc/README).
TEST(ArcArchive, UnpacksEveryMethodArcWrites)
{
    const struct {
        const char* archive;
        const char* text;
    } cases[] = {
        {"stored.arc", "list.txt"},     {"packed.arc", "runs.txt"},
        {"squeezed.arc", "letters.txt"}, {"crunched.arc", "list.txt"},
        {"squashed.arc", "list.txt"},   {"twomembs.arc", "runs.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.archive);
        const Opened opened = open_arc(data(c.archive));
        EXPECT_EQ(opened.error, 0) << opened.cause;
        EXPECT_EQ(opened.text, data(c.text));
    }
}

TEST(ArcArchive, RefusesEveryUnsoundArchiveAndSaysWhy)
{
    const std::string crunched = data("crunched.arc");
    // bytes is taken by value, so each case alters its own copy and crunched stays as read.
    const auto changed = [](std::string bytes, std::size_t at, char to) {
        bytes[at] = to;
        return bytes;
    };
    const std::size_t data_start = 29;
    const struct {
        const char* what;
        std::string archive;
        std::string cause;
    } cases[] = {
        {"a wrong CRC", changed(crunched, 23, static_cast<char>(crunched[23] ^ 1)),
         "a damaged archive: the CRC-16 of NODELIST.008 is"},
        {"damaged LZW codes", changed(crunched, data_start + 40, '\xff'), "a damaged archive:"},
        {"a largest code size other than 12", changed(crunched, data_start, 13),
         "a damaged archive: the packed data of NODELIST.008 is damaged"},
        {"a size other than the archive says", changed(crunched, 25, static_cast<char>(crunched[25] + 1)),
         "a damaged archive:"},
        {"method 5", changed(crunched, 1, 5), "NODELIST.008 is packed with ARC method 5, which is not read here"},
        {"cut off in the member", crunched.substr(0, 200), "a damaged archive: cut off in NODELIST.008"},
        {"cut off before the end mark", crunched.substr(0, crunched.size() - 2),
         "a damaged archive: cut off before its end mark"},
        {"no header where one must be", changed(crunched, crunched.size() - 2, 'x'),
         "a damaged archive: no header where one must be"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Opened opened = open_arc(c.archive);
        // Causes are matched by their start only, as some go on past the words given here.
        EXPECT_EQ(opened.error, 3);
        EXPECT_TRUE(opened.cause.starts_with(c.cause)) << opened.cause;
    }
}

TEST(ArcArchive, TakesTheCrcArcGives)
{
    // The empty string gives 0, the value the CRC starts from.
    EXPECT_EQ(crc16_arc("123456789"), 0xbb3d);  // the published check value of CRC-16/ARC
    EXPECT_EQ(crc16_arc(""), 0);
}

TEST(ArcArchive, ExpandsRunsAsArcWritesThem)
{
    const struct {
        std::string packed;
        std::string text;  // "?" for damaged
    } cases[] = {
        {"ab", "ab"},
        {"a\x90\x05", "aaaaa"},
        {"a\x90\x01", "a"},
        {std::string("\x90\x00", 2), "\x90"},
        {std::string("\x90\x00\x90\x03", 4), "\x90\x90\x90"},
        {"\x90\x05", "?"},  // a run of nothing
        {"a\x90", "?"},     // cut off
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.packed));
        // value_or("?") turns a refused input, an empty optional, into the "?" the table uses. For
        // example, "a\x90\x05" gives a, then 0x90 with count 5 repeats it to five in all, while a
        // count of 0 stands for a literal 0x90.
        EXPECT_EQ(arc_unpack(3, c.packed, 100).value_or("?"), c.text);
    }
    // Never more than the member's size, however long the runs.
    EXPECT_FALSE(arc_unpack(3, "a\x90\xff", 100));
}

}  // namespace
}  // namespace quorvel
