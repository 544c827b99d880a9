/*
 * Drives zlib's inflate over one deflate stream at a time, using the caller's buffers. The
 * constructor picks raw deflate or gzip by the window bits it gives zlib. inflate reports how much
 * input it took and output it gave, so the caller can move on, and reset readies zlib for the next
 * gzip member. crc32_update feeds zlib's crc32 in pieces.
 */
#include "distribution/inflater.h"

#include <algorithm>
#include <limits>
#include <new>

namespace quorvel {

namespace {

constexpr int window_bits = 15;
constexpr int gzip_window_bits = 16 + window_bits;  // zlib's way of asking for gzip

// zlib counts sizes in uInt, so a larger span is capped; inflate then handles only its first part,
// and the caller sees that in consumed.
uInt chunk(std::size_t size)
{
    return static_cast<uInt>(std::min<std::size_t>(size, std::numeric_limits<uInt>::max()));
}

}  // namespace

Inflater::Inflater(Format format)
{
    // Negative window bits ask zlib for raw deflate, with no header and no check.
    const int bits = format == Format::RawDeflate ? -window_bits : gzip_window_bits;
    if (inflateInit2(&stream_, bits) != Z_OK)
        throw std::bad_alloc();
}

Inflater::~Inflater() { inflateEnd(&stream_); }

Inflater::Step Inflater::inflate(std::span<const char> input, std::span<char> output)
{
    // zlib does not write through next_in; it is declared without const only
    // for old compilers.
    stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
    stream_.avail_in = chunk(input.size());
    stream_.next_out = reinterpret_cast<Bytef*>(output.data());
    stream_.avail_out = chunk(output.size());
    const uInt given_in = stream_.avail_in;
    const uInt given_out = stream_.avail_out;
    const int result = ::inflate(&stream_, Z_NO_FLUSH);
    // What was taken and given is what zlib left unused of the counts it was handed.
    Step step{given_in - stream_.avail_in, given_out - stream_.avail_out, Status::More};
    // Z_BUF_ERROR only means no progress was possible with these buffers, so it stays More rather
    // than Damaged.
    if (result == Z_STREAM_END)
        step.status = Status::End;
    else if (result == Z_MEM_ERROR)
        throw std::bad_alloc();
    else if (result != Z_OK && result != Z_BUF_ERROR)
        step.status = Status::Damaged;
    return step;
}

void Inflater::reset() { inflateReset(&stream_); }

std::uint32_t crc32_update(std::uint32_t crc, std::span<const char> bytes)
{
    uLong value = crc;
    // The bytes go in uInt-sized pieces because crc32 takes its length as uInt.
    while (!bytes.empty()) {
        const uInt size = chunk(bytes.size());
        value = ::crc32(value, reinterpret_cast<const Bytef*>(bytes.data()), size);
        bytes = bytes.subspan(size);
    }
    return static_cast<std::uint32_t>(value);
}

}  // namespace quorvel
