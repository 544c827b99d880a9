#pragma once

#include <cstdint>
#include <string>

namespace quorvel::test {

// The CRC-16 of a nodelist (polynomial 0x1021, initial 0), one bit at a time,
// as plainly as it can be written: the model the tool's CRC is checked by.
inline std::uint16_t crc16_bit_by_bit(const std::string& bytes)
{
    std::uint16_t crc = 0;
    for (const char c : bytes) {
        crc = static_cast<std::uint16_t>(crc ^ (static_cast<unsigned char>(c) << 8));
        for (int bit = 0; bit < 8; ++bit)
            crc = static_cast<std::uint16_t>((crc & 0x8000) != 0 ? (crc << 1) ^ 0x1021 : crc << 1);
    }
    return crc;
}

}  // namespace quorvel::test
