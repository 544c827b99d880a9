/*
 * Reads an ARC archive whole into archive_, walks its headers into a list of members whose packed
 * bytes are views into archive_, and lets choose_member pick the list member by unpacking the
 * start of each candidate it asks for. The chosen member is then unpacked whole into text_ and
 * checked against its header's size and CRC-16/ARC before read hands out any of it, so open must
 * succeed before read is used. Methods 4 and 8 chain a Huffman or LZW decoder into the run-length
 * expander, and every fault is recorded in cause_ through damaged.
 */
#include "distribution/arc_archive.h"

#include <algorithm>
#include <array>
#include <vector>

#include "distribution/format_invalid.h"
#include "distribution/member_choice.h"
#include "io/read_into.h"

namespace quorvel {

namespace {

constexpr char header_mark = '\x1a';
constexpr std::size_t name_size = 13;
// Mark and method, name, packed size, date, time and CRC make 2 + 13 + 4 + 2 + 2 + 2 = 25 bytes;
// every method but 1 adds the 4-byte unpacked size at offset 25, making 29.
constexpr std::size_t old_header_size = 2 + name_size + 4 + 2 + 2 + 2;  // method 1
constexpr std::size_t header_size = old_header_size + 4;
// Far more than any nodelist packed.
constexpr std::size_t largest_archive = 64 * 1024 * 1024;

// Little-endian, read from the highest byte down: bytes 01 02 00 00 give 0x0201 = 513. The caller
// makes sure that at + 4 is within bytes.
std::uint32_t u32(std::string_view bytes, std::size_t at)
{
    std::uint32_t value = 0;
    for (std::size_t i = 4; i-- > 0;)
        value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

std::uint16_t u16(std::string_view bytes, std::size_t at)
{
    return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                      static_cast<unsigned char>(bytes[at + 1]) << 8);
}

// Run lengths (method 3, and under methods 4 and 8): 0x90 and a count n
// repeat the byte before it to n in all, 0x90 and 0 stand for 0x90 itself.
std::optional<std::string> expand_runs(std::string_view packed, std::size_t size)
{
    constexpr unsigned char repeat = 0x90;
    std::string text;
    std::optional<char> last;
    for (std::size_t i = 0; i < packed.size(); ++i) {
        const auto c = static_cast<unsigned char>(packed[i]);
        if (c != repeat) {
            last = static_cast<char>(c);
            text += *last;
        } else {
            // A 0x90 with no count after it is cut-off data.
            if (++i == packed.size())
                return std::nullopt;
            const auto count = static_cast<unsigned char>(packed[i]);
            if (count == 0) {
                // The escaped 0x90 becomes the byte a following run repeats.
                last = static_cast<char>(repeat);
                text += *last;
            } else {
                // A run before any byte has nothing to repeat.
                if (!last)
                    return std::nullopt;
                // The byte is already there once, so count 1 adds nothing and count 4 after 'A'
                // gives "AAAA".
                text.append(count - 1u, *last);
            }
        }
        // Checked at each step, so damaged data cannot grow the text far past size.
        if (text.size() > size)
            return std::nullopt;
    }
    return text;
}

// Huffman codes (method 4, before run lengths): the count of tree nodes,
// then each node's two children, 16-bit each, a child below 0 being a leaf
// for the byte -(child + 1) and 256 the end; the codes follow, their bits
// taken lowest first, up to the end code or the end of the data.
std::optional<std::string> unsqueeze(std::string_view packed, std::size_t size)
{
    constexpr int end_of_data = 256;
    if (packed.size() < 2)
        return std::nullopt;
    const auto nodes = static_cast<std::int16_t>(u16(packed, 0));
    // The count is read signed, so a huge value is refused as negative, and the whole node table
    // must be present before any child is read.
    if (nodes < 0 || nodes > 256 || packed.size() < 2 + 4u * static_cast<std::size_t>(nodes))
        return std::nullopt;
    std::string text;
    // No nodes means no codes at all: the text is empty.
    if (nodes == 0)
        return text;
    // Node n's children sit at 2 + 4n (bit 0) and 2 + 4n + 2 (bit 1). For example, node 0 holding
    // -66 and -257 turns bit 0 into 'A' and bit 1 into the end.
    const auto child = [&](int node, int bit) {
        const std::size_t at =
            2 + 4 * static_cast<std::size_t>(node) + 2 * static_cast<std::size_t>(bit);
        return static_cast<std::int16_t>(u16(packed, at));
    };
    int node = 0;
    for (std::size_t at = 2 + 4 * static_cast<std::size_t>(nodes); at < packed.size(); ++at) {
        const auto byte = static_cast<unsigned char>(packed[at]);
        for (int bit = 0; bit < 8; ++bit) {
            const int next = child(node, (byte >> bit) & 1);
            if (next >= 0) {
                // A child past the table would send child() outside it.
                if (next >= nodes)
                    return std::nullopt;
                node = next;
                continue;
            }
            const int symbol = -(next + 1);
            if (symbol == end_of_data)
                return text;
            // A leaf below -257 is no byte. Stopping at size keeps the text from outgrowing its
            // limit.
            if (symbol > end_of_data || text.size() == size)
                return std::nullopt;
            text += static_cast<char>(symbol);
            node = 0;
        }
    }
    return text;  // ARC ends the codes with the data as often as with 256
}

// LZW codes (methods 8 and 9), as Unix compress writes them: codes of 9 bits
// at first, growing by one bit whenever the table outgrows them, up to
// max_bits; 256 clears the table back to 9 bits. Codes are packed lowest bit
// first in groups of as many bytes as a code has bits, and a group is left
// unfinished when the code size changes.
std::optional<std::string> expand_lzw(std::string_view packed, int max_bits, std::size_t size)
{
    constexpr int first_bits = 9;
    constexpr int clear = 256;
    const int table_size = 1 << max_bits;
    std::vector<std::uint16_t> prefix(static_cast<std::size_t>(table_size));
    std::vector<unsigned char> suffix(static_cast<std::size_t>(table_size));
    // The first 256 entries are single bytes, so the prefix walk ends at a code below 256.
    for (int c = 0; c < 256; ++c)
        suffix[static_cast<std::size_t>(c)] = static_cast<unsigned char>(c);

    int bits = first_bits;
    int max_code = (1 << bits) - 1;
    int free_entry = clear + 1;
    bool cleared = false;
    std::size_t next_byte = 0;
    std::size_t group = 0;       // where the current group starts
    std::size_t group_bits = 0;  // codes starting below this bit fit in it
    std::size_t bit = 0;         // the next code's first bit in the group
    const auto next_code = [&]() -> int {
        // A new group is started after a clear, when the next code would not fit in the group, or
        // when the table has outgrown the code size. The first call starts one because group_bits
        // is 0.
        if (cleared || bit >= group_bits || free_entry > max_code) {
            if (free_entry > max_code) {
                ++bits;
                // With 9 bits max_code is 511; entry 512 makes the code size 10 and max_code 1023.
                // At max_bits, max_code is table_size, which free_entry never passes, so the width
                // stops growing.
                max_code = bits == max_bits ? table_size : (1 << bits) - 1;
            }
            if (cleared) {
                bits = first_bits;
                max_code = (1 << bits) - 1;
                cleared = false;
            }
            const std::size_t count =
                std::min(static_cast<std::size_t>(bits), packed.size() - next_byte);
            // No bytes left: the end of the codes.
            if (count == 0)
                return -1;
            group = next_byte;
            next_byte += count;
            // A code starting at bit b fits while b + bits <= count * 8. A full group of 9 bytes
            // with 9-bit codes gives 72 - 8 = 64, so it holds the 8 codes starting at 0, 9, ...,
            // 63.
            group_bits = count * 8 - static_cast<std::size_t>(bits - 1);
            bit = 0;
        }
        int code = 0;
        for (int i = 0; i < bits; ++i, ++bit) {
            const auto byte = static_cast<unsigned char>(packed[group + bit / 8]);
            code |= ((byte >> (bit % 8)) & 1) << i;
        }
        return code;
    };

    std::string text;
    int old_code = next_code();
    if (old_code == -1)
        return text;
    // The first code must be a plain byte: nothing is in the table yet.
    if (old_code >= clear)
        return std::nullopt;
    unsigned char last = static_cast<unsigned char>(old_code);
    text += static_cast<char>(last);
    std::string reversed;
    for (int code = next_code(); code != -1; code = next_code()) {
        if (code == clear) {
            // The code after a clear still adds an entry, at 256, which is never read as a string
            // because 256 always means clear. New strings then start again from 257.
            free_entry = clear;
            cleared = true;
            code = next_code();
            if (code == -1)
                break;
        }
        const int read_code = code;
        reversed.clear();
        // A code equal to free_entry is the entry being defined. Its string is old_code's string
        // followed by that string's first byte, held in last: "A" followed by code 257 gives "AA".
        if (code >= free_entry) {
            if (code > free_entry)
                return std::nullopt;
            reversed += static_cast<char>(last);
            code = old_code;
        }
        // Each entry's prefix is an older entry, so the walk ends; the bound
        // keeps damaged data from walking longer.
        for (int steps = 0; code >= clear; ++steps) {
            if (steps == table_size)
                return std::nullopt;
            reversed += static_cast<char>(suffix[static_cast<std::size_t>(code)]);
            code = prefix[static_cast<std::size_t>(code)];
        }
        // The walk stops at a plain byte, which is the string's first byte; the string was
        // gathered backwards.
        last = suffix[static_cast<std::size_t>(code)];
        reversed += static_cast<char>(last);
        text.append(reversed.rbegin(), reversed.rend());
        if (text.size() > size)
            return std::nullopt;
        // Once the table is full no entries are added, and codes keep their width until a clear.
        if (free_entry < table_size) {
            prefix[static_cast<std::size_t>(free_entry)] = static_cast<std::uint16_t>(old_code);
            suffix[static_cast<std::size_t>(free_entry)] = last;
            ++free_entry;
        }
        old_code = read_code;
    }
    return text;
}

// The bit-reflected form: each byte's CRC is shifted right eight times, folding in 0xA001 whenever
// a 1 bit drops out.
constexpr std::array<std::uint16_t, 256> make_arc_table()
{
    std::array<std::uint16_t, 256> table{};
    for (std::uint32_t byte = 0; byte < 256; ++byte) {
        std::uint32_t crc = byte;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) != 0 ? (crc >> 1) ^ 0xa001u : crc >> 1;
        table[byte] = static_cast<std::uint16_t>(crc);
    }
    return table;
}

constexpr std::array<std::uint16_t, 256> arc_table = make_arc_table();

}  // namespace

