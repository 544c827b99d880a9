// A gzip stream of arbitrary bytes, handed over in pieces of arbitrary size,
// against zlib's own inflate over the whole input at once, member after
// member: both must agree on the text and on whether the stream is sound.

#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "distribution/gzip_stream.h"
#include "support/drain.h"
#include "support/memory_streams.h"

namespace {

// Whole members and nothing after the last, as gzip -t sees it.
bool inflate_whole(const std::string& packed, std::string& text)
{
    if (packed.empty())
        return true;  // no member, nothing after it
    z_stream stream{};
    if (inflateInit2(&stream, 16 + 15) != Z_OK)
        std::abort();
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
    stream.avail_in = static_cast<uInt>(packed.size());
    char out[4096];
    bool sound = false;
    for (;;) {
        stream.next_out = reinterpret_cast<Bytef*>(out);
        stream.avail_out = sizeof out;
        const int result = inflate(&stream, Z_NO_FLUSH);
        text.append(out, sizeof out - stream.avail_out);
        if (result == Z_STREAM_END) {
            if (stream.avail_in == 0) {
                sound = true;
                break;
            }
            inflateReset(&stream);
            continue;
        }
        if (result != Z_OK)
            break;  // damaged, or cut short (no progress without more input)
    }
    inflateEnd(&stream);
    return sound;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    const std::string packed(reinterpret_cast<const char*>(data) + 2, size - 2);
    quorvel::test::MemoryInput file(packed, 1 + data[0] % 64);
    quorvel::GzipStream stream(file);
    const quorvel::test::Drained drained = quorvel::test::drain(stream, 1 + data[1] % 128);
    std::string expected;
    const bool sound = inflate_whole(packed, expected);
    if (sound != (drained.error == 0) || (sound && drained.text != expected))
        std::abort();
    if (!sound && drained.error != 3)
        std::abort();
    return 0;
}
