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
        ASSERT_EQ(edition.open_new(files, "NEW", "OLD"), 0);
        EXPECT_EQ(test::drain(edition.text()).text, c.text);
        EXPECT_EQ(edition.open_files().size(), c.open_files);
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
    EXPECT_EQ(as_old.open_old(files, "DIFF"), 3);
    Edition misfit;
    EXPECT_EQ(misfit.open_new(files, "MISFIT", "OLD"), 3);
    Edition missing_old;
    EXPECT_EQ(missing_old.open_new(files, "DIFF", "GONE"), 1);
}

TEST(Edition, NamesALineFaultOfAnAddedLineByItsLineInTheNodediff)
{
    test::FakeFiles files;
    files.add_list("OLD", old_list);
    files.add_list("DIFF", ";A list\r\nC2\r\nA1\r\n" + std::string(254, 'x') + "\r\nD1\r\n");
    Edition edition;
    ASSERT_EQ(edition.open_new(files, "DIFF", "OLD"), 0);
    test::drain(edition.text());  // the pass has read past the faulty line
    EXPECT_EQ(edition.line_to_name(3), 4u);
    Edition plain;
    ASSERT_EQ(plain.open_new(files, "OLD", "OLD"), 0);
    EXPECT_EQ(plain.line_to_name(3), 3u);
}

}  // namespace
}  // namespace quorvel
