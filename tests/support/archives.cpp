/*
 * Builds compressed test inputs in memory: zlib deflate in raw or gzip framing, a ZIP archive
 * assembled byte by byte, and an ARC archive of stored members. Each ZIP member gets a local
 * header, an optional data descriptor and a central directory entry, and an end record closes the
 * archive. All multi-byte fields pass through put16 and put32, which write little-endian.
 * crc32_change, size_change, flags and trailing let a ZIP member's recorded fields disagree with
 * its data.
 */
#include "support/archives.h"

#include <zlib.h>

#include <stdexcept>

namespace quorvel::test {

namespace {

// window_bits goes to deflateInit2 as given: negative asks for raw deflate, 16 plus 15 for a gzip
// wrapper. The buffer is deflateBound plus 64 bytes of slack, so one Z_FINISH call is expected to
// finish, and anything else throws.
std::string deflate_with(const std::string& text, int window_bits)
{
    z_stream stream{};
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, window_bits, 8,
                     Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2");
    std::string packed(deflateBound(&stream, static_cast<uLong>(text.size())) + 64, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    stream.avail_in = static_cast<uInt>(text.size());
    stream.next_out = reinterpret_cast<Bytef*>(packed.data());
    stream.avail_out = static_cast<uInt>(packed.size());
    if (deflate(&stream, Z_FINISH) != Z_STREAM_END)
        throw std::runtime_error("deflate");
    // Trimmed to the bytes deflate actually produced.
    packed.resize(stream.total_out);
    deflateEnd(&stream);
    return packed;
}

// Low byte first: 0x1234 is written as 0x34, then 0x12.
void put16(std::string& out, std::uint32_t value)
{
    out += static_cast<char>(value & 0xff);
    out += static_cast<char>((value >> 8) & 0xff);
}

// Low 16 bits first, so 0x04034b50 becomes 50 4b 03 04.
void put32(std::string& out, std::uint32_t value)
{
    put16(out, value & 0xffff);
    put16(out, value >> 16);
}

}  // namespace

std::string big_list()
{
    std::string text;
    // Node numbers run 1 to 6000, each with a sysop name built from node * 7919, so lines differ
    // in more than the number. The largest product, 47,514,000, fits in int.
    for (int node = 1; node <= 6000; ++node)
        text += "," + std::to_string(node) + ",System,Place,Sysop_" + std::to_string(node * 7919) +
                ",-Unpublished-,300,XA\r\n";
    return text;
}

std::string deflate_raw(const std::string& text) { return deflate_with(text, -15); }

std::string gzip_member(const std::string& text) { return deflate_with(text, 16 + 15); }

std::string zip_archive(const std::vector<ZipFile>& members, const std::string& comment)
{
    std::string archive;
    std::string directory;
    for (const ZipFile& member : members) {
        // Only method 8 is deflated; every other method stores the text as it is. trailing is
        // appended after packing, so it counts in the packed size but not in the CRC or the
        // unpacked size.
        const std::string data =
            (member.method == 8 ? deflate_raw(member.text) : member.text) + member.trailing;
        // The change is added in 64 bits, then cut to 32, so a negative change wraps: a CRC of 5
        // with a change of -6 becomes 0xFFFFFFFF.
        const auto crc = static_cast<std::uint32_t>(
            static_cast<std::int64_t>(crc32(0, reinterpret_cast<const Bytef*>(member.text.data()),
                                            static_cast<uInt>(member.text.size()))) +
            member.crc32_change);
        const auto size = static_cast<std::uint32_t>(
            static_cast<std::int64_t>(member.text.size()) + member.size_change);
        const auto packed = static_cast<std::uint32_t>(data.size());
        // With flag bit 3, the local header's CRC and sizes are written as zero and the real
        // values follow the data in a descriptor. The central directory carries them either way.
        const bool descriptor = (member.flags & 8) != 0;
        // Recorded before the local header is written; the central directory entry points back
        // here.
        const auto offset = static_cast<std::uint32_t>(archive.size());

        // Local file header signature, then 20 as the version needed to extract.
        put32(archive, 0x04034b50);
        put16(archive, 20);
        put16(archive, member.flags);
        put16(archive, member.method);
        put32(archive, 0);  // time and date
        put32(archive, descriptor ? 0 : crc);
        put32(archive, descriptor ? 0 : packed);
        put32(archive, descriptor ? 0 : size);
        put16(archive, static_cast<std::uint32_t>(member.name.size()));
        put16(archive, static_cast<std::uint32_t>(member.local_extra.size()));
        archive += member.name;
        archive += member.local_extra;
        archive += data;
        if (descriptor) {
            put32(archive, 0x08074b50);
            put32(archive, crc);
            put32(archive, packed);
            put32(archive, size);
        }

        // Central directory signature, then 20 as both the version made by and the version needed.
        put32(directory, 0x02014b50);
        put16(directory, 20);
        put16(directory, 20);
        put16(directory, member.flags);
        put16(directory, member.method);
        put32(directory, 0);
        put32(directory, crc);
        put32(directory, packed);
        put32(directory, size);
        put16(directory, static_cast<std::uint32_t>(member.name.size()));
        put16(directory, static_cast<std::uint32_t>(member.central_extra.size()));
        put16(directory, static_cast<std::uint32_t>(member.comment.size()));
        put16(directory, 0);  // disk
        put16(directory, 0);  // internal attributes
        put32(directory, 0);  // external attributes
        put32(directory, offset);
        directory += member.name;
        directory += member.central_extra;
        directory += member.comment;
    }
    // The end record follows the directory: disk numbers 0, the entry count twice, the directory's
    // size and offset, and the comment's length, then the comment itself.
    const auto directory_offset = static_cast<std::uint32_t>(archive.size());
    archive += directory;
    put32(archive, 0x06054b50);
    put16(archive, 0);
    put16(archive, 0);
    put16(archive, static_cast<std::uint32_t>(members.size()));
    put16(archive, static_cast<std::uint32_t>(members.size()));
    put32(archive, static_cast<std::uint32_t>(directory.size()));
    put32(archive, directory_offset);
    put16(archive, static_cast<std::uint32_t>(comment.size()));
    return archive + comment;
}

std::string arc_archive(const std::vector<ArcFile>& members)
{
    std::string archive;
    for (const ArcFile& member : members) {
        // CRC-16 with reflected polynomial 0xa001 and initial value 0, one bit at a time, over the
        // unpacked text.
        std::uint16_t crc = 0;
        for (const char c : member.text) {
            crc = static_cast<std::uint16_t>(crc ^ static_cast<unsigned char>(c));
            for (int bit = 0; bit < 8; ++bit)
                crc = static_cast<std::uint16_t>((crc & 1) != 0 ? (crc >> 1) ^ 0xa001 : crc >> 1);
        }
        std::string name = member.name;
        // Padded or cut to 13 bytes: up to 12 characters and at least one zero byte after them.
        name.resize(13, '\0');
        // A 0x1a byte opens each header, followed by method 2, stored.
        archive += "\x1a\x02" + name;
        // The text is stored as it is, so the packed size here and the unpacked size after the CRC
        // are both its length.
        put32(archive, static_cast<std::uint32_t>(member.text.size()));
        put32(archive, 0);  // date and time
        put16(archive, crc);
        put32(archive, static_cast<std::uint32_t>(member.text.size()));
        archive += member.text;
    }
    // 0x1a then method 0 ends the archive. The explicit length of 2 keeps the zero byte, which the
    // C string alone would drop.
    return archive + std::string("\x1a\x00", 2);
}

}  // namespace quorvel::test
