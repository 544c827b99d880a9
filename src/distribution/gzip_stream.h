#pragma once

#include <string>
#include <vector>

#include "distribution/inflater.h"
#include "io/platform.h"

namespace quorvel {

// The text of a gzip stream: one or more whole members, as gzip writes them
// and as "cat a.gz b.gz" joins them, and nothing after the last. A damaged
// or cut-off stream, or bytes after the last member, end the text with
// format_invalid; each member's CRC-32 and size are checked at its end.
class GzipStream final : public ByteSource {
public:
    explicit GzipStream(ByteSource& packed);

    IoResult read(std::span<char> buffer) override;

    // Why the stream is not sound, once a read has ended with format_invalid.
    const std::string& cause() const { return cause_; }

private:
    ByteSource& packed_;
    Inflater inflater_{Inflater::Format::Gzip};
    std::vector<char> input_;
    std::size_t position_ = 0;
    std::size_t filled_ = 0;
    bool inside_member_ = false;
    std::int32_t error_ = 0;
    std::string cause_;
};

}  // namespace quorvel
