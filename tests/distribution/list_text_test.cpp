/*
 * Checks ListText, which tells a file's form from its first bytes, gives the list's text through
 * text() and can read it again after reopen(). A list packed once more inside a ZIP is opened one
 * level deeper, with packed_in naming the inner form. From a file that cannot seek, such as
 * PipeInput, a packed list or a nodediff is read once into memory up to largest_in_memory so that
 * reopen works. A plain list instead streams through and cannot be reopened.
 */
#include "distribution/list_text.h"

#include <gtest/gtest.h>

#include <string>

#include "support/archives.h"
#include "support/drain.h"
#include "support/memory_streams.h"

namespace quorvel {
namespace {

TEST(ListText, TellsTheFormByTheFirstBytes)
{
    // A ZIP needs one of the two full four-byte signatures shown; three of those bytes, another PK
    // signature or an empty view fall back to Plain.
    EXPECT_EQ(form_of(std::string_view("PK\x03\x04rest")), ListForm::Zip);
    EXPECT_EQ(form_of(std::string_view("PK\x05\x06")), ListForm::Zip);
    EXPECT_EQ(form_of(std::string_view("\x1f\x8b\x08")), ListForm::Gzip);
    EXPECT_EQ(form_of(std::string_view("PK\x03")), ListForm::Plain);
    EXPECT_EQ(form_of(std::string_view("PK\x01\x02")), ListForm::Plain);
    EXPECT_EQ(form_of(std::string_view("\x1f")), ListForm::Plain);
    EXPECT_EQ(form_of(std::string_view(";A list")), ListForm::Plain);
    EXPECT_EQ(form_of(std::string_view("")), ListForm::Plain);
}

TEST(ListText, GivesTheSameTextInEveryFormAndAgainAfterReopening)
{
    const std::string list = ";A list\r\n,1,N,L,Sysop_One,P,B,F\r\n\x1a";
    for (const std::string& file_bytes :
         {list, test::zip_archive({{"NODELIST.003", list}}), test::gzip_member(list)}) {
        test::MemoryInput file(file_bytes, 2);
        ListText text(file);
        ASSERT_EQ(text.open(), 0);
        // peek must leave the bytes unread: the drain after it still starts from the first byte.
        const std::span<const char> first = text.peek(3);
        ASSERT_GE(first.size(), 3u);
        EXPECT_EQ(std::string_view(first.data(), 3), ";A ");
        EXPECT_EQ(test::drain(text.text()).text, list);
        ASSERT_EQ(text.reopen(), 0);
        EXPECT_EQ(test::drain(text.text()).text, list);
    }
}

// A list packed once more, in an info pack, is opened in turn; one level
// only, so a pack in a pack in a pack gives the innermost archive's bytes,
// which are no list.
TEST(ListText, OpensAListPackedOnceMoreOneLevelDeep)
{
    const std::string list = ";A list\r\n,1,N,L,Sysop_One,P,B,F\r\n\x1a";
    const std::string zipped = test::zip_archive({{"NODELIST.003", list}});
    const std::string twice = test::zip_archive({{"NODELIST.Z03", zipped, 0}});
    const struct {
        const char* what;
        std::string file;
        std::string text;
        std::string_view packed_in;
    } cases[] = {
        {"a ZIP in a ZIP", twice, list, "a ZIP archive"},
        {"a gzip stream in an info pack",
         test::zip_archive({{"FILE_ID.DIZ", "a list"}, {"NODELIST.GZ", test::gzip_member(list)}}),
         list, "a gzip stream"},
        {"a ZIP in a ZIP in a ZIP", test::zip_archive({{"INFO.ZIP", twice}}), zipped,
         "a ZIP archive"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::MemoryInput file(c.file, 3);
        ListText text(file);
        ASSERT_EQ(text.open(), 0);
        // form() names the outer file's form, and packed_in() what was found inside it.
        EXPECT_EQ(text.form(), ListForm::Zip);
        EXPECT_EQ(text.packed_in(), c.packed_in);
        EXPECT_EQ(test::drain(text.text()).text, c.text);
        ASSERT_EQ(text.reopen(), 0);
        EXPECT_EQ(test::drain(text.text()).text, c.text);
    }
}

// A file that can neither tell its size nor seek, as a pipe.
class PipeInput final : public InputStream {
public:
    explicit PipeInput(std::string bytes) : bytes_(std::move(bytes), 4093) {}
    IoResult read(std::span<char> buffer) override { return bytes_.read(buffer); }
    // seek and size both fail with -1, so ListText can neither rewind nor learn the length up
    // front.
    std::int32_t seek(std::uint64_t) override { return -1; }
    SizeResult size() override { return {0, -1}; }
    std::int32_t close() override { return 0; }

private:
    test::MemoryInput bytes_;
};

TEST(ListText, ReadsAPackedListOrANodediffFromAPipeOnceIntoMemory)
{
    const std::string list = ";A list\r\n,1,N,L,Sysop_One,P,B,F\r\n\x1a";
    const std::string diff = ";A list\r\nC2\r\n";
    // The last pair starts with a UTF-8 byte order mark, and the text comes out without it.
    for (const auto& [file_bytes, text] :
         {std::pair{test::zip_archive({{"NODELIST.003", list}}), list},
          {test::gzip_member(list), list}, {diff, diff}, {"\xef\xbb\xbf" + diff, diff}}) {
        SCOPED_TRACE(text);
        PipeInput pipe(file_bytes);
        ListText piped(pipe);
        ASSERT_EQ(piped.open(), 0);
        EXPECT_EQ(test::drain(piped.text()).text, text);
        ASSERT_EQ(piped.reopen(), 0);  // from memory
        EXPECT_EQ(test::drain(piped.text()).text, text);
    }
    // A plain list is read as it comes, once.
    PipeInput plain(list);
    ListText text(plain);
    ASSERT_EQ(text.open(), 0);
    EXPECT_EQ(test::drain(text.text()).text, list);
    // Nothing of a plain list is held, so reopen has nothing to give and fails.
    EXPECT_EQ(text.reopen(), -1);
}

TEST(ListText, HoldsNoMoreThanItsLimitFromAPipe)
{
    std::string diff = ";A list\r\nC2\r\n";
    // One byte past the limit, so open fails with -1 and a cause naming the limit.
    diff.resize(ListText::largest_in_memory + 1, 'x');
    PipeInput pipe(std::move(diff));
    ListText text(pipe);
    EXPECT_EQ(text.open(), -1);
    EXPECT_EQ(text.cause(), "a packed list or a nodediff through a pipe may hold at most 64 MiB");
}

// A plain list reads as it always has: a read error met while its first
// bytes are looked at comes after the bytes read before it.
TEST(ListText, KeepsAReadErrorInItsPlaceInAPlainList)
{
    test::MemoryInput file(";A list\r\n,1,N,L,S,P,B,F\r\n", 4, 10, 6);
    ListText text(file);
    ASSERT_EQ(text.open(), 0);
    // The peek reaches past the failing read, but the error is held back until the drain gets
    // there, after the ten bytes read before it.
    text.peek(512);
    const test::Drained drained = test::drain(text.text());
    EXPECT_EQ(drained.text, ";A list\r\n,");
    EXPECT_EQ(drained.error, 6);
}

}  // namespace
}  // namespace quorvel