std::uint16_t crc16_arc(std::string_view bytes)
{
    // The byte is folded into the low 8 bits to index the table, and the CRC shifts right by 8.
    // There is no final XOR.
    std::uint16_t crc = 0;
    for (const char c : bytes)
        crc = static_cast<std::uint16_t>((crc >> 8) ^
                                         arc_table[(crc ^ static_cast<unsigned char>(c)) & 0xff]);
    return crc;
}

std::optional<std::string> arc_unpack(std::uint8_t method, std::string_view packed,
                                      std::size_t size)
{
    // Run lengths can make a byte of many: the limit stays the member's size.
    switch (method) {
    case 3:
        return expand_runs(packed, size);
    case 4: {
        // A run-length stream of size bytes can take two bytes for each byte (0x90 is written 0x90
        // 0x00), so the Huffman stage is allowed 2 * size plus slack.
        const std::optional<std::string> runs = unsqueeze(packed, 2 * size + 16);
        return runs ? expand_runs(*runs, size) : std::nullopt;
    }
    case 8: {
        // Its first byte gives the largest code size, 12 as ARC writes it.
        if (packed.empty() || packed[0] != 12)
            return std::nullopt;
        // The size byte is skipped, and the limit is doubled as for method 4.
        const std::optional<std::string> runs = expand_lzw(packed.substr(1), 12, 2 * size + 16);
        return runs ? expand_runs(*runs, size) : std::nullopt;
    }
    case 9:
        // Method 9 has no run-length stage, so size bounds it directly.
        return expand_lzw(packed, 13, size);
    default:
        return std::nullopt;
    }
}

