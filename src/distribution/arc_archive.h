#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "io/platform.h"

namespace quorvel {

// The text of the list member of an ARC archive (NODELIST.A03), the packer
// FidoNet's lists came in before ZIP; the member is chosen as in a ZIP
// archive (see choose_member).
//
// An archive is a run of members, each a header (0x1A, the method, a name
// of 13 bytes ending in NUL, the packed size, date and time, the CRC-16/ARC
// of the unpacked bytes and, but for method 1, their size) and the packed
// bytes, then the end mark 0x1A 0x00. A nodelist archive is small, so it is
// read whole, and the chosen member unpacked whole and checked (size and
// CRC) before a byte of it is handed on. Methods read: 1 and 2 stored, 3
// packed (run lengths), 4 squeezed (Huffman codes over run lengths), 8
// crunched (LZW codes of 9 to 12 bits over run lengths) and 9 squashed (LZW
// codes of 9 to 13 bits). Any fault ends the text with format_invalid, a
// failed read with its own number.
class ArcArchive final : public ByteSource {
public:
    explicit ArcArchive(ByteSource& file) : file_(file) {}

    // Reads the archive and unpacks its list; 0 or the error number.
    std::int32_t open();

    IoResult read(std::span<char> buffer) override;

    // Why the archive is not sound, once open() has given format_invalid.
    const std::string& cause() const { return cause_; }

private:
    struct Member {
        std::string name;
        std::uint8_t method = 0;
        std::string_view packed;
        std::uint32_t size = 0;
        std::uint16_t crc = 0;
    };

    std::int32_t damaged(std::string what);
    std::int32_t unpack(const Member& member, std::string& text);

    ByteSource& file_;
    std::string archive_;
    std::string text_;
    std::size_t position_ = 0;
    std::string cause_;
};

// One member's bytes unpacked by its method, or nothing where they are
// damaged or would unpack to more than size bytes; method 1 and 2 are not
// asked for here.
std::optional<std::string> arc_unpack(std::uint8_t method, std::string_view packed,
                                      std::size_t size);

// The CRC an ARC header gives: CRC-16 with polynomial 0x8005 reflected
// (0xA001), initial value 0.
std::uint16_t crc16_arc(std::string_view bytes);

}  // namespace quorvel
