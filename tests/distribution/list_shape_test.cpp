/*
 * Checks not_a_list, which looks at the first bytes of a text and returns the reason it is no
 * nodelist, or nothing where it may be one. Its second argument tells whether those bytes are the
 * whole text. Its third names an outer pack, which the refusal then mentions, as in "inside a gzip
 * stream". Known archive and stream signatures, an HTML page and lines that do not begin like
 * entries are refused, while comments, blank lines and entries with or without a keyword pass.
 */
#include "distribution/list_shape.h"

#include <gtest/gtest.h>

#include <string>

#include "support/archives.h"

namespace quorvel {
namespace {

using namespace std::string_literals;

TEST(ListShape, RefusesWhatIsNoNodelistNamedByItsFirstBytes)
{
    // A 512-byte block with the ustar magic at offset 257, where the POSIX tar header keeps it.
    std::string tar(512, '\0');
    tar.replace(0, 8, "NODELIST");
    // The s suffix keeps the embedded NUL, which a plain character-pointer string would stop at.
    tar.replace(257, 6, "ustar\0"s);
    struct Case {
        const char* what;
        std::string start;
        std::string packed_in;
        std::string refusal;  // empty: may be a list
    };
    const Case cases[] = {
        {"zero bytes", "", "", "not a nodelist: empty"},
        {"nothing before the Ctrl-Z", "\x1a;A list\r\n", "", "not a nodelist: empty (nothing before its Ctrl-Z)"},
        {"an ARC archive", "\x1a\x08NODELIST.003\0"s, "", "not a nodelist: an ARC archive"},
        {"a 7z archive", "7z\xbc\xaf\x27\x1c\0\x04"s, "", "not a nodelist: a 7z archive"},
        {"a RAR archive", "Rar!\x1a\x07\x01\0"s, "", "not a nodelist: a RAR archive"},
        {"an ARJ archive", "\x60\xea\x2b\0"s, "", "not a nodelist: an ARJ archive"},
        {"an LZH archive", "\x2a\x3a-lh5-\x10\0"s, "", "not a nodelist: an LZH archive"},
        {"an LZH archive of the -lz kind", "\x22\x00-lz5-\x10\0"s, "", "not a nodelist: an LZH archive"},
        {"an ARC archive, squashed", "\x1a\x09NODELIST.003\0"s, "", "not a nodelist: an ARC archive"},
        {"not LZH though close", "xx-lk5-,\r\n", "", "not a nodelist: line 1 does not begin like an entry"},
        {"a bzip2 stream", "BZh91AY&SY", "", "not a nodelist: a bzip2 stream"},
        {"an xz stream", "\xfd" "7zXZ\0\0"s, "", "not a nodelist: an xz stream"},
        {"a zstd stream", "\x28\xb5\x2f\xfd\x04\0"s, "", "not a nodelist: a zstd stream"},
        {"a tar archive", tar, "", "not a nodelist: a tar archive"},
        {"an HTML page", "\r\n<!DOCTYPE html>\r\n<title>404 Not Found</title>\r\n", "",
         "not a nodelist: an HTML page"},
        {"a ZIP inside a gzip stream", "PK\x03\x04\x14\0"s, "a gzip stream",
         "not a nodelist: a ZIP archive inside a gzip stream"},
        {"a mail", ";A\r\nFrom: hub@example\r\nSubject: list\r\n", "",
         "not a nodelist: line 2 does not begin like an entry"},
        {"an entry without its keyword comma", "Zone 2,Europe\r\n", "",
         "not a nodelist: line 1 does not begin like an entry"},
        // What may be a list:
        {"comments only", ";A\r\n;S\r\n", "", ""},
        {"blank lines only", "\r\n \t\r\n", "", ""},
        {"an entry with a keyword", ";A\r\n\r\nZone,2,Europe\r\n", "", ""},
        {"an entry with an unknown keyword", "Boss,2:2433/1\r\n", "", ""},
        {"an entry without a keyword", ",5,Node\r\n", "", ""},
        {"a byte order mark passed over already", "\r\n;A\r\nHost,2433\r\n", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // value_or("") maps the empty optional to the empty refusal the table uses for a text that
        // may be a list. Every case passes true, since the bytes are the whole text.
        EXPECT_EQ(not_a_list(c.start, true, c.packed_in).value_or(""), c.refusal);
    }
}

// Only so much of a text is looked at. Where it goes on and no entry has
// shown yet, what is seen so far is no reason to refuse it.
TEST(ListShape, JudgesOnlyWhatItSeesOfALongerText)
{
    using namespace std::string_view_literals;
    // With false the text may go on, so an unfinished header or a "Zo" that a keyword could
    // complete is not refused.
    EXPECT_FALSE(not_a_list(";A\r\n;S a long header\r\n;S and more"sv, false, ""));
    EXPECT_FALSE(not_a_list(";A\r\nZo"sv, false, ""));
    EXPECT_FALSE(not_a_list(";A\r\n" + std::string(200, ' '), false, ""));
    EXPECT_EQ(not_a_list(";A\r\n<html>\r\n"sv, false, "").value_or(""),
              "not a nodelist: line 2 does not begin like an entry");
    // A line that shows enough is judged even where it is cut off: blanks
    // and then something else, or letters longer than any line.
    EXPECT_EQ(not_a_list(";A\r\n" + std::string(40, ' ') + "\x8f", false, "").value_or(""),
              "not a nodelist: line 2 does not begin like an entry");
    // 300 letters with no line end are refused even though more may follow.
    EXPECT_EQ(not_a_list(std::string(300, 'x'), false, "").value_or(""),
              "not a nodelist: line 1 does not begin like an entry");
}

}  // namespace
}  // namespace quorvel
