/*
 * Checks that ListReader splits DOS text into lines the way the byte-by-byte reference reader
 * does, however the input is handed over. Each test feeds bytes through test::MemoryInput in
 * pieces of a chosen size and compares the lines that come back, closed by one marker for how the
 * reading stopped. Later tests put line ends, CRs, Ctrl-Z and NUL at the reader's 16-byte scan
 * steps and 64 KiB buffer edges. They also check the CRC taken after start_crc, and that a failed
 * read ends the file and keeps its error number.
 */
#include "io/list_reader.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "support/crc16_reference.h"
#include "support/memory_streams.h"
#include "support/reference_reader.h"

namespace quorvel {
namespace {

using namespace std::string_literals;

// Gives the text of each line that was read, then one marker such as "<end>" or "<no newline>" for
// how the reading stopped; a line cut short by Ctrl-Z is not listed.
std::vector<std::string> read_all(const std::string& bytes, std::size_t piece_size)
{
    return test::read_with_list_reader(bytes, piece_size);
}

struct Case {
    const char* what;
    std::string bytes;
    std::vector<std::string> expected;
};

TEST(ListReader, ReadsDosTextByTheTextModeRules)
{
    // 253 characters is the longest line accepted; 254 stops the reading and is reported like a
    // line without a newline.
    const std::string longest(253, 'x');
    const std::string too_long(254, 'x');
    // 506 bytes, but each of the 253 CRs is a lone CR and vanishes, so the line reads as exactly
    // the 253 accepted characters.
    std::string lone_crs_before_each;
    for (char c : longest)
        lone_crs_before_each += std::string("\r") + c;
    const std::vector<Case> cases = {
        {"LF and CR LF line ends", "a,1\nb,2\r\n", {"a,1", "b,2", "<end>"}},
        {"empty file", "", {"<end>"}},
        {"Ctrl-Z after the last line", "a\r\nb\r\n\x1a", {"a", "b", "<end>"}},
        {"nothing after Ctrl-Z is read", "a\r\n\x1a" "b\r\n", {"a", "<end>"}},
        {"Ctrl-Z right after a CR", "a\r\n\r\x1a", {"a", "<end>"}},
        {"Ctrl-Z inside a line", "a\r\nbc\x1a" "d\r\n", {"a", "<no newline>"}},
        {"a lone CR vanishes", "a\rb\r\n", {"ab", "<end>"}},
        {"CR CR LF keeps one CR", "a\r\r\nb\n", {"a\r", "b", "<end>"}},
        {"CR at the very end is dropped", "a\n\r", {"a", "<end>"}},
        {"last line without newline", "a\nb", {"a", "<no newline>"}},
        {"last line ends in CR only", "a\nb\r", {"a", "<no newline>"}},
        {"NUL ends a line for the newline test", "a\nb\0c\n"s, {"a", "<no newline>"}},
        {"bytes 0x80-0xFF are data", "\x80\xff,\xc4\n", {"\x80\xff,\xc4", "<end>"}},
        {"empty lines", "\n\r\n", {"", "", "<end>"}},
        {"253 characters are accepted", longest + "\r\n", {longest, "<end>"}},
        {"254 characters are refused", "a\n" + too_long + "\r\n", {"a", "<no newline>"}},
        {"254 without CR LF too", too_long + "\n", {"<no newline>"}},
        {"CRs do not count toward the limit", lone_crs_before_each + "\r\n", {longest, "<end>"}},
    };
    for (const Case& c : cases) {
        // One-byte pieces split every CR LF pair across reads, three-byte pieces split lines at
        // shifting offsets, and 1 MiB hands over the whole file at once.
        for (const std::size_t piece : {std::size_t{1}, std::size_t{3}, std::size_t{1} << 20}) {
            SCOPED_TRACE(std::string(c.what) + ", read in pieces of " + std::to_string(piece));
            EXPECT_EQ(read_all(c.bytes, piece), c.expected);
        }
    }
}

TEST(ListReader, ReadsLinesAcrossItsBufferEnds)
{
    std::string bytes;
    std::vector<std::string> expected;
    // Lines of about 10 to 110 bytes, with LF on every third line and CR LF on the rest, add up to
    // several 64 KiB buffers, so many lines straddle a buffer end.
    for (int i = 0; i < 5000; ++i) {
        std::string line = "," + std::to_string(i) + ",Sys_" + std::string(static_cast<std::size_t>(i % 97), 'n');
        bytes += line + (i % 3 == 0 ? "\n" : "\r\n");
        expected.push_back(line);
    }
    expected.push_back("<end>");
    EXPECT_EQ(read_all(bytes, 1 << 20), expected);
    // 4093 does not divide 65536, so the reads end at a different offset within each buffer.
    EXPECT_EQ(read_all(bytes, 4093), expected);
}

// Valid lines of filler making up exactly length bytes: ceil(length / 101)
// lines, each ending in LF.
std::string filler(std::size_t length)
{
    std::string bytes;
    while (bytes.size() < length) {
        // The last line takes whatever is left, so the total comes out exact: filler(65532) is 648
        // lines of 101 bytes plus one of 84, which makes 649 lines.
        const std::size_t line = std::min<std::size_t>(length - bytes.size(), 101);
        bytes += std::string(line - 1, 'f') + "\n";
    }
    return bytes;
}

TEST(ListReader, ReadsTheBytesAtItsBufferAndScanEdgesRight)
{
    // The reader scans 16 bytes at a time and reads 64 KiB at a time.
    struct Edge {
        const char* what;
        std::string bytes;
        std::size_t lines;      // lines read before the end
        std::string last;       // what ends the reading
    };
    // After filler(buffer - 4), "abc\n" fills bytes 65532 to 65535, so its LF is the buffer's last
    // byte. That gives 649 + 2 = 651 lines, or 650 when a lone CR joins "abc" and "d".
    const std::size_t buffer = 65536;
    const std::vector<Edge> edges = {
        {"a newline as a buffer's last byte", filler(buffer - 4) + "abc\nd\n", 651, test::end_of_list},
        {"a CR ending one buffer, its LF starting the next", filler(buffer - 4) + "abc\r\nd\n", 651,
         test::end_of_list},
        {"a lone CR ending a buffer", filler(buffer - 4) + "abc\rd\n", 650, test::end_of_list},
        {"Ctrl-Z as the next buffer's first byte", filler(buffer) + "\x1a" "abc\n", 649,
         test::end_of_list},
        {"a NUL at a line's 16th byte", std::string(16, 'x') + '\0' + "\n", 0, test::no_newline},
        {"a CR at a line's 16th byte, LF after it", std::string(16, 'x') + "\r\n", 1,
         test::end_of_list},
        {"a list over two buffers whose last line has no newline",
         filler(2 * buffer + 100) + "last", 1299, test::no_newline},
        {"a short last read after full buffers of newlines", std::string(2 * buffer, '\n') + "x",
         2 * buffer, test::no_newline},
    };
    for (const Edge& edge : edges) {
        // Pieces of buffer - 1 make every read end one byte short of a buffer boundary.
        for (const std::size_t piece : {std::size_t{1} << 20, buffer - 1, std::size_t{4093}}) {
            SCOPED_TRACE(std::string(edge.what) + ", pieces of " + std::to_string(piece));
            const std::vector<std::string> seen = read_all(edge.bytes, piece);
            // One more than the lines read, for the marker at the end.
            EXPECT_EQ(seen.size(), edge.lines + 1);
            EXPECT_EQ(seen.back(), edge.last);
            EXPECT_EQ(seen, test::read_by_reference(edge.bytes));
        }
    }
}

// Random lists with the bytes that matter (LF, CR, Ctrl-Z, NUL, comma, tab)
// put at and around the edges of the reader's 16-byte scan and 64 KiB buffer,
// read in pieces of several sizes and in place from memory, against the
// byte-by-byte reference.
TEST(ListReader, AgreesWithTheByteByByteReferenceOnRandomLists)
{
    // A fixed seed makes every run build the same lists.
    std::mt19937 random(20261211);
    const auto below = [&random](std::size_t n) { return std::size_t{random()} % n; };
    // Lines of 254 characters or more stop the reading, so they are rare:
    // most lists must run on past the edges.
    const std::vector<std::size_t> line_lengths = {0, 1, 14, 15, 16, 17, 18, 31, 32, 33,
                                                   63, 64, 65, 252, 253};
    // CR appears three times so it is drawn three times as often as the other special bytes.
    const std::string specials = std::string("\n\r\r\r,,\t\x1a") + '\0';
    const std::vector<std::size_t> list_lengths = {0, 40, 300, 4000, 65530, 65536, 65541,
                                                   131072, 140000, 200000};
    for (int round = 0; round < 240; ++round) {
        // Adding 0 to 7 bytes lands lengths just past 64 KiB multiples, such as 65536 to 65543.
        const std::size_t length = list_lengths[below(list_lengths.size())] + below(8);
        std::string bytes;
        while (bytes.size() < length) {
            const std::size_t line = below(5000) == 0 ? 254
                                     : below(2) == 0  ? line_lengths[below(line_lengths.size())]
                                                      : below(120);
            for (std::size_t i = 0; i < line; ++i)
                bytes += static_cast<char>(below(4) == 0 ? 0x80 + below(128) : 0x20 + below(95));
            bytes += below(3) == 0 ? "\n" : "\r\n";
        }
        bytes.resize(length);  // the last line may lose its newline
        // A few special bytes at the buffer edges, and around 16-byte steps.
        for (std::size_t k = below(4); k > 0 && !bytes.empty(); --k) {
            // The edge is either 64, 128 or 192 KiB, or a multiple of 16 below 64 KiB.
            const std::size_t edge = below(2) == 0 ? 65536 * (1 + below(3)) : 16 * below(4096);
            // This hits the byte before, at or after the edge. At edge 0 the minus one wraps, so
            // min picks the last byte.
            const std::size_t at = std::min(edge + below(3) - 1, bytes.size() - 1);
            bytes[at] = specials[below(specials.size())];
        }
        const std::vector<std::string> expected = test::read_by_reference(bytes);
        for (const std::size_t piece :
             {std::size_t{1} << 20, std::size_t{65536}, std::size_t{65535}, std::size_t{4093},
              std::size_t{17}, std::size_t{0}}) {
            SCOPED_TRACE("round " + std::to_string(round) + ", pieces of " + std::to_string(piece));
            ASSERT_EQ(read_all(bytes, piece), expected);
        }
    }
}

// The CRC the reader takes over the lines after the first, whole runs of
// lines at a time from its buffer, must be that of each line as the reference
// reads it, ended by CR LF: whatever line ends, lone CRs and buffer edges.
TEST(ListReader, TakesTheLinesAfterTheFirstIntoTheCrcEachEndedByCrLf)
{
    std::mt19937 random(20261212);
    const auto below = [&random](std::size_t n) { return std::size_t{random()} % n; };
    for (int round = 0; round < 60; ++round) {
        // The header line is read before start_crc and so stays out of the CRC.
        std::string bytes = ";A header : 12345\r\n";
        const std::size_t length = below(2) == 0 ? below(3000) : 65536 + below(140000);
        while (bytes.size() < length) {
            for (std::size_t i = below(120); i > 0; --i)
                bytes += static_cast<char>(0x20 + below(95));
            const std::size_t end = below(20);
            // The line ends are LF, CR CR LF (the line keeps one CR), CR x CR LF (the lone CR
            // vanishes and x joins the line) and plain CR LF.
            bytes += end == 0 ? "\n" : end == 1 ? "\r\r\n" : end == 2 ? "\rx\r\n" : "\r\n";
        }
        bytes += below(2) == 0 ? "\x1a" : "";
        const std::vector<std::string> lines = test::read_by_reference(bytes);
        ASSERT_EQ(lines.back(), test::end_of_list);
        std::string crlf_text;
        // Starting at 1 skips the header, and stopping one short leaves out the end marker.
        for (std::size_t i = 1; i + 1 < lines.size(); ++i)
            crlf_text += lines[i] + "\r\n";
        for (const std::size_t piece : {std::size_t{1} << 20, std::size_t{65535}, std::size_t{97}}) {
            SCOPED_TRACE("round " + std::to_string(round) + ", pieces of " + std::to_string(piece));
            test::MemoryInput input(bytes, piece);
            ListReader reader(input);
            ASSERT_EQ(reader.next().outcome, ListReader::Outcome::Line);
            // start_crc comes after the first next(), so only the lines after the first are
            // counted.
            reader.start_crc();
            while (reader.next().outcome == ListReader::Outcome::Line) {
            }
            EXPECT_EQ(reader.crc(), test::crc16_bit_by_bit(crlf_text));
        }
    }
}

TEST(ListReader, EndsTheFileAtAReadErrorAndKeepsItsNumber)
{
    // As the results show, this input fails after its first four bytes with error 6.
    test::MemoryInput input("a\nb\nc\n", 1 << 20, 4, 6);
    ListReader reader(input);
    EXPECT_EQ(reader.next().text, "a");
    EXPECT_EQ(reader.next().text, "b");
    // The failure is not seen until the reader needs bytes past the ones already read.
    EXPECT_EQ(reader.error(), 0);
    EXPECT_EQ(reader.next().outcome, ListReader::Outcome::End);
    EXPECT_EQ(reader.error(), 6);
    // Once ended, the reader keeps answering End.
    EXPECT_EQ(reader.next().outcome, ListReader::Outcome::End);

    // A read that fails inside a line leaves that line without its newline.
    test::MemoryInput broken("a\nbc", 1 << 20, 3, 6);
    ListReader broken_reader(broken);
    EXPECT_EQ(broken_reader.next().text, "a");
    // The read fails after "a\nb", so "b" has no newline.
    EXPECT_EQ(broken_reader.next().outcome, ListReader::Outcome::NoNewline);
    EXPECT_EQ(broken_reader.error(), 6);
}

}  // namespace
}  // namespace quorvel
