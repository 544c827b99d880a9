/*
 * Tests ZipMember, which opens a ZIP archive through a test::MemoryInput, picks the one member
 * that holds a list, and then gives that member's unpacked text to test::drain. Each case builds
 * an archive with test::zip_archive, or reads a ZIP64 sample from the test data, and hands it over
 * in small pieces. The tests check the result of open() and of the drain. A sound archive gives 0
 * and the exact text. A refused one gives 3 and a cause() that is non-empty or matches exactly. A
 * failing file gives 6, passed on. open() is called before the drain, and cause() is read after
 * both.
 */
#include "distribution/zip_member.h"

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

using test::ZipFile;

// A header line and one entry line, small enough that the size fields in these cases work out by
// hand: 9 plus 24 makes 33 bytes.
const std::string list = ";A list\r\n,1,N,L,Sysop_One,P,B,F\r\n";
// A line that does not begin like a list, used for the members that must not be chosen.
const std::string other = "not a list\r\n";

// Flips bits of one byte by XOR with 0x55, so the byte always changes while the length stays the
// same.
std::string flip_byte(std::string bytes, std::size_t at)
{
    bytes[at] = static_cast<char>(bytes[at] ^ 0x55);
    return bytes;
}

// A table row; text is compared only when error is 0, otherwise only a non-empty cause is
// required.
struct Case {
    const char* what;
    std::string archive;
    std::string text;  // when sound
    // 0 for a sound archive, 3 for one that is refused.
    std::int32_t error;
};

struct Read {
    std::int32_t error;
    std::string text;
    // Taken from member.cause() whether or not open succeeded, so a sound read is expected to
    // leave it empty or unused.
    std::string cause;
};

// Opens an archive handed over in pieces of piece bytes and reads its list.
Read read_list(const std::string& archive, std::size_t piece)
{
    // The piece size makes the reader cross piece boundaries inside headers and inside the data; a
    // piece of 5 splits even the 4-byte signatures.
    test::MemoryInput file(archive, piece);
    ZipMember member(file);
    // The drain only runs after a successful open; on a refusal the text stays empty and the
    // open's code is returned.
    std::int32_t error = member.open();
    std::string text;
    if (error == 0) {
        // The drain's own error replaces the open's 0, so a CRC or size fault found while
        // unpacking still ends as a non-zero result.
        const test::Drained drained = test::drain(member, 4096);
        text = drained.text;
        error = drained.error;
    }
    // Returned by value, with both the code and the cause, so callers can check either one.
    return {error, text, member.cause()};
}

// Each case's verdict, and its text when sound.
void expect_cases(const std::vector<Case>& cases, std::size_t piece)
{
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Read read = read_list(c.archive, piece);
        EXPECT_EQ(read.error, c.error);
        if (c.error == 0) {
            EXPECT_EQ(read.text, c.text);
        } else {
            // Every refusal must explain itself; the exact wording is checked in
            // SaysWhyItRefusesAnArchive.
            EXPECT_NE(read.cause, "");
        }
    }
}

