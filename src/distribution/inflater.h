#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include <zlib.h>

namespace quorvel {

// zlib's inflate, one step at a time, over the caller's buffers: the raw
// deflate data of a ZIP member, or a gzip member with its header and its
// CRC-32 and size check.
class Inflater {
public:
    enum class Format { RawDeflate, Gzip };
    enum class Status { More, End, Damaged };
    struct Step {
        std::size_t consumed = 0;
        std::size_t produced = 0;
        Status status = Status::More;
    };

    // Throws std::bad_alloc when zlib finds no memory for its state.
    explicit Inflater(Format format);
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;
    ~Inflater();

    Step inflate(std::span<const char> input, std::span<char> output);
    // zlib's words for what it found Damaged ("incorrect data check").
    std::string_view message() const { return stream_.msg != nullptr ? stream_.msg : "bad data"; }
    // Readies the inflater for the next member of a stream.
    void reset();

private:
    z_stream stream_{};
};

// The CRC-32 of ZIP and gzip, carried on over one more piece.
std::uint32_t crc32_update(std::uint32_t crc, std::span<const char> bytes);

}  // namespace quorvel
