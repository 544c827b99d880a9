#include "distribution/crc16.h"

#include <array>

namespace quorvel {

namespace {

// tables[0] is the usual table of one byte's CRC; tables[k] gives the CRC of
// a byte followed by k zero bytes, so that eight bytes are taken at once
// ("slicing by eight"). A world list is checked twice per run, which made
// the CRC taken a byte at a time the larger part of applying a nodediff.
using Tables = std::array<std::array<std::uint16_t, 256>, 8>;

constexpr Tables make_tables()
{
    Tables tables{};
    for (std::uint32_t byte = 0; byte < 256; ++byte) {
        std::uint32_t crc = byte << 8;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000u) != 0 ? (crc << 1) ^ 0x1021u : crc << 1;
        tables[0][byte] = static_cast<std::uint16_t>(crc);
    }
    for (std::size_t k = 1; k < tables.size(); ++k)
        for (std::size_t byte = 0; byte < 256; ++byte) {
            const std::uint16_t previous = tables[k - 1][byte];
            tables[k][byte] =
                static_cast<std::uint16_t>((previous << 8) ^ tables[0][previous >> 8]);
        }
    return tables;
}

constexpr Tables tables = make_tables();

std::uint8_t byte_at(std::string_view bytes, std::size_t i)
{
    return static_cast<unsigned char>(bytes[i]);
}

}  // namespace

std::uint16_t crc16_update(std::uint16_t crc, std::string_view bytes)
{
    std::size_t i = 0;
    for (; i + 8 <= bytes.size(); i += 8) {
        crc = static_cast<std::uint16_t>(
            tables[7][byte_at(bytes, i) ^ (crc >> 8)] ^ tables[6][byte_at(bytes, i + 1) ^ (crc & 0xff)] ^
            tables[5][byte_at(bytes, i + 2)] ^ tables[4][byte_at(bytes, i + 3)] ^
            tables[3][byte_at(bytes, i + 4)] ^ tables[2][byte_at(bytes, i + 5)] ^
            tables[1][byte_at(bytes, i + 6)] ^ tables[0][byte_at(bytes, i + 7)]);
    }
    for (; i < bytes.size(); ++i) {
        const auto index = static_cast<std::uint8_t>((crc >> 8) ^ byte_at(bytes, i));
        crc = static_cast<std::uint16_t>((crc << 8) ^ tables[0][index]);
    }
    return crc;
}

}  // namespace quorvel
