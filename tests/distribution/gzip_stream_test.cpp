/*
 * Drives GzipStream over gzip bytes held in a test::MemoryInput and drains it. Sound input must
 * give the joined text of every member, and each cut, altered or trailing byte must give error 3.
 * A read error of the underlying file must come out as its own code, 6 here, not as 3.
 */
#include "distribution/gzip_stream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/archives.h"
#include "support/drain.h"
#include "support/memory_streams.h"

namespace quorvel {
namespace {

const std::string list = ";A list\r\n,1,N,L,Sysop_One,P,B,F\r\n";
const std::string more = ",2,N,L,Sysop_Two,P,B,F\r\n";

struct Case {
    const char* what;
    std::string packed;
    std::string text;  // when sound
    std::int32_t error;
};

TEST(GzipStream, ReadsWholeMembersAndRefusesAnythingElse)
{
    const std::string member = test::gzip_member(list);
    std::string bad_crc = member;
    // The last eight bytes hold the CRC-32 and then the size, as the gzip trailer lays them out,
    // so flipping a bit here breaks only the CRC.
    bad_crc[bad_crc.size() - 8] = static_cast<char>(bad_crc[bad_crc.size() - 8] ^ 1);
    std::string bad_size = member;
    bad_size[bad_size.size() - 4] = static_cast<char>(bad_size[bad_size.size() - 4] ^ 1);
    std::string bad_data = member;
    // Byte 12 lies past the ten fixed header bytes, so this alters what follows them rather than
    // the magic.
    bad_data[12] = static_cast<char>(bad_data[12] ^ 0x55);
    const std::vector<Case> cases = {
        {"one member", member, list, 0},
        {"two members, as cat joins them", member + test::gzip_member(more), list + more, 0},
        {"a big member", test::gzip_member(test::big_list()), test::big_list(), 0},
        {"an empty member", test::gzip_member(""), "", 0},
        {"cut in the middle", member.substr(0, member.size() / 2), "", 3},
        {"cut in its trailer", member.substr(0, member.size() - 1), "", 3},
        {"the second member cut short", member + test::gzip_member(more).substr(0, 12), "", 3},
        {"a wrong CRC-32", bad_crc, "", 3},
        {"a wrong size", bad_size, "", 3},
        {"damaged data", bad_data, "", 3},
        {"a byte after the last member", member + "x", "", 3},
        {"zeros after the last member", member + std::string(4, '\0'), "", 3},
        {"a bad header", "\x1f\x8b\x09 not deflate", "", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::MemoryInput file(c.packed, 3);
        GzipStream stream(file);
        const test::Drained drained = test::drain(stream, 4096);
        EXPECT_EQ(drained.error, c.error);
        // On error the text drained before the fault is left unchecked.
        if (c.error == 0) {
            EXPECT_EQ(drained.text, c.text);
        }
    }
}

TEST(GzipStream, HandsOnAReadErrorOfTheFile)
{
    test::MemoryInput file(test::gzip_member(test::big_list()), 1 << 20, 100, 6);
    GzipStream stream(file);
    EXPECT_EQ(test::drain(stream).error, 6);
}

}  // namespace
}  // namespace quorvel