TEST(ZipMember, ReadsTheListMemberAndRefusesEveryUnsoundArchive)
{
    // Kept aside because the cut and damage cases below derive their bytes from this one archive.
    const std::string one_deflated = test::zip_archive({{"NODELIST.003", list}});
    // The numeric fields after name and text, as these rows use them: the method (0 stored, 8
    // deflated, 12 unsupported), the general flags (1 encrypted, 8 sizes in a data descriptor),
    // then amounts added to the stored CRC-32 and to the size. Optional strings follow: the local
    // and central extra fields, a file comment, and bytes placed after the deflate stream.
    const std::vector<Case> cases = {
        {"one deflated member", one_deflated, list, 0},
        {"one stored member", test::zip_archive({{"NODELIST.003", list, 0}}), list, 0},
        {"the only member, whatever its name", test::zip_archive({{"readme", list}}), list, 0},
        {"a big member, stored", test::zip_archive({{"NODELIST.003", test::big_list(), 0}}), test::big_list(), 0},
        {"a big member, deflated", test::zip_archive({{"NODELIST.003", test::big_list()}}), test::big_list(), 0},
        {"an info pack: the one name with a dot and three digits",
         test::zip_archive({{"FSXNET.TXT", other}, {"FSXNET.Z50", other, 0}, {"FSXNET.150", list},
                            {"FSXNET1.ANS", other}}),
         list, 0},
        {"a folder is not a member",
         test::zip_archive({{"NODELIST/", "", 0}, {"NODELIST/NODELIST.003", list}}), list, 0},
        {"sizes in a data descriptor", test::zip_archive({{"NODELIST.003", list, 8, 8}}), list, 0},
        // As writers make them.
        {"an archive comment (zip -z)",
         test::zip_archive({{"NODELIST.003", list}}, "Nodelist for day 003\r\nPK\x05\x06"), list, 0},
        {"a file comment on a member before the list",
         test::zip_archive({{"FILE_ID.DIZ", other, 8, 0, 0, 0, "", "", "the description"},
                            {"NODELIST.003", list, 8, 0, 0, 0, "", "", "the list"}}),
         list, 0},
        {"local extra fields longer than the directory's (UT, ux)",
         test::zip_archive({{"NODELIST.003", list, 8, 0, 0, 0,
                             std::string("UT\x09\0\x03\x01\x02\x03\x04\x05\x06\x07\x08ux\x0b\0\x01\x04\0\0\0\0\x04\0\0\0\0", 28),
                             std::string("UT\x05\0\x03\x01\x02\x03\x04ux\x0b\0\x01\x04\0\0\0\0\x04\0\0\0\0", 24)}}),
         list, 0},
        {"a folder named with a backslash (Windows packers)",
         test::zip_archive({{"NODELIST\\", "", 0}, {"NODELIST\\NODELIST.003", list}}), list, 0},
        {"bytes after the deflate stream, inside the packed size",
         test::zip_archive({{"NODELIST.003", list, 8, 0, 0, 0, "", "", "", "xyz"}}), "", 3},
        {"an empty list", test::zip_archive({{"NODELIST.003", ""}}), "", 0},
        {"two lists", test::zip_archive({{"NODELIST.003", list}, {"NODELIST.010", list}}), "", 3},
        {"no list among several", test::zip_archive({{"A.TXT", list}, {"B.TXT", list}}), "", 3},
        {"an empty archive", test::zip_archive({}), "", 3},
        {"folders only", test::zip_archive({{"A/", "", 0}, {"B/", "", 0}}), "", 3},
        {"a wrong CRC-32", test::zip_archive({{"NODELIST.003", list, 8, 0, 1}}), "", 3},
        {"a size too large", test::zip_archive({{"NODELIST.003", list, 8, 0, 0, 1}}), "", 3},
        {"a size too small", test::zip_archive({{"NODELIST.003", list, 8, 0, 0, -1}}), "", 3},
        {"a stored size that is not the packed size",
         test::zip_archive({{"NODELIST.003", list, 0, 0, 0, 1}}), "", 3},
        {"an encrypted member", test::zip_archive({{"NODELIST.003", list, 8, 1}}), "", 3},
        {"method 12", test::zip_archive({{"NODELIST.003", list, 12}}), "", 3},
        {"cut in the middle", one_deflated.substr(0, one_deflated.size() / 2), "", 3},
        {"cut before the end record's last byte", one_deflated.substr(0, one_deflated.size() - 1),
         "", 3},
        {"bytes after the end record", one_deflated + "x", "", 3},
        {"damaged deflate data", flip_byte(one_deflated, 30 + 12 + 3), "", 3},
        {"a damaged local header", flip_byte(one_deflated, 1), "", 3},
        {"not an archive at all", "PK\x03\x04 and nothing of the rest", "", 3},
    };
    // Pieces of 5 bytes, so every case is read across many boundaries.
    expect_cases(cases, 5);
}

