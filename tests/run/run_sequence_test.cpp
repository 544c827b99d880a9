/*
 * Runs run_quorvel from start to finish over in-memory files and a captured console. Each test
 * checks the exit status, the console text, the fake's log of opens, creates and closes in order,
 * and the report bytes left behind. Each test builds a fresh FakeFiles and registers lists under
 * the names it passes as arguments. It may arm a fault: a read error at a byte offset, bad_alloc
 * on the first read, or a report open or write error. Most I/O stops print a "quorvel: NAME:
 * cause" line and an "I/O-Fehler N" line, and the status equals N.
 */
#include "run/run_sequence.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fake_files.h"
#include "support/tool_runner.h"

namespace quorvel {
namespace {

using test::banner;

// Three counted entries: a Zone line, a Host line and one node line. The ";A" comment line is not
// counted, as the "3 old entries" console line shows. Every line ends in CR LF.
const std::string old_list =
    ";A old\r\nZone,2,Z,L,Zone_Sysop,P,B,F\r\nHost,2433,N,L,Host_Sysop,P,B,F\r\n"
    ",1,N,L,Sysop_One,P,B,F\r\n";
// Same entries as old_list; only the comment line differs. Comparing the two writes no difference
// lines, as the first byte order mark case's header-and-footer-only report shows.
const std::string new_list =
    ";A new\r\nZone,2,Z,L,Zone_Sysop,P,B,F\r\nHost,2433,N,L,Host_Sysop,P,B,F\r\n"
    ",1,N,L,Sysop_One,P,B,F\r\n";

// The exit status and everything written to the console. Both output streams go to one
// FakeConsole, so messages stay in the order they were written.
struct Outcome {
    int status;
    std::string console;
};

// The same FakeConsole is passed as both console arguments, so the usage text, counts and error
// lines land in one string.
Outcome run(test::FakeFiles& files, const std::vector<std::string_view>& arguments)
{
    test::FakeConsole console;
    const int status = run_quorvel(arguments, files, console, console);
    return {status, console.written};
}

// The usual call: old list, new list, report name, in that order.
Outcome run(test::FakeFiles& files)
{
    return run(files, {"OLD", "NEW", "OUT"});
}

TEST(RunSequence, RefusesAnythingButThreeArgumentsWithoutTouchingAFile)
{
    const std::string usage =
        "Aufruf:   QUORVEL NetWork-File(old) NetWork-File(new) Output\n"
        "Beispiel: QUORVEL NET2433.159       NET2433.166       NET2433.DIF\n";
    // Zero, one, two and four arguments. Each must give status 1 and the usage text, and the log
    // must stay empty, which shows the argument count is checked before any file is opened.
    for (const auto& arguments : std::vector<std::vector<std::string_view>>{
             {}, {"OLD"}, {"OLD", "NEW"}, {"OLD", "NEW", "OUT", "MORE"}}) {
        test::FakeFiles files;
        files.add_list("OLD", old_list);
        files.add_list("NEW", new_list);
        const Outcome outcome = run(files, arguments);
        EXPECT_EQ(outcome.status, 1);
        EXPECT_EQ(outcome.console, banner + usage);
        EXPECT_TRUE(files.log.empty());
    }
}

TEST(RunSequence, ReadsTheOldListWholeBeforeTheNewListAndTheReport)
{
    test::FakeFiles files;
    files.add_list("OLD", old_list);
    files.add_list("NEW", new_list);
    const Outcome outcome = run(files);
    EXPECT_EQ(outcome.status, 0);
    // "3 old entries" counts the Zone, Host and node lines but not the ";A" comment.
    EXPECT_EQ(outcome.console, banner + "3 old entries with 3 entries compared\n");
    // OLD is opened and closed before NEW is opened. The report is created only after NEW is open,
    // and on success NEW is closed before the report.
    EXPECT_EQ(files.log, (std::vector<std::string>{"open OLD", "close OLD", "open NEW",
                                                   "create OUT", "close NEW", "close OUT"}));
}

TEST(RunSequence, CountsEveryNonCommentLineOfBothLists)
{
    // The old list is one Zone line, ten ";S" comment lines and two node lines: 3 counted entries.
    // The new list is Zone, a space-and-tab line and two nodes: 4.
    std::string old_bytes = "Zone,2,Z,L,S,P,B,F\r\n";
    for (int i = 0; i < 10; ++i)
        old_bytes += ";S comment\r\n";
    old_bytes += ",1,N,L,S,P,B,F\r\n,2,N,L,S,P,B,F\r\n";
    test::FakeFiles files;
    files.add_list("OLD", old_bytes);
    // A blank line counts as an entry, though nothing is made of it.
    files.add_list("NEW", "Zone,2,Z,L,S,P,B,F\r\n \t\r\n,1,N,L,S,P,B,F\r\n,3,N,L,S,P,B,F\r\n");
    EXPECT_EQ(run(files).console, banner + "3 old entries with 4 entries compared\n");
}

TEST(RunSequence, StopsAtAMissingOldListBeforeOpeningAnythingElse)
{
    test::FakeFiles files;
    files.add_list("NEW", new_list);
    const Outcome outcome = run(files);
    EXPECT_EQ(outcome.status, 1);
    // The fake's open_list returns error 1 for an unknown name. That number appears as the
    // I/O-Fehler number and is also the exit status.
    EXPECT_EQ(outcome.console,
              banner + "quorvel: OLD: not found\nI/O-Fehler 1 occured -> program end.\n");
    // Only the failed open is logged: NEW is never opened and no report is created.
    EXPECT_EQ(files.log, std::vector<std::string>{"open OLD"});
}

TEST(RunSequence, StopsAtAMissingNewListBeforeCreatingTheReport)
{
    test::FakeFiles files;
    files.add_list("OLD", old_list);
    const Outcome outcome = run(files);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.console,
              banner + "quorvel: NEW: not found\nI/O-Fehler 1 occured -> program end.\n");
    // OLD is already read whole and closed when NEW's open fails, and no "create OUT" follows.
    EXPECT_EQ(files.log, (std::vector<std::string>{"open OLD", "close OLD", "open NEW"}));
}

TEST(RunSequence, StopsWhenTheReportCannotBeCreated)
{
    test::FakeFiles files;
    files.add_list("OLD", old_list);
    files.add_list("NEW", new_list);
    // open_report then logs the create but returns no stream, with -1. That -1 is carried through
    // to the status.
    files.report_open_error = -1;
    const Outcome outcome = run(files);
    EXPECT_EQ(outcome.status, -1);
    EXPECT_EQ(outcome.console, banner + "quorvel: OUT: cannot be opened (a system error)\n"
                                        "I/O-Fehler -1 occured -> program end.\n");
    // NEW is closed after the failed create. No "close OUT" appears, since no report stream
    // existed.
    EXPECT_EQ(files.log,
              (std::vector<std::string>{"open OLD", "close OLD", "open NEW", "create OUT", "close NEW"}));
}

TEST(RunSequence, StopsAtAReadErrorInTheOldListBeforeTheReportIsCreated)
{
    test::FakeFiles files;
    // The fault sits at the first byte after the first line's LF, with error 6, so the read that
    // would deliver the Zone line fails.
    files.add_list("OLD", old_list, {old_list.find('\n') + 1, 6});
    files.add_list("NEW", new_list);
    const Outcome outcome = run(files);
    EXPECT_EQ(outcome.status, 6);
    EXPECT_EQ(outcome.console,
              banner + "quorvel: OLD: access denied\nI/O-Fehler 6 occured -> program end.\n");
    // Because the old list is read whole before anything else, its read error closes OLD and NEW
    // is never opened.
    EXPECT_EQ(files.log, (std::vector<std::string>{"open OLD", "close OLD"}));
}

TEST(RunSequence, StopsAtAReadErrorInTheNewListBeforeTheLostSweep)
{
    test::FakeFiles files;
    files.add_list("OLD", old_list);
    // The error strikes at a line boundary: the pass ends as at end of file.
    const std::size_t after_second_line = new_list.find('\n', new_list.find('\n') + 1) + 1;
    files.add_list("NEW", new_list, {after_second_line, -1});
    const Outcome outcome = run(files);
    EXPECT_EQ(outcome.status, -1);
    EXPECT_EQ(outcome.console,
              banner + "quorvel: NEW: a read fault\nI/O-Fehler -1 occured -> program end.\n");
    // The report was already created, and here it is closed before NEW, the reverse of the success
    // order.
    EXPECT_EQ(files.log, (std::vector<std::string>{"open OLD", "close OLD", "open NEW",
                                                   "create OUT", "close OUT", "close NEW"}));
    // Two old entries went unmatched, but no lost line was written.
    EXPECT_EQ(files.reports["OUT"], "\r\nComparing OLD and NEW:\r\n\r\n");
}

TEST(RunSequence, StopsWithFiveWhenMemoryRunsOut)
{
    test::FakeFiles files;
    files.add_list("OLD", old_list);
    // fail_after stays npos and out_of_memory is set, so NEW's very first read throws
    // std::bad_alloc. The run turns that into status 5.
    files.add_list("NEW", new_list, {std::string::npos, 0, true});
    const Outcome outcome = run(files);
    EXPECT_EQ(outcome.status, 5);
    EXPECT_EQ(outcome.console,
              banner + "quorvel: NEW: not enough memory\nI/O-Fehler 5 occured -> program end.\n");
    // The new list's first bytes, which tell its form, are read before the
    // report is created, so the report is never touched.
    EXPECT_EQ(files.log, (std::vector<std::string>{"open OLD", "close OLD", "open NEW", "close NEW"}));
    // reports gains an entry only after a successful create, so a count of zero shows the report
    // was never created.
    EXPECT_EQ(files.reports.count("OUT"), 0u);
}

TEST(RunSequence, NeverEndsInSuccessAfterAFailedWrite)
{
    test::FakeFiles files;
    files.add_list("OLD", old_list);
    files.add_list("NEW", new_list);
    // Every write to the report then fails with 12 and appends nothing.
    files.report_write_error = 12;
    const Outcome outcome = run(files);
    EXPECT_EQ(outcome.status, 12);
    EXPECT_EQ(outcome.console,
              banner + "quorvel: OUT: the disk is full, or the report has reached the file-size "
                       "limit\nI/O-Fehler 12 occured -> program end.\n");
}

TEST(RunSequence, KeepsTheLinesWrittenBeforeAStop)
{
    test::FakeFiles files;
    // OLD gains node 2. NEW holds one valid node line, then a 300-byte line that stops the run
    // with status 1.
    files.add_list("OLD", old_list + ",2,N,L,Two,P,B,F\r\n");
    files.add_list("NEW", ",3,N,L,Three,P,B,F\r\n" + std::string(300, 'x') + "\r\n");
    EXPECT_EQ(run(files).status, 1);
    // The node line written before the stop stays in the report. With no Zone or Host line before
    // it in NEW, it is placed under 0:0/0.
    EXPECT_EQ(files.reports["OUT"],
              "\r\nComparing OLD and NEW:\r\n\r\n"
              "0:0/3         (under 0:0/0): New node (Three)\r\n");
}

TEST(RunSequence, StopsAtALineWithoutItsNewlineCountingCommentLines)
{
    const std::string message =
        "Error: Line 4 (NEW) exceeds 255 characters!\nProgram terminates!\n";
    const std::pair<std::string, std::string> bad_lines[] = {
        {std::string(254, 'x') + "\r\n", "is longer than 253 characters"},
        {";" + std::string(260, 'c') + "\n", "is longer than 253 characters"},
        {"last line", "has no line end"},
    };
    for (const auto& [bad_line, cause] : bad_lines) {
        test::FakeFiles files;
        files.add_list("OLD", old_list);
        // Where the bad line does end, a valid node line follows it, so the run must stop at the
        // bad line rather than run on to end of file.
        const std::string rest = bad_line.ends_with('\n') ? ",2,N,L,S,P,B,F\r\n" : "";
        files.add_list("NEW", ";A\r\n;S\r\n,1,N,L,S,P,B,F\r\n" + bad_line + rest);
        const Outcome outcome = run(files);
        EXPECT_EQ(outcome.status, 1);
        // Every cause ends with the same "exceeds 255 characters" message and status 1.
        EXPECT_EQ(outcome.console, banner + "quorvel: NEW: line 4 " + cause + "\n" + message);
    }
}

TEST(RunSequence, ReportsTheOverLongLineBeforeAPendingReadError)
{
    test::FakeFiles files;
    // ";A\r\n" is 4 bytes and ",1,N,L,S" is 8, so the list is exactly 12 bytes. The fault at 12
    // with error 5 strikes only after the unterminated second line is read whole. The missing line
    // end is reported and the status is 1, not 5.
    files.add_list("OLD", ";A\r\n,1,N,L,S", {12, 5});
    files.add_list("NEW", new_list);
    const Outcome outcome = run(files);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.console,
              banner + "quorvel: OLD: line 2 has no line end\n"
                       "Error: Line 2 (OLD) exceeds 255 characters!\nProgram terminates!\n");
}

