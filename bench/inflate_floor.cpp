// The floor for reading packed lists: each file's list unpacked in process
// by zlib, and nothing more, so that the benchmark can set quorvel's time on
// a packed pair beside the unpacking alone. A file is a gzip stream, or a ZIP
// archive whose first member is the list (as the benchmark writes them).
//
//     quorvel_inflate FILE...

#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::uint32_t u16(const std::string& bytes, std::size_t at)
{
    return static_cast<unsigned char>(bytes[at]) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 8;
}

// Inflates data (raw deflate, or gzip members one after another); the
// number of bytes it unpacks to, or -1 where zlib refuses it.
long long inflate_all(const unsigned char* data, std::size_t size, bool gzip)
{
    z_stream stream{};
    if (inflateInit2(&stream, gzip ? 16 + 15 : -15) != Z_OK)
        return -1;
    std::vector<unsigned char> out(256 * 1024);
    long long total = 0;
    stream.next_in = const_cast<unsigned char*>(data);
    stream.avail_in = static_cast<uInt>(size);
    for (;;) {
        stream.next_out = out.data();
        stream.avail_out = static_cast<uInt>(out.size());
        const int result = inflate(&stream, Z_NO_FLUSH);
        total += static_cast<long long>(out.size() - stream.avail_out);
        if (result == Z_STREAM_END) {
            if (!gzip || stream.avail_in == 0)
                break;
            inflateReset(&stream);  // the next gzip member
        } else if (result != Z_OK) {
            total = -1;
            break;
        }
    }
    inflateEnd(&stream);
    return total;
}

}  // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        std::ifstream file(argv[i], std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(file),
                                std::istreambuf_iterator<char>()};
        long long unpacked = -1;
        if (bytes.size() > 2 && bytes[0] == '\x1f' && bytes[1] == '\x8b') {
            unpacked = inflate_all(reinterpret_cast<const unsigned char*>(bytes.data()),
                                   bytes.size(), true);
        } else if (bytes.size() > 30 && bytes.compare(0, 4, "PK\x03\x04") == 0) {
            const std::size_t data = 30 + u16(bytes, 26) + u16(bytes, 28);
            if (data <= bytes.size())
                unpacked = inflate_all(reinterpret_cast<const unsigned char*>(bytes.data()) + data,
                                       bytes.size() - data, false);
        }
        if (unpacked < 0) {
            std::cerr << "quorvel_inflate: " << argv[i] << ": not a gzip stream or ZIP archive\n";
            return 1;
        }
    }
    return 0;
}
