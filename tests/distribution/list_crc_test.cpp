/*
 * Checks claimed_crc, which reads the number after the last colon of a first line starting with a
 * semicolon, and crc_text, which writes a CRC back as text.
 */
#include "distribution/list_crc.h"

#include <gtest/gtest.h>

#include <string>

namespace quorvel {
namespace {

TEST(ClaimedCrc, IsTheNumberAfterTheLastColonOfAHeaderComment)
{
    struct Case {
        std::string first_line;
        bool claims;
        std::string text;
        std::optional<std::uint16_t> value;
    };
    // A claim needs only digits after the colon, with blanks around them. A tab, a blank inside
    // the digits or a trailing letter means no claim, while digits too big for 16 bits still
    // claim, but with no value.
    const Case cases[] = {
        {";A FidoNet Nodelist for Friday, January 3, 1997 -- Day number 003 : 02616", true, "02616",
         2616},
        {";A Net 2433 : 1 : 65535", true, "65535", 65535},  // the last colon counts
        {";A Net 2433 :02616  ", true, "02616", 2616},       // spaces around it
        {";A Net 2433 : 2616 ", true, "2616", 2616},
        {";A Net 2433 : 65536", true, "65536", std::nullopt},  // never matches
        {";A Net 2433 : 18446744073709551617", true, "18446744073709551617", std::nullopt},
        {";A Net 2433 : 02616x", false, "", std::nullopt},
        {";A Net 2433 : 26 16", false, "", std::nullopt},
        {";A Net 2433 :", false, "", std::nullopt},
        {";A Net 2433 : \t2616", false, "", std::nullopt},
        {";A Net 2433, no colon", false, "", std::nullopt},
        {"Zone,2,Europe : 02616", false, "", std::nullopt},  // not a comment
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first_line);
        const std::optional<ClaimedCrc> claimed = claimed_crc(c.first_line);
        // ASSERT rather than EXPECT, so a missing claim ends the case before claimed is
        // dereferenced.
        ASSERT_EQ(claimed.has_value(), c.claims);
        if (!c.claims)
            continue;
        EXPECT_EQ(claimed->text, c.text);
        EXPECT_EQ(claimed->value, c.value);
    }
    // A number past 65535 is never wrapped into the CRC it would wrap to.
    EXPECT_FALSE(claimed_crc(";A : 68152")->matches(68152 - 65536));
}

TEST(ClaimedCrc, IsWrittenAsFiveDigits)
{
    // Padded with leading zeros to five digits: 2616 becomes "02616".
    EXPECT_EQ(crc_text(0), "00000");
    EXPECT_EQ(crc_text(2616), "02616");
    EXPECT_EQ(crc_text(65535), "65535");
}

}  // namespace
}  // namespace quorvel