std::int32_t ArcArchive::damaged(std::string what)
{
    // The last fault wins; open returns the number, and cause() gives the text.
    cause_ = std::move(what);
    return format_invalid;
}

std::int32_t ArcArchive::unpack(const Member& member, std::string& text)
{
    if (member.method == 1 || member.method == 2) {
        // A stored member's packed size must equal its unpacked size.
        if (member.packed.size() != member.size)
            return damaged("a damaged archive: the sizes of " + member.name + " differ");
        text.assign(member.packed);
    } else if (member.method == 3 || member.method == 4 || member.method == 8 ||
               member.method == 9) {
        std::optional<std::string> unpacked = arc_unpack(member.method, member.packed, member.size);
        if (!unpacked)
            return damaged("a damaged archive: the packed data of " + member.name +
                           " is damaged");
        text = std::move(*unpacked);
    } else {
        return damaged(member.name + " is packed with ARC method " +
                       std::to_string(member.method) + ", which is not read here");
    }
    // The decoders only bound the text from above, so a short text is caught here.
    if (text.size() != member.size)
        return damaged("a damaged archive: " + member.name + " unpacks to " +
                       std::to_string(text.size()) + " bytes, the archive says " +
                       std::to_string(member.size));
    const std::uint16_t crc = crc16_arc(text);
    if (crc != member.crc)
        return damaged("a damaged archive: the CRC-16 of " + member.name + " is " +
                       std::to_string(crc) + ", the archive says " + std::to_string(member.crc));
    return 0;
}

