// The files a keeper ends up holding when something went wrong upstream: a
// list cut off or edited after its header was made, a file that is no list
// at all. None of them may pass for a week's changes.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/archives.h"
#include "support/crc16_reference.h"
#include "support/fault_lists.h"
#include "support/temp_dir.h"
#include "support/tool_runner.h"

namespace quorvel {
namespace {

using test::banner;
namespace lists = test::fault_lists;

// A list as published: its first line names the CRC of the lines after it.
std::string published(const std::string& body)
{
    // crc16_bit_by_bit returns at most 65535, five digits, so the padding length is never
    // negative; a CRC of 7, for example, becomes 00007.
    const std::string crc = std::to_string(test::crc16_bit_by_bit(body));
    return ";A Nodelist for day 003 : " + std::string(5 - crc.size(), '0') + crc + "\r\n" + body +
           "\x1a";
}

// The same list, its header claiming another CRC.
std::string with_wrong_crc(const std::string& body)
{
    // The body is left unchanged and only the claim is wrong, so any failure comes from the CRC
    // check and not from the lines.
    return ";A Nodelist for day 003 : 00001\r\n" + body + "\x1a";
}

// Gives the same five-digit zero-padded form as published(), so messages can be built from the
// same values the header holds.
std::string crc_of(const std::string& body)
{
    const std::string crc = std::to_string(test::crc16_bit_by_bit(body));
    return std::string(5 - crc.size(), '0') + crc;
}

std::string lf_only(std::string text)
{
    // Every CR goes, the header's included, which makes the CRC check read files whose lines end
    // in LF alone.
    std::erase(text, '\r');
    return text;
}

// Written to OUT beforehand by the refusal tests so they can check that the file was not touched.
const std::string earlier_report = "last week's report\r\n";

// A CRC fault does not stop the run: the report is written in full, and only the exit status 23
// and the messages show that something failed.
TEST(BrokenWeeks, AListThatFailsItsCrcIsComparedWholeAndEndsWith23)
{
    const std::string old_body = lists::old_list;
    const std::string new_body = lists::new_list;
    // Both claims use the CRC as it is printed, five digits with zero padding, against the 00001
    // that with_wrong_crc wrote.
    const std::string old_claim = "quorvel: OLD: the list's CRC is " + crc_of(old_body) +
                                  ", its first line says 00001\n";
    const std::string new_claim = "quorvel: NEW: the list's CRC is " + crc_of(new_body) +
                                  ", its first line says 00001\n";
    // Cut off at a line end, as a broken download is: the header still
    // claims the whole list's CRC.
    const std::string whole_new = published(new_body + ",4,N,L,Four,P,B,F\r\n");
    // Cuts at the start of the fourth node line, so the file ends at a line end and loses its
    // Ctrl-Z, while the header still names the CRC of the whole body.
    const std::string cut_new = whole_new.substr(0, whole_new.find(",4,N,L"));
    const std::string cut_claim = "quorvel: NEW: the list's CRC is " + crc_of(new_body) +
                                  ", its first line says " +
                                  crc_of(new_body + ",4,N,L,Four,P,B,F\r\n") + "\n";
    struct Case {
        const char* what;
        std::string old_file;
        std::string new_file;
        std::string causes;  // empty: both lists match their CRC
    };
    const Case cases[] = {
        {"both lists match", published(old_body), published(new_body), ""},
        {"both match, stored with LF line ends", lf_only(published(old_body)),
         lf_only(published(new_body)), ""},
        {"both match, packed", test::gzip_member(published(old_body)),
         test::zip_archive({{"NODELIST.003", published(new_body)}}), ""},
        {"the old list fails", with_wrong_crc(old_body), published(new_body), old_claim},
        {"the new list fails", published(old_body), with_wrong_crc(new_body), new_claim},
        {"both fail", with_wrong_crc(old_body), with_wrong_crc(new_body), old_claim + new_claim},
        {"the new list fails, stored with LF line ends", published(old_body),
         lf_only(with_wrong_crc(new_body)), new_claim},
        {"the new list fails, zipped", published(old_body),
         test::zip_archive({{"NODELIST.003", with_wrong_crc(new_body)}}), new_claim},
        {"the old list fails, gzipped", test::gzip_member(with_wrong_crc(old_body)),
         published(new_body), old_claim},
        {"the new list is cut off at a line end", published(old_body), cut_new, cut_claim},
    };
    // Each case runs in a fresh directory, so a report from one case cannot be mistaken for the
    // next one's.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const test::TempDir dir;
        test::write_file(dir / "OLD", c.old_file);
        test::write_file(dir / "NEW", c.new_file);
        const test::ToolRun run = test::run_tool(dir.path(), {"OLD", "NEW", "OUT"});
        // 23 if any cause is expected, otherwise 0.
        EXPECT_EQ(run.status, c.causes.empty() ? 0 : 23);
        // The order is fixed: banner, comparison summary, then the OLD cause before the NEW cause,
        // and the closing error text only when there is a fault.
        EXPECT_EQ(run.standard_error,
                  banner + lists::summary + c.causes +
                      (c.causes.empty() ? "" : lists::io_error(23)));
        // The same report in every case, which shows that the CRC result never changes the
        // comparison.
        EXPECT_EQ(test::read_file(dir / "OUT"), lists::report);
    }
}

// A fault that ends the run early wins over a CRC that does not match.
TEST(BrokenWeeks, AnEarlierStopWinsOverAFailedCrc)
{
    const test::TempDir dir;
    test::write_file(dir / "OLD", with_wrong_crc(lists::old_list));
    // NEW names a file that does not exist.
    const test::ToolRun run = test::run_tool(dir.path(), {"OLD", "GONE", "OUT"});
    // Status 1 from the missing file, and the message for OLD's wrong CRC is never printed; the
    // run stops before the CRC result is reported.
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.standard_error, banner + "quorvel: GONE: not found\n" + lists::io_error(1));
}

