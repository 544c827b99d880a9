#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "io/platform.h"

namespace quorvel {

// Reads a source to its end onto the end of bytes, straight into the
// string, as long as they stay within limit: false where the source holds
// more, with the bytes read so far, the last read's past the limit
// included, left in bytes. A read error ends it, kept in error.
inline bool read_into(ByteSource& source, std::string& bytes, std::size_t limit,
                      std::int32_t& error)
{
    // Room is made a step ahead and kept across reads that leave some, so
    // each byte is cleared once before it is read over.
    constexpr std::size_t step = 64 * 1024;
    std::size_t filled = bytes.size();
    for (;;) {
        if (bytes.size() - filled < step / 2)
            bytes.resize(filled + step);
        const IoResult result = source.read({bytes.data() + filled, bytes.size() - filled});
        filled += result.bytes;
        error = result.error;
        if (result.error != 0 || result.bytes == 0 || filled > limit) {
            bytes.resize(filled);
            return result.error != 0 || filled <= limit;
        }
    }
}

}  // namespace quorvel
