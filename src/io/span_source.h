#pragma once

#include <algorithm>
#include <span>
#include <utility>

#include "io/platform.h"

namespace quorvel {

// Bytes already in memory, read as a source: the first bytes of a text that
// were looked at, read by the same rules as the text itself, or a text held
// whole.
class SpanSource final : public ByteSource {
public:
    explicit SpanSource(std::span<const char> bytes) : bytes_(bytes) {}

    IoResult read(std::span<char> buffer) override
    {
        const std::size_t count = std::min(buffer.size(), bytes_.size());
        std::copy_n(bytes_.data(), count, buffer.data());
        bytes_ = bytes_.subspan(count);
        return {count, 0};
    }
    std::span<const char> take_held() override { return std::exchange(bytes_, {}); }

private:
    std::span<const char> bytes_;
};

}  // namespace quorvel
