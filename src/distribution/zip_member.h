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
    std::uint64_t packed_size = 0;
    std::uint64_t size = 0;
    std::uint64_t local_header = 0;
    std::string name;
};

// The text of the list member of a ZIP archive (see choose_member), stored
// or deflated.
//
// The member's sizes and CRC-32 must be those of the central directory, and
// are checked as it is read: the last of its text comes only with that check
// passed; a member read to choose is checked whole. Any fault of the archive
// ends the text with format_invalid, a failed read of the file with its own
// number.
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
    std::int32_t read_directory(std::vector<ZipEntry>& files);
    std::int32_t read_zip64_end(std::uint64_t locator, std::uint64_t& entries,
                                std::uint64_t& directory_size, std::uint64_t& directory_offset);
    std::int32_t choose(const std::vector<ZipEntry>& files, ZipEntry& chosen);
    std::int32_t start(const ZipEntry& entry);
    std::int32_t read_start_of(const ZipEntry& entry, std::size_t wanted, std::string& bytes);
    std::int32_t fill_input();
    std::int32_t check_end();

    InputStream& archive_;
    std::uint64_t directory_offset_ = 0;
    ZipEntry entry_;
    std::optional<Inflater> inflater_;
    std::vector<char> input_;
    std::size_t position_ = 0;
    std::size_t filled_ = 0;
    std::uint64_t packed_left_ = 0;
    std::uint64_t produced_ = 0;
    std::uint32_t crc32_ = 0;
    bool ended_ = false;
    std::int32_t error_ = 0;
    std::string cause_;
};

}  // namespace quorvel
