#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "io/platform.h"

namespace quorvel {

// Reads a source to its end into bytes, as long as they stay within limit:
// false where the source holds more. A read error ends it, kept in error.
inline bool read_into(ByteSource& source, std::string& bytes, std::size_t limit,
                      std::int32_t& error)
{
    std::vector<char> buffer(64 * 1024);
    for (;;) {
        const IoResult result = source.read(buffer);
        error = result.error;
        if (result.error != 0 || result.bytes == 0)
            return true;
        if (bytes.size() + result.bytes > limit)
            return false;
        bytes.append(buffer.data(), result.bytes);
    }
}

}  // namespace quorvel
