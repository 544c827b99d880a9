#pragma once

#include <cstdint>
#include <string_view>

namespace quorvel {

// The CRC-16 a nodelist's header line gives for the lines after it:
// polynomial 0x1021, initial value 0, no reflection, no final XOR. Where the
// processor multiplies without carries (x86-64 with PCLMULQDQ), long runs of
// bytes are folded 64 at a time; elsewhere, and for short runs, tables take
// eight bytes at a time.
std::uint16_t crc16_update(std::uint16_t crc, std::string_view bytes);

}  // namespace quorvel
