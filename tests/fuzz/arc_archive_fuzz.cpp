// ARC archives of arbitrary bytes, read in pieces of arbitrary size: reading
// must not crash, must say 0 or 3, and must never give more than the size a
// header claims. And the same bytes taken as a text, packed by a plain model
// of ARC's run lengths (method 3) into an archive, must come back exactly.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "distribution/arc_archive.h"
#include "support/drain.h"
#include "support/memory_streams.h"

namespace {

using namespace quorvel;

void require(bool condition)
{
    if (!condition)
        std::abort();
}

// CRC-16/ARC one bit at a time.
std::uint16_t crc_bit_by_bit(const std::string& bytes)
{
    std::uint16_t crc = 0;
    for (const char c : bytes) {
        crc = static_cast<std::uint16_t>(crc ^ static_cast<unsigned char>(c));
        for (int bit = 0; bit < 8; ++bit)
            crc = static_cast<std::uint16_t>((crc & 1) != 0 ? (crc >> 1) ^ 0xa001 : crc >> 1);
    }
    return crc;
}

// Runs of three or more as the byte, 0x90 and the count; 0x90 itself as
// 0x90 0x00.
std::string pack_runs(const std::string& text)
{
    std::string packed;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t run = 1;
        while (i + run < text.size() && text[i + run] == text[i] && run < 255)
            ++run;
        if (text[i] == '\x90') {
            packed += std::string("\x90\x00", 2);
            i += 1;
            continue;
        }
        if (run >= 3) {
            packed += text[i];
            packed += '\x90';
            packed += static_cast<char>(run);
            i += run;
        } else {
            packed += text[i];
            i += 1;
        }
    }
    return packed;
}

void put(std::string& out, std::uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xff);
}

std::string archive_of(const std::string& text)
{
    const std::string packed = pack_runs(text);
    std::string archive = "\x1a\x03NODELIST.003";
    archive += '\0';
    put(archive, packed.size(), 4);
    put(archive, 0, 4);  // date and time
    put(archive, crc_bit_by_bit(text), 2);
    put(archive, text.size(), 4);
    return archive + packed + std::string("\x1a\x00", 2);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);

    test::MemoryInput file(bytes, 1 + data[0] % 64);
    ArcArchive arc(file);
    const std::int32_t error = arc.open();
    require(error == 0 || error == 3);
    if (error == 0)
        require(test::drain(arc).text.size() <= bytes.size() * 512 + 1024);

    test::MemoryInput modelled(archive_of(bytes), 1 + data[0] % 64);
    ArcArchive packed(modelled);
    require(packed.open() == 0);
    require(test::drain(packed).text == bytes);
    return 0;
}
