#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quorvel {

// The CRC a list's first line claims for the rest of it. A FidoNet list and
// the edition a nodediff makes name it after the last colon of their header
// comment: ";A FidoNet Nodelist for Friday, January 3, 1997 -- Day number
// 003 : 02616".
struct ClaimedCrc {
    std::string text;  // the number as written, without the spaces around it
    // Nothing when the number is past 65535: no CRC-16 matches it, and it is
    // never wrapped into a small one.
    std::optional<std::uint16_t> value;

    bool matches(std::uint16_t crc) const { return value && *value == crc; }
};

// The CRC a first line claims: a comment whose text after its last colon is
// a decimal number, spaces allowed around it. Nothing when it claims none.
std::optional<ClaimedCrc> claimed_crc(std::string_view first_line);

// A CRC as lists write it: five decimal digits.
std::string crc_text(std::uint16_t crc);


}  // namespace quorvel
