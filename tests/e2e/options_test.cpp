// The options before the three names: --help and --version on standard
// output, and --edition, which keeps the new edition as a file.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/archives.h"
#include "support/fault_lists.h"
#include "support/temp_dir.h"
#include "support/tool_runner.h"

namespace quorvel {
namespace {

namespace fs = std::filesystem;
using test::banner;
namespace lists = test::fault_lists;

// The usage text that wrong arguments bring: the cases below expect it on standard error after the
// banner, never on standard output.
const std::string usage =
    "Aufruf:   QUORVEL NetWork-File(old) NetWork-File(new) Output\n"
    "Beispiel: QUORVEL NET2433.159       NET2433.166       NET2433.DIF\n";

// Option order decides the outcome: --version before an unknown option still exits 0 with the
// version, while --bogus before the three names, or --version after them, gives the usage text and
// status 1.
TEST(Options, HelpAndVersionGoToStandardOutput)
{
    // One folder serves every case because no run here may create anything in it; the final check
    // that it is still empty covers the "--bogus OLD NEW OUT" case, whose files do not exist and
    // are never opened or created.
    const test::TempDir dir;
    struct Case {
        std::vector<std::string> arguments;
        int status;
        std::string standard_output;
        std::string standard_error;  // after the banner
    };
    const Case cases[] = {
        {{"--version"}, 0, "quorvel 1.11\n", ""},
        {{"--help"}, 0,
         usage + "\nOptions, before the three names:\n"
                 "  --edition=FILE  also write the new edition to FILE: the list the new file\n"
                 "                  holds, unpacked, or the edition a nodediff makes\n"
                 "  --help          show this text\n"
                 "  --version       show the version\n"
                 "  --              end the options\n",
         ""},
        {{"--version", "--bogus"}, 0, "quorvel 1.11\n", ""},
        {{"--bogus", "OLD", "NEW", "OUT"}, 1, "", usage},
        {{"OLD", "NEW", "OUT", "--version"}, 1, "", usage},
    };
    for (const Case& c : cases) {
        // The first argument labels a failure; both --version cases carry the same label, and the
        // status and output expectations tell them apart.
        SCOPED_TRACE(c.arguments.front());
        const test::ToolRun run = test::run_tool(dir.path(), c.arguments);
        EXPECT_EQ(run.status, c.status);
        // On Windows standard output is expected in text mode, so a CR goes before each LF: for
        // "a\n" the LF is found at 1, the CR is inserted there, the LF moves to 2, and the next
        // search starts at 3, past it.
        std::string output = c.standard_output;
#ifdef _WIN32
        for (std::size_t at = output.find('\n'); at != std::string::npos; at = output.find('\n', at + 2))
            output.insert(at, "\r");
#endif
        EXPECT_EQ(run.standard_output, output);
        // The banner is written even for --help and --version, so standard error is never empty.
        EXPECT_EQ(run.standard_error, banner + c.standard_error);
    }
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

// A keeper who receives only nodediffs keeps each week's edition for the
// next: it is written whole, byte for byte as published, CR LF and a
// Ctrl-Z, and replaces what was there.
TEST(Options, EditionKeepsTheListTheNewFileMakes)
{
    // The old list as published, with CR LF and an ending Ctrl-Z; its first line is the one the
    // nodediff below must match.
    const std::string old_list = ";A Old\r\n" + lists::old_list + "\x1a";
    // The edition the nodediff should rebuild from old_list; the Ctrl-Z at its end is not in the
    // diff, so the kept file only matches if the tool adds it.
    const std::string edition = ";A New\r\n" + lists::new_list + "\x1a";
    // A nodediff of D (delete), A (add) and C (copy) commands with line counts: it drops the old
    // header line, adds ";A New", copies two lines, deletes two and adds the two node lines that
    // follow.
    const std::string diff = ";A Old\r\nD1\r\nA1\r\n;A New\r\nC2\r\nD2\r\nA2\r\n"
                             ",1,N,L,Uno,P,B,F\r\n,3,N,L,Three,P,B,F\r\n";
    // LF-only lines with no Ctrl-Z, used to show that a zipped member and a plain list are kept
    // exactly as they are, with no CRs added.
    const std::string lf_list = ";A New\n" + std::string("Zone,2,Z,L,ZS,P,B,F\nHost,2433,N,L,HS,P,B,F\n") +
                                ",1,N,L,Uno,P,B,F\n,3,N,L,Three,P,B,F\n";
    const struct {
        const char* what;
        std::string new_file;
        std::string kept;
    } cases[] = {
        {"a nodediff's edition", diff, edition},
        {"a zipped list's member", test::zip_archive({{"NODELIST.003", lf_list}}), lf_list},
        {"a plain list as it is", lf_list + "\x1a" + "after", lf_list + "\x1a" + "after"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const test::TempDir dir;
        test::write_file(dir / "OLD", old_list);
        test::write_file(dir / "NEW", c.new_file);
        // KEPT already holds other bytes, so the comparison below proves it is replaced rather
        // than left or appended to.
        test::write_file(dir / "KEPT", "last week's edition");
        const test::ToolRun run = test::run_tool(dir.path(), {"--edition=KEPT", "OLD", "NEW", "OUT"});
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(test::read_file(dir / "KEPT"), c.kept);
        // OLD, NEW, KEPT and OUT: any fifth entry would be a file left behind while writing the
        // edition.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 4);
    }
}

TEST(Options, EditionIsNeverAListNorTheReportNorWrittenByAFailedRun)
{
    const std::string old_list = ";A Old\r\n" + lists::old_list;
    const std::string diff = ";A Old\r\nD1\r\nA1\r\n;A New\r\nC2\r\nD2\r\nA2\r\n"
                             ",1,N,L,Uno,P,B,F\r\n,3,N,L,Three,P,B,F\r\n";
    // Builds the expected error: the tool's own line naming the refused file and its cause,
    // followed by the line io_error gives for that number.
    const auto failed = [](const std::string& file, const std::string& cause, int number) {
        return "quorvel: " + file + ": " + cause + "\n" + lists::io_error(number);
    };
    const struct {
        const char* what;
        std::string new_file;
        std::string edition;
        int status;
        std::string standard_error;  // after the banner
    } cases[] = {
        {"the old list", lists::new_list, "OLD", test::status_minus_one,
         failed("OLD", "the edition would be the old list", -1)},
        {"the new list", lists::new_list, "NEW", test::status_minus_one,
         failed("NEW", "the edition would be the new list", -1)},
        {"the nodediff", diff, "NEW", test::status_minus_one,
         failed("NEW", "the edition would be the nodediff", -1)},
        {"the new list by a hard link", lists::new_list, "LINK", test::status_minus_one,
         failed("LINK", "the edition would be the new list", -1)},
        {"the report", lists::new_list, "OUT", test::status_minus_one,
         failed("OUT", "the edition would be the report", -1)},
        {"in a folder that does not exist", lists::new_list, "GONE/KEPT", 1,
         failed("GONE/KEPT", "the folder does not exist", 1)},
        {"a run that fails", lists::new_list + ",9", "KEPT", 1,
         "quorvel: NEW: line 5 has no line end\n"
         "Error: Line 5 (NEW) exceeds 255 characters!\nProgram terminates!\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const test::TempDir dir;
        test::write_file(dir / "OLD", old_list);
        test::write_file(dir / "NEW", c.new_file);
        // LINK exists in every case, so an edition named LINK must be recognised as the new list
        // through the file it points at, not by its name.
        fs::create_hard_link(dir / "NEW", dir / "LINK");
        const test::ToolRun run =
            test::run_tool(dir.path(), {"--edition=" + c.edition, "OLD", "NEW", "OUT"});
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.standard_error, banner + c.standard_error);
        // Neither input may be touched, not even when the edition names it.
        EXPECT_EQ(test::read_file(dir / "OLD"), old_list);
        EXPECT_EQ(test::read_file(dir / "NEW"), c.new_file);
        // No case may produce KEPT: the refused cases name some other file, and the failing run
        // must not write the edition at all.
        EXPECT_FALSE(fs::exists(dir / "KEPT"));
        // OLD, NEW, LINK and the report: no temporary file is left behind.
        std::size_t files = 0;
        // Only regular files are counted; GONE is never created, so it cannot be counted here.
        for (const auto& entry : fs::directory_iterator(dir.path()))
            files += entry.is_regular_file() ? 1u : 0u;
        EXPECT_EQ(files, 4u);
    }
}

}  // namespace
}  // namespace quorvel
