#include "io/crc16.h"

#include <gtest/gtest.h>

#include <string>

#include "support/crc16_reference.h"

namespace quorvel {
namespace {

TEST(Crc16, IsTheXmodemCrc)
{
    EXPECT_EQ(crc16_update(0, "123456789"), 0x31c3);  // the published check value
    EXPECT_EQ(crc16_update(crc16_update(0, "1234"), "56789"), 0x31c3);
    EXPECT_EQ(crc16_update(0, ""), 0);
}

// Every length around the eight bytes the tables take at once and the 16 and
// 64 that carry-less folding takes, every byte value, pieces that start
// anywhere within a block, and a CRC carried in from before.
TEST(Crc16, AgreesWithTheBitByBitCrcOnEveryLengthAndPiece)
{
    std::string bytes;
    for (int i = 0; i < 1200; ++i)
        bytes += static_cast<char>((i * 97 + 13 + i / 256) % 256);
    for (std::size_t length = 0; length <= bytes.size(); ++length) {
        const std::string text = bytes.substr(length % 7, length - length % 7);
        ASSERT_EQ(crc16_update(0, text), test::crc16_bit_by_bit(text)) << length;
        const std::size_t cut = text.size() / 3;
        ASSERT_EQ(crc16_update(crc16_update(0, text.substr(0, cut)), text.substr(cut)),
                  test::crc16_bit_by_bit(text))
            << length;
    }
    // A long run after a CRC of all ones.
    const std::string prefix = "\xff\xff";
    EXPECT_EQ(crc16_update(crc16_update(0, prefix), bytes), test::crc16_bit_by_bit(prefix + bytes));
}

}  // namespace
}  // namespace quorvel
