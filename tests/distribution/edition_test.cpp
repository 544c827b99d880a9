#include "distribution/edition.h"

#include <gtest/gtest.h>

#include <string>

#include "support/archives.h"
#include "support/drain.h"
#include "support/fake_files.h"

namespace quorvel {
namespace {

const std::string old_list = ";A list\r\n,1,A,L,S,P,B,F\r\n,2,A,L,S,P,B,F\r\n\x1a";
const std::string nodediff =
    ";A list\r\nA1\r\n;A next : 18916\r\nD1\r\nC1\r\nA1\r\n,3,A,L,S,P,B,F\r\nD1\r\n";
const std::string new_edition = ";A next : 18916\r\n,1,A,L,S,P,B,F\r\n,3,A,L,S,P,B,F\r\n";

TEST(Edition, GivesTheTextOfEachFormAndTheFilesItStillReads)
{
    struct Case {
        const char* what;
        std::string new_file;
        std::string text;
        std::size_t open_files;
    };
    const Case cases[] = {
        {"a plain list", old_list, old_list, 1},
        {"a packed list", test::zip_archive({{"NODELIST.003", old_list}}), old_list, 1},
        {"a nodediff, with the old list it is applied to", nodediff, new_edition, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::FakeFiles files;
        files.add_list("OLD", old_list);
        files.add_list("NEW", c.new_file);
        Edition edition;
        ASSERT_EQ(edition.open_new(files, "NEW", "OLD").error, 0);
        EXPECT_EQ(test::drain(edition.text()).text, c.text);
        EXPECT_EQ(edition.files().size(), c.open_files);
        EXPECT_EQ(edition.close(), 0);
    }
}

TEST(Edition, RefusesANodediffAsTheOldListAndOneThatDoesNotFit)
{
    test::FakeFiles files;
    files.add_list("OLD", old_list);
    files.add_list("DIFF", nodediff);
    files.add_list("MISFIT", ";Another list\r\nC3\r\n");
    Edition as_old;
    const EditionFault refused = as_old.open_old(files, "DIFF");
    EXPECT_EQ(refused.error, 3);
    EXPECT_EQ(refused.cause, "a nodediff, not a list: it can only be the new list");
    Edition misfit;
    const EditionFault other_list = misfit.open_new(files, "MISFIT", "OLD");
    EXPECT_EQ(other_list.error, 3);
    EXPECT_EQ(other_list.cause, "a nodediff for another list: its first line is not the old list's");
    EXPECT_FALSE(other_list.in_old_list);
    Edition missing_old;
    const EditionFault gone = missing_old.open_new(files, "DIFF", "GONE");
    EXPECT_EQ(gone.error, 1);
    EXPECT_TRUE(gone.in_old_list);
    // A read error of either file while the nodediff is checked names that file.
    files.add_list("BROKEN OLD", old_list, {12, 6});
    files.add_list("BROKEN DIFF", nodediff, {20, 6});
    Edition old_fails;
    const EditionFault old_fault = old_fails.open_new(files, "DIFF", "BROKEN OLD");
    EXPECT_EQ(old_fault.error, 6);
    EXPECT_EQ(old_fault.cause, "access denied");
    EXPECT_TRUE(old_fault.in_old_list);
    Edition diff_fails;
    const EditionFault diff_fault = diff_fails.open_new(files, "BROKEN DIFF", "OLD");
    EXPECT_EQ(diff_fault.error, 6);
    EXPECT_FALSE(diff_fault.in_old_list);
}

// A nodediff's edition and a packed list are read whole by the line rules
// before the run goes on: a faulty line is named as the pass would name it,
// in the nodediff by its line there.
TEST(Edition, FindsALineFaultOfANewListThatIsCheckedWhole)
{
    const std::string long_line(254, 'x');
    struct Case {
        const char* what;
        std::string new_file;
        std::uint64_t line;
        std::string cause;
    };
    const Case cases[] = {
        {"an added line too long", ";A list\r\nC2\r\nA1\r\n" + long_line + "\r\nD1\r\n", 4,
         "line 4 is longer than 253 characters"},
        {"an added line holding a NUL",
         ";A list\r\nC3\r\nA1\r\n,3" + std::string(1, '\0') + "x\r\n", 4, "line 4 holds a NUL byte"},
        {"a packed list's line too long",
         test::zip_archive({{"NODELIST.003", ";A\r\n,1\r\n" + long_line + "\r\n"}}), 3,
         "line 3 is longer than 253 characters"},
        {"a packed list's last line without its end",
         test::gzip_member(";A\r\n,1,A,L,S,P,B,F"), 2, "line 2 has no line end"},
        {"a packed list's line cut off by a Ctrl-Z", test::gzip_member(";A\r\n,1,A\x1a,L\r\n"), 2,
         "line 2 is cut off by a Ctrl-Z"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::FakeFiles files;
        files.add_list("OLD", old_list);
        files.add_list("NEW", c.new_file);
        Edition edition;
        const EditionFault fault = edition.open_new(files, "NEW", "OLD");
        EXPECT_EQ(fault.error, 1);
        EXPECT_EQ(fault.line, c.line);
        EXPECT_EQ(fault.cause, c.cause);
    }
}

// A new list's text is kept as it is checked and compared from memory, up to
// a limit; past it, the list is read again for the pass, and the same text
// comes out.
TEST(Edition, KeepsANewListsTextWithinItsLimitAndReadsItAgainPastIt)
{
    std::string big = ";A big list\r\n";
    while (big.size() <= Edition::largest_held)
        big += ",1,Node,Town,Sysop,-Unpublished-,300,CM\r\n";
    for (const std::string& text : {old_list, big}) {
        SCOPED_TRACE(text.size());
        test::FakeFiles files;
        files.add_list("OLD", old_list);
        files.add_list("NEW", test::gzip_member(text));
        Edition edition;
        ASSERT_EQ(edition.open_new(files, "NEW", "OLD").error, 0);
        // Compared whole: a failure must not print 12 MiB.
        EXPECT_TRUE(test::drain(edition.text(), 1 << 16).text == text);
    }
}

// The same for the edition a nodediff makes: made whole in memory within the
// limit; past it, checked to its end all the same, a faulty line or a misfit
// at the very end included, and made again for the pass.
TEST(Edition, MakesANodediffsEditionWholeWithinTheLimitAndChecksItToItsEndPastIt)
{
    // The big list's lines fill the limit exactly, then one more follows.
    const std::string line = ",1,Node,Town,Sysop,-Unpublished-,300,CM\r\n";
    std::string big = ";A big list";
    big.append((Edition::largest_held - big.size() - 2) % line.size(), ' ').append("\r\n");
    std::size_t lines = 1;
    while (big.size() < Edition::largest_held) {
        big += line;
        ++lines;
    }
    ASSERT_EQ(big.size(), Edition::largest_held);
    big += line;
    ++lines;
    for (const std::string& old : {old_list, big}) {
        const std::size_t old_lines = old == big ? lines : 3;
        const std::string first = old.substr(0, old.find('\n') + 1);
        const std::string copy = first + "C" + std::to_string(old_lines) + "\r\n";
        const std::string too_long = copy + "A1\r\n" + std::string(300, 'x') + "\r\n";
        // Past the old list's end only once every line has been copied.
        const std::string past_the_end = copy + "D1\r\n";
        SCOPED_TRACE(old.size());
        test::FakeFiles files;
        files.add_list("OLD", old);
        files.add_list("COPY", copy);
        files.add_list("TOO_LONG", too_long);
        files.add_list("PAST_THE_END", past_the_end);
        Edition copied;
        ASSERT_EQ(copied.open_new(files, "COPY", "OLD").error, 0);
        EXPECT_TRUE(test::drain(copied.text(), 1 << 16).text == old.substr(0, old.find('\x1a')));
        Edition faulty;
        const EditionFault fault = faulty.open_new(files, "TOO_LONG", "OLD");
        EXPECT_EQ(fault.error, 1);
        EXPECT_EQ(fault.line, 4u);
        Edition misfit;
        const EditionFault misfit_fault = misfit.open_new(files, "PAST_THE_END", "OLD");
        EXPECT_EQ(misfit_fault.error, 3);
        EXPECT_EQ(misfit_fault.cause, "the command on line 3 runs past the old list's end");
    }
}

TEST(Edition, NamesALineFaultOfAPlainListByItsOwnLine)
{
    test::FakeFiles files;
    files.add_list("OLD", old_list);
    Edition plain;
    ASSERT_EQ(plain.open_new(files, "OLD", "OLD").error, 0);
    EXPECT_EQ(plain.line_to_name(3), 3u);
}

}  // namespace
}  // namespace quorvel