TEST(BrokenWeeks, AFileThatIsNoListIsRefusedBeforeAnythingIsWritten)
{
    // A sound list for the side that is not under test.
    const std::string list = published(lists::new_list);
    // 300 dots make one line longer than the limit, so the page is recognised as HTML before any
    // line rule applies.
    const std::string html =
        "<!DOCTYPE html>\r\n<html><head><title>404 Not Found</title></head>\r\n<body>" +
        std::string(300, '.') + "</body></html>\r\n";
    using namespace std::string_literals;
    struct Case {
        const char* what;
        std::string file;
        std::string cause;
    };
    const Case cases[] = {
        {"zero bytes", "", "not a nodelist: empty"},
        {"an HTML page saved under the list's name, one line too long", html,
         "not a nodelist: an HTML page"},
        {"an ARC archive cut off in its first header", "\x1a\x08NODELIST.003\0\x10\0\0\0"s,
         "a damaged archive: cut off in a header"},
        {"a 7z archive", "7z\xbc\xaf\x27\x1c\0\x04\x8d\x9b"s, "not a nodelist: a 7z archive"},
        {"an LZH archive", "\x2a\x3a-lh5-\x10\0\0\0"s, "not a nodelist: an LZH archive"},
        {"a zip inside a gzip stream",
         test::gzip_member(test::zip_archive({{"NODELIST.003", list}})),
         "not a nodelist: a ZIP archive inside a gzip stream"},
        {"a pack in a pack in a pack, one level too deep",
         test::zip_archive({{"INFO.ZIP",
                             test::zip_archive({{"NODELIST.Z03",
                                                 test::zip_archive({{"NODELIST.003", list}})}})}}),
         "not a nodelist: a ZIP archive inside a ZIP archive"},
        {"a zipped mail", test::zip_archive({{"NODELIST.003", "From: hub\r\nSubject: x\r\n"}}),
         "not a nodelist: line 1 does not begin like an entry"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each bad file is tried on both sides, so the old list and the new list are checked by
        // the same rules.
        for (const std::string which : {"OLD", "NEW"}) {
            const test::TempDir dir;
            test::write_file(dir / "OLD", which == "OLD" ? c.file : list);
            test::write_file(dir / "NEW", which == "NEW" ? c.file : list);
            test::write_file(dir / "OUT", earlier_report);
            // An old list is refused before the new list is opened.
            const std::string new_name = which == "OLD" ? "GONE" : "NEW";
            const test::ToolRun run = test::run_tool(dir.path(), {"OLD", new_name, "OUT"});
            EXPECT_EQ(run.status, 3) << which;
            EXPECT_EQ(run.standard_error,
                      banner + "quorvel: " + which + ": " + c.cause + "\n" + lists::io_error(3))
                << which;
            // A refusal leaves an earlier report exactly as it was.
            EXPECT_EQ(test::read_file(dir / "OUT"), earlier_report) << which;
        }
    }
}

}  // namespace
}  // namespace quorvel
