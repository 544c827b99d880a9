/*
 * Holds the bytes that peek fetches so that read hands them out first, and after that reads the
 * source directly.
 */
#include "distribution/lookahead.h"

#include <algorithm>

namespace quorvel {

std::span<const char> Lookahead::peek(std::size_t wanted)
{
    // Bytes already read are dropped, so the span returned starts at the next unread byte.
    if (position_ != 0) {
        buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(position_));
        position_ = 0;
    }
    while (buffer_.size() < wanted && !ended_ && error_ == 0) {
        const std::size_t filled = buffer_.size();
        // The buffer grows to wanted and the tail is filled; short reads loop until wanted, the
        // end or an error.
        buffer_.resize(wanted);
        const IoResult result = source_.read(std::span<char>(buffer_).subspan(filled));
        buffer_.resize(filled + result.bytes);
        error_ = result.error;
        ended_ = result.bytes == 0 && result.error == 0;
    }
    return buffer_;
}

IoResult Lookahead::read(std::span<char> buffer)
{
    // One read never mixes held bytes with the source's, so it may return fewer bytes than were
    // asked for.
    if (position_ < buffer_.size()) {
        const std::size_t count = std::min(buffer.size(), buffer_.size() - position_);
        std::copy_n(buffer_.begin() + static_cast<std::ptrdiff_t>(position_), count, buffer.begin());
        position_ += count;
        return {count, 0};
    }
    // An error met while peeking comes only after every byte held before it.
    if (error_ != 0)
        return {0, error_};
    if (ended_)
        return {0, 0};
    return source_.read(buffer);
}

}  // namespace quorvel
