#include "distribution/nodediff.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "distribution/list_crc.h"
#include "io/crc16.h"
#include "io/list_reader.h"
#include "support/crc16_reference.h"
#include "support/drain.h"
#include "support/memory_streams.h"

namespace quorvel {
namespace {

using namespace std::string_literals;

TEST(Nodediff, IsToldByItsFirstTwoLines)
{
    const struct {
        std::string start;
        bool nodediff;
    } cases[] = {
        {";A old list\r\nD20\r\nA20\r\n", true},
        {";A\nC1\n", true},
        {";A\r\nA123456789012345678901234567890", true},  // cut off by the look ahead
        {";A old list\r\n;A comment\r\n", false},
        {"Zone,2,Z,L,S,P,B,F\r\nD1\r\n", false},
        {";A\r\nD\r\n", false},
        {";A\r\nD1 \r\n", false},
        {";A\r\nd1\r\n", false},
        {";A\r\nB1\r\n", false},
        {";A\r\nD-1\r\n", false},
        {";A\r\n", false},
        {"", false},
        {";A\r\n\x1a" "D1\r\n", false},  // Ctrl-Z ends the text
        // The longest first line a list may have.
        {";" + std::string(252, 'A') + "\r\nC12\r\n", true},
        {";" + std::string(252, 'A') + "\nD1\n", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(is_nodediff(c.start), c.nodediff) << c.start;
}

struct Applied {
    std::string edition;
    std::int32_t error = 0;
    std::uint64_t faulty_line = 0;
};

Applied apply_diff(const std::string& old_list, const std::string& diff)
{
    test::MemoryInput old_input(old_list, 5);
    test::MemoryInput diff_input(diff, 3);
    NodediffEdition edition(old_input, diff_input);
    const test::Drained drained = test::drain(edition);
    return {drained.text, drained.error, edition.first_faulty_line()};
}

const std::string old_list =
    ";A Old list : 12345\r\n;S comment\r\n,1,N,L,One,P,B,F\r\n,2,N,L,Two,P,B,F\r\n\x1a";

// The edition's header names the CRC of the lines after it.
std::string with_crc(const std::string& body)
{
    return ";A New list : " + std::to_string(crc16_update(0, body)) + "\r\n" + body;
}

TEST(Nodediff, MakesTheNewEditionFromTheOldList)
{
    const std::string body = ";S comment\r\n,1,N,L,Uno,P,B,F\r\n,2,N,L,Two,P,B,F\r\n,3,N,L,Three,P,B,F\r\n";
    const std::string edition = with_crc(body);
    const std::string diff = ";A Old list : 12345\r\nD1\r\nA1\r\n" + edition.substr(0, edition.find('\n') + 1) +
                             "C1\r\nD1\r\nA1\r\n,1,N,L,Uno,P,B,F\r\nC1\r\nA1\r\n,3,N,L,Three,P,B,F\r\nC0\r\n";
    const Applied applied = apply_diff(old_list, diff);
    EXPECT_EQ(applied.error, 0);
    EXPECT_EQ(applied.edition, edition);
    EXPECT_EQ(applied.faulty_line, 0u);

    // Without a number after its colon the header names no CRC to match. A
    // count is read whole, however many zeros lead it.
    const Applied unchecked = apply_diff(
        old_list, ";A Old list : 12345\nD1\nA1\n;A New list\nC" + std::string(40, '0') + "3\n");
    EXPECT_EQ(unchecked.error, 0);
    EXPECT_EQ(unchecked.edition, ";A New list\r\n;S comment\r\n,1,N,L,One,P,B,F\r\n,2,N,L,Two,P,B,F\r\n");
}

TEST(Nodediff, RefusesEveryDiffThatDoesNotFitTheOldList)
{
    const std::string first = ";A Old list : 12345\r\n";
    const struct {
        const char* what;
        std::string diff;
    } cases[] = {
        {"another first line", ";A Other list : 12345\r\nC4\r\n"},
        {"an empty nodediff", ""},
        {"a first line only", first},
        {"a malformed command", first + "X4\r\n"},
        {"a command without a count", first + "C\r\nC4\r\n"},
        {"a command with a sign", first + "C+4\r\n"},
        {"a command in lower case", first + "c4\r\n"},
        {"a letter inside a count", first + "C1O\r\n"},
        {"a letter after a count", first + "C3\r\nA2x\r\n,5\r\n,6\r\n"},
        {"a command with a blank", first + "C 4\r\n"},
        {"an empty command line", first + "\r\nC4\r\n"},
        {"a copy past the old list's end", first + "C5\r\n"},
        {"a drop past the old list's end", first + "C1\r\nD4\r\n"},
        {"a count that wraps to 1 in 64 bits", first + "D18446744073709551617\r\nC3\r\n"},
        {"the largest count", first + "D18446744073709551615\r\n"},
        {"old lines left over", first + "C3\r\n"},
        {"a block of added lines cut short", first + "C4\r\nA3\r\n,5,N,L,Five,P,B,F\r\n"},
        {"a CRC that does not match", first + "D1\r\nA1\r\n;A New list : 1\r\nC3\r\n"},
        {"a CRC beyond 16 bits", first + "D1\r\nA1\r\n;A New list : 4294967296000\r\nC3\r\n"},
    };
    for (const auto& c : cases) {
        const Applied applied = apply_diff(old_list, c.diff);
        EXPECT_EQ(applied.error, 3) << c.what;
    }
}

// The edition made by dropping the old header and adding one that ends in
// the given text, every other old line copied.
Applied with_new_header(const std::string& header_end)
{
    return apply_diff(old_list, ";A Old list : 12345\r\nD1\r\nA1\r\n;A New list" + header_end +
                                    "\r\nC3\r\n");
}

TEST(Nodediff, ChecksTheEditionsCrcWhereItsHeaderNamesOne)
{
    const std::string copied = ";S comment\r\n,1,N,L,One,P,B,F\r\n,2,N,L,Two,P,B,F\r\n";
    const std::uint16_t crc = crc16_update(0, copied);
    const struct {
        const char* what;
        std::string header_end;
        std::int32_t error;
    } cases[] = {
        {"the CRC", " : " + std::to_string(crc), 0},
        {"the CRC with blanks after it", " : " + std::to_string(crc) + "  ", 0},
        {"another CRC with blanks after it", " : " + std::to_string(crc ^ 1) + "  ", 3},
        {"the CRC plus 65536, which never matches", " : " + std::to_string(crc + 65536), 3},
        {"the CRC followed by 30 zeros, far past 64 bits", " : " + std::to_string(crc) + std::string(30, '0'), 3},
        {"text after the colon that is no number: no CRC", " : day 3", 0},
        {"no colon: no CRC", "", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(with_new_header(c.header_end).error, c.error) << c.what;
}

// The CRC is taken over each line as the list holds it, ended by CR LF: a
// CR kept as data counts once, however the edition writes it out, a line too
// long to keep counts whole, and a last line without its newline counts
// without one.
TEST(Nodediff, TakesEveryKindOfLineIntoTheEditionsCrcAsTheListHoldsIt)
{
    const std::string old_with_cr = ";A Old list\r\n;S comment\r\nc\r\r,d\r\n,2,N,L,Two,P,B,F\r\n";
    const std::string long_line(300, 'x');
    const struct {
        const char* what;
        std::string added;    // the last line as written in the nodediff
        std::string counted;  // the same as the CRC takes it
    } cases[] = {
        {"a plain line", ",5,N,L,Five\r\n", ",5,N,L,Five\r\n"},
        {"a CR kept as data", "a\r\r,b\r\n", "a\r,b\r\n"},
        {"a line too long to keep", long_line + "\r\n", long_line + "\r\n"},
        {"the last line without its newline", ",5,N", ",5,N"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::uint16_t crc = crc16_update(0, ";S comment\r\nc\r,d\r\n" + c.counted);
        for (const std::uint16_t claimed : {crc, static_cast<std::uint16_t>(crc ^ 1)}) {
            const std::string diff = ";A Old list\r\nD1\r\nA1\r\n;A New list : " +
                                     std::to_string(claimed) + "\r\nC2\r\nD1\r\nA1\r\n" + c.added;
            test::MemoryInput old_input(old_with_cr, 7);
            test::MemoryInput diff_input(diff, 5);
            NodediffEdition edition(old_input, diff_input);
            EXPECT_EQ(test::drain(edition).error, claimed == crc ? 0 : 3);
        }
    }
}

// What the run says of a nodediff that does not fit, so that the keeper
// knows which week or which line to look at.
TEST(Nodediff, SaysWhyItDoesNotFit)
{
    const std::string first = ";A Old list : 12345\r\n";
    const struct {
        std::string diff;
        std::string cause;
    } cases[] = {
        {";A Other list : 12345\r\nC4\r\n",
         "a nodediff for another list: its first line is not the old list's"},
        {first + "C1\r\nC1O\r\n", "line 3 of the nodediff is no command (A, C or D and a count)"},
        {first + "C1\r\nD18446744073709551615\r\n",
         "the command on line 3 runs past the old list's end"},
        {first + "C2\r\n", "the commands do not account for the old list: 2 of its lines left over"},
        {first + "C4\r\nA3\r\n,5,N,L,Five,P,B,F\r\n", "the nodediff ends inside a block of added lines"},
        {first + "D1\r\nA1\r\n;A New list : 1\r\nC3\r\n",
         "the edition's CRC is " + crc_text(crc16_update(0, ";S comment\r\n,1,N,L,One,P,B,F\r\n,2,N,L,Two,P,B,F\r\n")) +
             ", its header says 1"},
    };
    for (const auto& c : cases) {
        test::MemoryInput old_input(old_list, 5);
        test::MemoryInput diff_input(c.diff, 3);
        NodediffEdition edition(old_input, diff_input);
        EXPECT_EQ(test::drain(edition).error, 3) << c.diff;
        EXPECT_EQ(edition.cause(), c.cause) << c.diff;
    }
}

TEST(Nodediff, HandsOnAReadErrorOfEitherFile)
{
    const std::string diff = ";A Old list : 12345\r\nC4\r\n";
    test::MemoryInput old_input(old_list, 5, 30, 6);
    test::MemoryInput diff_input(diff);
    NodediffEdition edition(old_input, diff_input);
    EXPECT_EQ(test::drain(edition).error, 6);

    test::MemoryInput old_again(old_list);
    test::MemoryInput broken_diff(diff, 5, 22, -1);
    NodediffEdition broken(old_again, broken_diff);
    EXPECT_EQ(test::drain(broken).error, -1);
}

// The list reader must read back exactly the lines the nodediff gives,
// even a CR kept as data, and must refuse an added line that breaks the line
// rules, which the edition marks with its line in the nodediff and the fault
// the reader finds in it.
TEST(Nodediff, AddedLinesReachTheListReaderAsTheyAre)
{
    const std::string long_line(260, 'x');
    const struct {
        const char* what;
        std::string added;  // one added line as written in the nodediff
        std::vector<std::string> lines;  // what the list reader reads
        std::uint64_t faulty_line;
    } cases[] = {
        {"a plain line", ",5,N,L,Five,P,B,F\r\n", {",5,N,L,Five,P,B,F"}, 0},
        {"a CR kept as data", "a\r\r,b\r\n", {"a\r,b"}, 0},
        {"253 characters", std::string(253, 'y') + "\r\n", {std::string(253, 'y')}, 0},
        {"254 characters", std::string(254, 'y') + "\r\n", {}, 5},
        {"a long line", long_line + "\r\n", {}, 5},
        {"a NUL", "a\0b\r\n"s, {}, 5},
        {"the last line without its newline", ",5,N", {}, 5},
        // Which fault the reader meets first: a NUL within the first 254
        // characters, else the length, else the missing newline.
        {"a NUL as the 254th character of a long line", std::string(253, 'y') + '\0' + "zz\r\n",
         {}, 5},
        {"a NUL as the 255th character", std::string(254, 'y') + '\0' + "\r\n", {}, 5},
        {"254 characters without a newline", std::string(254, 'y'), {}, 5},
        {"a NUL in a last line without its newline", "a\0b"s, {}, 5},
        {"a long line with a CR kept as data", "a\r\r" + std::string(260, 'y') + "\r\n", {}, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A header without a CRC, so that only the line rules are at stake.
        const std::string diff = ";A Old list\r\nC1\r\nD3\r\nA1\r\n" + c.added;
        test::MemoryInput old_input(";A Old list\r\n;S comment\r\n,1,N,L,One,P,B,F\r\n,2,N,L,Two,P,B,F\r\n");
        test::MemoryInput diff_input(diff);
        NodediffEdition edition(old_input, diff_input);
        ListReader reader(edition);
        EXPECT_EQ(reader.next().text, ";A Old list");
        std::vector<std::string> lines;
        ListReader::Result result = reader.next();
        for (; result.outcome == ListReader::Outcome::Line; result = reader.next())
            lines.emplace_back(result.text);
        EXPECT_EQ(lines, c.lines);
        EXPECT_EQ(result.outcome, c.faulty_line == 0 ? ListReader::Outcome::End
                                                     : ListReader::Outcome::NoNewline);
        EXPECT_EQ(edition.first_faulty_line(), c.faulty_line);
        // The nodediff names the fault the reader finds, without the reading.
        EXPECT_EQ(edition.first_fault(), result.fault);
        if (c.faulty_line == 0) {
            EXPECT_EQ(reader.error(), 0);
        }
    }
}

}  // namespace
}  // namespace quorvel
