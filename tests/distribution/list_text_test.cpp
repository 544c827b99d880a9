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
        EXPECT_EQ(text.peek(3).size(), 3u);
        EXPECT_EQ(test::drain(text.text()).text, list);
        ASSERT_EQ(text.reopen(), 0);
        EXPECT_EQ(test::drain(text.text()).text, list);
    }
}

// A plain list reads as it always has: a read error met while its first
// bytes are looked at comes after the bytes read before it.
TEST(ListText, KeepsAReadErrorInItsPlaceInAPlainList)
{
    test::MemoryInput file(";A list\r\n,1,N,L,S,P,B,F\r\n", 4, 10, 6);
    ListText text(file);
    ASSERT_EQ(text.open(), 0);
    text.peek(512);
    const test::Drained drained = test::drain(text.text());
    EXPECT_EQ(drained.text, ";A list\r\n,");
    EXPECT_EQ(drained.error, 6);
}

}  // namespace
}  // namespace quorvel
