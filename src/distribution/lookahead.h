#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "io/platform.h"

namespace quorvel {

// A source whose first bytes can be looked at before they are read: the form
// of a list is told by its first bytes, a byte order mark is passed over, and
// a nodediff is told by its first two lines. Bytes looked at are read again
// afterwards, so a plain list reads exactly as it would without this.
//
// A read error met while looking ahead is kept and handed on at the point of
// the stream where it happened, after the bytes read before it.
class Lookahead final : public ByteSource {
public:
    explicit Lookahead(ByteSource& source) : source_(source) {}

    // The next bytes, at least wanted of them unless the source ends or
    // fails first. Valid until the next call.
    std::span<const char> peek(std::size_t wanted);
    // Passes over count bytes, which peek must have shown.
    void skip(std::size_t count) { position_ += count; }

    IoResult read(std::span<char> buffer) override;

private:
    ByteSource& source_;
    std::vector<char> buffer_;
    std::size_t position_ = 0;
    bool ended_ = false;
    std::int32_t error_ = 0;
};

}  // namespace quorvel
