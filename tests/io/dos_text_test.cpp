#include "io/dos_text.h"

#include <gtest/gtest.h>

#include <string>

#include "io/span_source.h"
#include "support/memory_streams.h"

namespace quorvel {
namespace {

// Every byte next() gives, read in pieces of piece_size bytes, or for
// piece_size 0 in place from memory.
std::string read_all(const std::string& bytes, std::size_t piece_size)
{
    test::MemoryInput pieces(bytes, piece_size == 0 ? 1 : piece_size);
    SpanSource held(bytes);
    DosText text(piece_size == 0 ? static_cast<ByteSource&>(held) : pieces);
    std::string taken;
    for (int c = text.next(); c != DosText::end; c = text.next())
        taken += static_cast<char>(c);
    EXPECT_TRUE(text.ended());
    EXPECT_EQ(text.next(), DosText::end);  // the end stays the end
    return taken;
}

TEST(DosText, TakesBytesByTheTextModeRules)
{
    struct Case {
        std::string bytes;
        std::string text;
    };
    const Case cases[] = {
        {"a\r\nb\n", "a\nb\n"},
        {"a\rb", "ab"},                   // a lone CR vanishes
        {"a\r\r\nb", std::string("a\r\nb")},  // the byte after a CR is not examined
        {"a\r", "a"},                     // a CR at the very end is dropped
        {"a\x1a" "b", "a"},               // Ctrl-Z ends the text
        {"a\r\x1a" "b", "a"},             // also right after a CR
        {std::string("a\0b\xff", 4), std::string("a\0b\xff", 4)},  // data
        {"", ""},
    };
    for (const Case& c : cases) {
        for (const std::size_t piece :
             {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{64}}) {
            SCOPED_TRACE(testing::PrintToString(c.bytes) + " in pieces of " + std::to_string(piece));
            EXPECT_EQ(read_all(c.bytes, piece), c.text);
        }
    }
}

TEST(DosText, EndsAtAReadErrorAndReadsNoMore)
{
    test::MemoryInput source("abcdef", 2, 3, 6);
    DosText text(source);
    std::string taken;
    for (int c = text.next(); c != DosText::end; c = text.next())
        taken += static_cast<char>(c);
    EXPECT_EQ(taken, "abc");
    EXPECT_EQ(text.error(), 6);
    EXPECT_TRUE(text.buffered().empty());
}

}  // namespace
}  // namespace quorvel