// Names come from whoever sent the files: an escape sequence or a CR in one
// must reach neither the report nor the console as it is. A line feed stays
// a line end, CR LF in the report.
TEST(RunSequence, ShowsControlBytesOfFileNamesAsQuestionMarks)
{
    test::FakeFiles files;
    // The ESC becomes "?" while the tab is kept.
    const std::string old_name = "OLD\x1b[2J\tLIST";
    // The CR becomes "?" while the LF stays. It is a bare LF on the console and CR LF in the
    // report.
    const std::string new_name = "NEW\rLIST\n2";
    files.add_list(old_name, old_list);
    // A fifth line without its line end stops the run, so the new name is also printed on the
    // console.
    files.add_list(new_name, new_list + ",2,N,L,S,P,B,F");
    const Outcome outcome = run(files, {old_name, new_name, "OUT"});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.console, banner + "quorvel: NEW?LIST\n2: line 5 has no line end\n"
                                        "Error: Line 5 (NEW?LIST\n2) exceeds 255 characters!\n"
                                        "Program terminates!\n");
    EXPECT_EQ(files.reports["OUT"], "\r\nComparing OLD?[2J\tLIST and NEW?LIST\r\n2:\r\n\r\n");
}

// A segment saved as UTF-8 by a Windows editor starts with a byte order
// mark; it is not data, wherever the list comes from, and only at the start.
TEST(RunSequence, PassesOverAByteOrderMarkAtTheStartOfAList)
{
    const std::string mark = "\xef\xbb\xbf";
    const std::string header_and_footer =
        "\r\nComparing OLD and NEW:\r\n\r\n\r\n...produced by Quorvel v1.11 [Windows 95/NT]\r\n";
    // A nodediff read as the new list against the marked old list. The expected report is header
    // and footer alone.
    const std::string diff = ";A old\r\nD1\r\nA1\r\n;A new\r\nC3\r\n";
    // header_and_footer.substr(0, 28) is the header up to its blank line: 2 bytes of CR LF, 22 of
    // "Comparing OLD and NEW:", then 4 more. The one difference line is spliced in there, before
    // the footer.
    const struct {
        const char* what;
        std::string old_bytes;
        std::string new_bytes;
        std::string report;
    } cases[] = {
        {"on the old list", mark + old_list, new_list, header_and_footer},
        {"on the new list", old_list, mark + new_list, header_and_footer},
        {"on a nodediff and its old list", mark + old_list, mark + diff, header_and_footer},
        // Read as data, its first byte passed over as a keyword field's, its
        // other two as node number 0, so the fields move up by one.
        {"not after the start", old_list, new_list + mark + ",2,N,L,S,P,B,F\r\n",
         header_and_footer.substr(0, 28) + "2:2433/0      (under 2:2433/0): Host to ./. (L)\r\n" +
             header_and_footer.substr(28)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::FakeFiles files;
        files.add_list("OLD", c.old_bytes);
        files.add_list("NEW", c.new_bytes);
        const Outcome outcome = run(files);
        // Every case must end in success, wherever the mark sits.
        EXPECT_EQ(outcome.status, 0);
        EXPECT_EQ(files.reports["OUT"], c.report);
    }
}

}  // namespace
}  // namespace quorvel