std::int32_t ArcArchive::open()
{
    std::int32_t read_error = 0;
    // The limit is what keeps a huge file out of memory; read errors are seen only after this.
    if (!read_into(file_, archive_, largest_archive, read_error))
        return damaged("an ARC archive larger than 64 MiB");
    if (read_error != 0)
        return read_error;

    std::vector<Member> members;
    const std::string_view archive = archive_;
    for (std::size_t at = 0;;) {
        // Two bytes are needed for the mark and the method, and the end mark itself has to be
        // present.
        if (at + 2 > archive.size())
            return damaged("a damaged archive: cut off before its end mark");
        if (archive[at] != header_mark)
            return damaged("a damaged archive: no header where one must be");
        const auto method = static_cast<std::uint8_t>(archive[at + 1]);
        if (method == 0)
            break;  // the end mark; what follows is padding
        // Method 1 headers lack the unpacked size, which is then the packed size.
        const std::size_t size_of_header = method == 1 ? old_header_size : header_size;
        if (at + size_of_header > archive.size())
            return damaged("a damaged archive: cut off in a header");
        Member member;
        const std::string_view name = archive.substr(at + 2, name_size);
        // The name ends at its first NUL, or takes all 13 bytes if there is none.
        member.name = std::string(name.substr(0, std::min(name.find('\0'), name.size())));
        member.method = method;
        const std::uint32_t packed_size = u32(archive, at + 15);
        member.crc = u16(archive, at + 23);
        member.size = method == 1 ? packed_size : u32(archive, at + 25);
        if (packed_size > archive.size() - at - size_of_header)
            return damaged("a damaged archive: cut off in " + member.name);
        // A view into archive_, which must stay unchanged while members are used.
        member.packed = archive.substr(at + size_of_header, packed_size);
        members.push_back(std::move(member));
        at += size_of_header + packed_size;
    }

    std::vector<std::string> names;
    for (const Member& member : members)
        names.push_back(member.name);
    const MemberChoice choice =
        choose_member(names, [&](std::size_t index, std::size_t wanted, std::string& start) {
            std::string text;
            if (const std::int32_t error = unpack(members[index], text))
                return error;
            start = text.substr(0, wanted);
            return 0;
        });
    // A refusal of choose_member's own becomes the cause. Errors from the callback have already
    // set cause_.
    if (choice.error == format_invalid && !choice.refusal.empty())
        return damaged(choice.refusal);
    if (choice.error != 0)
        return choice.error;
    // The chosen member is unpacked again, this time whole into text_.
    return unpack(members[choice.chosen], text_);
}

IoResult ArcArchive::read(std::span<char> buffer)
{
    // Nothing is left once position_ reaches the end, so the end of the text reads as 0 bytes and
    // never as an error.
    const std::size_t count = std::min(buffer.size(), text_.size() - position_);
    std::copy_n(text_.data() + position_, count, buffer.data());
    position_ += count;
    return {count, 0};
}

}  // namespace quorvel