// What the run says of an archive it refuses.
TEST(ZipMember, SaysWhyItRefusesAnArchive)
{
    const std::string one = test::zip_archive({{"NODELIST.003", list}});
    // Added to the stated size, it gives 33 + (0xffffffff - 33) = 0xffffffff, the all-ones value
    // that in ZIP means the real size sits in a ZIP64 extra field, which these members lack.
    const std::int64_t to_zip64 = std::int64_t{0xffffffff} - static_cast<std::int64_t>(list.size());
    const struct {
        const char* what;
        std::string archive;
        std::string cause;
    } cases[] = {
        {"sizes all ones without their ZIP64 field",
         test::zip_archive({{"NODELIST.003", list, 8, 0, 0, to_zip64}}),
         "a damaged archive: the ZIP64 sizes of NODELIST.003 are missing"},
        {"encrypted", test::zip_archive({{"NODELIST.003", list, 8, 1}}), "NODELIST.003 is encrypted"},
        {"method 12", test::zip_archive({{"NODELIST.003", list, 12}}),
         "NODELIST.003 is packed with compression method 12, which is not read here"},
        {"two lists", test::zip_archive({{"NODELIST.003", list}, {"NODELIST.010", list}}),
         "more than one list in it: NODELIST.003 and NODELIST.010"},
        {"three lists",
         test::zip_archive({{"NODELIST.003", list}, {"NODELIST.010", list}, {"NODELIST.017", list}}),
         "more than one list in it: NODELIST.003 and NODELIST.010 and 1 more"},
        {"no list", test::zip_archive({{"A.TXT", list}, {"B.TXT", list}}),
         "no list in it: none of its 2 files is named like NODELIST.123"},
        {"a size too large", test::zip_archive({{"NODELIST.003", list, 8, 0, 0, 1}}),
         "a damaged archive: NODELIST.003 unpacks to " + std::to_string(list.size()) +
             " bytes, the archive says " + std::to_string(list.size() + 1)},
        {"cut in the middle", one.substr(0, one.size() / 2),
         "a damaged archive: its central directory's end is missing (cut off?)"},
        {"a second disk", [&] {
             std::string spread = one;
             // Assumes the end record is the archive's last 22 bytes, with no comment; offset 4 is
             // its disk number, set to 1 so the archive claims a second disk.
             spread[spread.size() - 22 + 4] = 1;  // the end record's disk number
             return spread;
         }(),
         "an archive spread over several disks"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Same piece size of 5 as in the first test, so a message does not depend on where a read
        // stops.
        const Read read = read_list(c.archive, 5);
        // Every case here is a refusal, so only code 3 is expected.
        EXPECT_EQ(read.error, 3);
        EXPECT_EQ(read.cause, c.cause);
    }
}

// Which member is the list, when names alone do not tell.
TEST(ZipMember, ChoosesTheListAmongMembersByWhatTheyHold)
{
    // A nodediff: it starts with a ';A' line like a list but goes on with a command line, which is
    // what tells it apart from the list.
    const std::string diff = ";A list\r\nC2\r\n";
    // A whole ZIP archive, stored inside another as if it were a list, to test choosing a member
    // that is a packed list.
    const std::string inner = test::zip_archive({{"NODELIST.079", list}});
    const std::vector<Case> cases = {
        {"a list and its nodediff, both named with three digits",
         test::zip_archive({{"NODEDIFF.003", diff}, {"NODELIST.003", list}}), list, 0},
        {"a nodediff after the list", test::zip_archive({{"NODELIST.003", list}, {"NODEDIFF.003", diff}}),
         list, 0},
        {"two nodediffs and no list", test::zip_archive({{"NODEDIFF.003", diff}, {"NODEDIFF.010", diff}}),
         "", 3},
        {"two editions and a nodediff",
         test::zip_archive({{"NODELIST.036", list}, {"NODEDIFF.036", diff}, {"NODELIST.136", list}}), "",
         3},
        {"an info pack with the list packed once more",
         test::zip_archive({{"FILE_ID.DIZ", other}, {"TQWNET.Z79", inner, 0}, {"TQWNET.TXT", other}}),
         inner, 0},
        {"a gzipped list among texts",
         test::zip_archive({{"README", other}, {"NODELIST.GZ", test::gzip_member(list), 0}}),
         test::gzip_member(list), 0},
        {"two packed lists among texts",
         test::zip_archive({{"A.Z79", inner, 0}, {"README", other}, {"B.Z86", inner, 0}}), "", 3},
        {"a member read to choose is checked whole",
         test::zip_archive({{"NODELIST.003", list, 8, 0, 1}, {"NODEDIFF.003", diff}}), "", 3},
    };
    // Pieces of 7 bytes, not 5, so boundaries fall in other places than in the first table.
    expect_cases(cases, 7);
    // Checked again directly because the cause should name only the two editions and leave out the
    // nodediff that sits between them.
    test::MemoryInput editions(test::zip_archive(
        {{"NODELIST.036", list}, {"NODEDIFF.036", diff}, {"NODELIST.136", list}}));
    ZipMember refused(editions);
    EXPECT_EQ(refused.open(), 3);
    EXPECT_EQ(refused.cause(), "more than one list in it: NODELIST.036 and NODELIST.136");
    test::MemoryInput packs(
        test::zip_archive({{"A.Z79", inner, 0}, {"README", other}, {"B.Z86", inner, 0}}));
    ZipMember two_packs(packs);
    EXPECT_EQ(two_packs.open(), 3);
    // A different wording from the one for two plain lists, because here two packed members
    // compete.
    EXPECT_EQ(two_packs.cause(), "more than one packed list in it: A.Z79 and B.Z86");
}

// The list zip -fz packs: written with ZIP64 fields whatever its size.
std::string zip64_list()
{
    // One header line, one Zone line and 39 node lines, 40 entries in all; it must match the list
    // packed in the sample archives byte for byte.
    std::string text =
        ";A ZIP64 test list\r\nZone,2,Europe,Town,Zone_Two,-Unpublished-,300,CM\r\n";
    // n runs from 1 to 39, so the node numbers match the sample files in the test data.
    for (int n = 1; n < 40; ++n) {
        const std::string number = std::to_string(n);
        text += "," + number + ",Node_" + number + ",Town,Sysop_" + number +
                ",-Unpublished-,300,CM\r\n";
    }
    return text;
}

// Archives made by zip -fz (Info-ZIP 3.0), kept in tests/data: a ZIP64 end
// record found through its locator, and ZIP64 extra fields for the sizes.
TEST(ZipMember, ReadsZip64ArchivesAsZipWritesThem)
{
    // The data folder is a path compiled into the tests, so these samples are read from disk
    // rather than built.
    const std::filesystem::path data = QUORVEL_TESTDATA;
    const std::string deflated = test::read_file(data / "zip64-deflated.zip");
    const std::string stored = test::read_file(data / "zip64-stored.zip");
    // The locator's count of disks, and the locator itself.
    const std::size_t locator = deflated.size() - 22 - 20;
    // Assumes the 22-byte end record has no comment and that the 20-byte ZIP64 locator sits just
    // before it; offset 16 of the locator is its total count of disks, set here to 2.
    std::string two_disks = deflated;
    two_disks[locator + 16] = 2;
    std::string no_locator = deflated;
    // Overwrites the first byte of the locator's signature, so the locator can no longer be found.
    no_locator[locator] = 'X';
    // The stored sample holds only the first 60 bytes of the list plus a line end, which is why
    // its expected text is cut that way.
    const std::vector<Case> cases = {
        {"deflated", deflated, zip64_list(), 0},
        {"stored", stored, zip64_list().substr(0, 60) + "\r\n", 0},
        {"spread over two disks", two_disks, "", 3},
        {"without its locator", no_locator, "", 3},
    };
    expect_cases(cases, 5);
}

TEST(ZipMember, HandsOnAReadErrorOfTheFile)
{
    const std::string archive = test::zip_archive({{"NODELIST.003", list}});
    // The end record is read first, so both fail before the member is found.
    for (const std::size_t fail_after : {archive.size() - 10, std::size_t{40}}) {
        // A single 1 MiB piece hands over the whole archive at once; the two middle arguments make
        // the file fail with 6 after fail_after bytes.
        test::MemoryInput file(archive, 1 << 20, fail_after, 6);
        ZipMember member(file);
        std::int32_t error = member.open();
        if (error == 0)
            error = test::drain(member).error;
        // Streaming the failure offset into the assertion shows which of the two runs failed.
        EXPECT_EQ(error, 6) << fail_after;
    }
}

}  // namespace
}  // namespace quorvel
