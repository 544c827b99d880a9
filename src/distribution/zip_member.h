#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "distribution/inflater.h"
#include "io/platform.h"

namespace quorvel {

// What the central directory of a ZIP archive says of one member.
struct ZipEntry {
    std::uint16_t flags = 0;
    std::uint16_t method = 0;
    std::uint32_t crc32 = 0;
    std::uint32_t packed_size = 0;
    std::uint32_t size = 0;
    std::uint32_t local_header = 0;
    std::string name;
};

// Picks the list among an archive's members, by name: the only file member
// if there is just one, else the one file member named like NODELIST.003
// (a dot and three digits at the end), so that an info pack's FSXNET.Z50
// and FSXNET.TXT are passed over. Folders are not members. Feed every name
// in turn; chosen() is empty when no member or more than one qualifies.
class ZipMemberChoice {
public:
    void consider(std::string_view name, const ZipEntry& entry);
    std::optional<ZipEntry> chosen() const;
    // Why none was chosen, in words: no list, or which two.
    std::string refusal() const;

private:
    int files_ = 0;
    int lists_ = 0;
    ZipEntry first_file_;
    ZipEntry first_list_;
    std::string second_list_;
};

// The text of the list member of a ZIP archive (see ZipMemberChoice),
// stored or deflated. The member's sizes and CRC-32 must be those of the
// central directory, and are checked as it is read: the last of its text
// comes only with that check passed. Any fault of the archive ends the text
// with format_invalid, a failed read of the file with its own number.
class ZipMember final : public ByteSource {
public:
    explicit ZipMember(InputStream& archive) : archive_(archive) {}

    // Finds the member and readies it for reading; 0 or the error number.
    std::int32_t open();

    IoResult read(std::span<char> buffer) override;

    // Why the archive is not sound, once open() or a read has given
    // format_invalid.
    const std::string& cause() const { return cause_; }

private:
    std::int32_t damaged(std::string what);
    std::int32_t read_at(std::uint64_t offset, std::span<char> buffer);
    std::int32_t find_member();
    std::int32_t fill_input();
    std::int32_t check_end();

    InputStream& archive_;
    ZipEntry entry_;
    std::optional<Inflater> inflater_;
    std::vector<char> input_;
    std::size_t position_ = 0;
    std::size_t filled_ = 0;
    std::uint32_t packed_left_ = 0;
    std::uint64_t produced_ = 0;
    std::uint32_t crc32_ = 0;
    bool ended_ = false;
    std::int32_t error_ = 0;
    std::string cause_;
};

}  // namespace quorvel
