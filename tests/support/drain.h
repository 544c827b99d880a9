#pragma once

#include <string>
#include <vector>

#include "io/platform.h"

namespace quorvel::test {

struct Drained {
    std::string text;
    std::int32_t error = 0;
};

// Reads a source to its end or its first error, in pieces of piece_size
// bytes, so that a decoder's text crosses many read boundaries.
inline Drained drain(ByteSource& source, std::size_t piece_size = 7)
{
    Drained drained;
    std::vector<char> buffer(piece_size);
    for (;;) {
        const IoResult result = source.read(buffer);
        drained.text.append(buffer.data(), result.bytes);
        if (result.error != 0) {
            drained.error = result.error;
            return drained;
        }
        if (result.bytes == 0)
            return drained;
    }
}

}  // namespace quorvel::test
