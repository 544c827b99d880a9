#pragma once

#include <algorithm>
#include <string>

#include "io/platform.h"

namespace quorvel {

// Bytes held in memory, read as a file that can seek: an archive that came
// out of another archive.
class MemoryFile final : public InputStream {
public:
    explicit MemoryFile(std::string bytes) : bytes_(std::move(bytes)) {}

    IoResult read(std::span<char> buffer) override
    {
        const std::size_t count = std::min(buffer.size(), bytes_.size() - position_);
        std::copy_n(bytes_.data() + position_, count, buffer.data());
        position_ += count;
        return {count, 0};
    }
    std::int32_t seek(std::uint64_t offset) override
    {
        position_ = static_cast<std::size_t>(std::min<std::uint64_t>(offset, bytes_.size()));
        return 0;
    }
    SizeResult size() override { return {bytes_.size(), 0}; }
    std::int32_t close() override { return 0; }

private:
    std::string bytes_;
    std::size_t position_ = 0;
};

}  // namespace quorvel
