#include "distribution/zip_member.h"

#include <algorithm>
#include <array>

#include "distribution/format_invalid.h"
#include "nodelist/ascii.h"

namespace quorvel {

namespace {

constexpr std::size_t input_size = 64 * 1024;

constexpr std::uint32_t local_header_signature = 0x04034b50;
constexpr std::uint32_t directory_entry_signature = 0x02014b50;
constexpr std::uint32_t end_record_signature = 0x06054b50;

constexpr std::size_t local_header_size = 30;
constexpr std::size_t directory_entry_size = 46;
constexpr std::size_t end_record_size = 22;
constexpr std::size_t longest_comment = 0xffff;

constexpr std::uint16_t encrypted = 0x0001;
constexpr std::uint16_t strongly_encrypted = 0x0040;
constexpr std::uint16_t stored = 0;
constexpr std::uint16_t deflated = 8;

std::uint16_t u16(std::span<const char> bytes, std::size_t at)
{
    return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                      static_cast<unsigned char>(bytes[at + 1]) << 8);
}

std::uint32_t u32(std::span<const char> bytes, std::size_t at)
{
    return static_cast<std::uint32_t>(u16(bytes, at)) |
           static_cast<std::uint32_t>(u16(bytes, at + 2)) << 16;
}

bool is_folder(std::string_view name)
{
    return !name.empty() && (name.back() == '/' || name.back() == '\\');
}

bool is_list_name(std::string_view name)
{
    return name.size() >= 4 && name[name.size() - 4] == '.' &&
           std::all_of(name.end() - 3, name.end(), is_ascii_digit);
}

std::string hex32(std::uint32_t value)
{
    std::string text(8, '0');
    for (std::size_t i = text.size(); i-- > 0; value >>= 4)
        text[i] = "0123456789abcdef"[value & 0xf];
    return text;
}

}  // namespace

std::int32_t ZipMember::damaged(std::string what)
{
    cause_ = std::move(what);
    return format_invalid;
}

// Reads exactly buffer.size() bytes at offset; an archive that ends first
// is cut short.
std::int32_t ZipMember::read_at(std::uint64_t offset, std::span<char> buffer)
{
    if (const std::int32_t error = archive_.seek(offset))
        return error;
    while (!buffer.empty()) {
        const IoResult result = archive_.read(buffer);
        if (result.error != 0)
            return result.error;
        if (result.bytes == 0)
            return damaged("a damaged archive: cut off");
        buffer = buffer.subspan(result.bytes);
    }
    return 0;
}

void ZipMemberChoice::consider(std::string_view name, const ZipEntry& entry)
{
    if (is_folder(name))
        return;
    if (files_++ == 0) {
        first_file_ = entry;
        first_file_.name = name;
    }
    if (is_list_name(name)) {
        if (lists_ == 0) {
            first_list_ = entry;
            first_list_.name = name;
        } else if (lists_ == 1) {
            second_list_ = name;
        }
        ++lists_;
    }
}

std::optional<ZipEntry> ZipMemberChoice::chosen() const
{
    if (files_ == 1)
        return first_file_;
    if (lists_ == 1)
        return first_list_;
    return std::nullopt;
}

std::string ZipMemberChoice::refusal() const
{
    if (files_ == 0)
        return "no list in it: the archive holds no file";
    if (lists_ == 0)
        return "no list in it: none of its " + std::to_string(files_) +
               " files is named like NODELIST.123";
    std::string names = first_list_.name + " and " + second_list_;
    if (lists_ > 2)
        names += " and " + std::to_string(lists_ - 2) + " more";
    return "more than one list in it: " + names;
}

// The end record, found from the end of the file, gives the central
// directory; its entries give each member's name and the place of its local
// header. Archives spread over several disks or needing ZIP64 fields are not
// read: a nodelist never needs them.
std::int32_t ZipMember::find_member()
{
    const SizeResult size = archive_.size();
    if (size.error != 0)
        return size.error;
    const std::uint64_t tail_size = std::min<std::uint64_t>(size.size, end_record_size + longest_comment);
    std::vector<char> tail(static_cast<std::size_t>(tail_size));
    const std::uint64_t tail_start = size.size - tail_size;
    if (const std::int32_t error = read_at(tail_start, tail))
        return error;
    std::optional<std::size_t> end_record;
    for (std::size_t at = tail.size() < end_record_size ? 0 : tail.size() - end_record_size + 1;
         at-- > 0;) {
        if (u32(tail, at) == end_record_signature &&
            at + end_record_size + u16(tail, at + 20) == tail.size()) {
            end_record = at;
            break;
        }
    }
    if (!end_record)
        return damaged("a damaged archive: its central directory's end is missing (cut off?)");
    const std::span<const char> end(tail.data() + *end_record, end_record_size);
    const std::uint16_t entries = u16(end, 10);
    const std::uint32_t directory_size = u32(end, 12);
    const std::uint32_t directory_offset = u32(end, 16);
    const std::uint64_t end_offset = tail_start + *end_record;
    if (u16(end, 4) != 0 || u16(end, 6) != 0 || u16(end, 8) != entries)
        return damaged("an archive spread over several disks");
    if (entries == 0xffff || directory_offset == 0xffffffff)
        return damaged("a ZIP64 archive, which is not read here");
    if (std::uint64_t{directory_offset} + directory_size > end_offset)
        return damaged("a damaged archive: its central directory lies past its end (cut off?)");

    ZipMemberChoice choice;
    std::array<char, directory_entry_size> fixed{};
    std::vector<char> name;
    std::uint64_t at = directory_offset;
    const std::uint64_t directory_end = std::uint64_t{directory_offset} + directory_size;
    for (std::uint16_t i = 0; i < entries; ++i) {
        if (at + directory_entry_size > directory_end)
            return damaged("a damaged archive: its central directory is cut short");
        if (const std::int32_t error = read_at(at, fixed))
            return error;
        if (u32(fixed, 0) != directory_entry_signature)
            return damaged("a damaged archive: its central directory is damaged");
        name.resize(u16(fixed, 28));
        const std::uint64_t next = at + directory_entry_size + name.size() + u16(fixed, 30) +
                                   u16(fixed, 32);
        if (next > directory_end)
            return damaged("a damaged archive: its central directory is cut short");
        if (const std::int32_t error = read_at(at + directory_entry_size, name))
            return error;
        choice.consider({name.data(), name.size()},
                        {u16(fixed, 8), u16(fixed, 10), u32(fixed, 16), u32(fixed, 20),
                         u32(fixed, 24), u32(fixed, 42), {}});
        at = next;
    }
    const std::optional<ZipEntry> chosen = choice.chosen();
    if (!chosen)
        return damaged(choice.refusal());
    entry_ = *chosen;

    std::array<char, local_header_size> local{};
    if ((entry_.flags & (encrypted | strongly_encrypted)) != 0)
        return damaged(entry_.name + " is encrypted");
    if (entry_.method != stored && entry_.method != deflated)
        return damaged(entry_.name + " is packed with compression method " +
                       std::to_string(entry_.method) + ", which is not read here");
    if (entry_.packed_size == 0xffffffff || entry_.size == 0xffffffff ||
        entry_.local_header == 0xffffffff)
        return damaged("a ZIP64 archive, which is not read here");
    if (entry_.method == stored && entry_.packed_size != entry_.size)
        return damaged("a damaged archive: the sizes of " + entry_.name + " differ");
    if (const std::int32_t error = read_at(entry_.local_header, local))
        return error;
    const std::uint64_t data = std::uint64_t{entry_.local_header} + local_header_size +
                               u16(local, 26) + u16(local, 28);
    if ((u16(local, 6) & encrypted) != 0 && u32(local, 0) == local_header_signature)
        return damaged(entry_.name + " is encrypted");
    if (u32(local, 0) != local_header_signature || data + entry_.packed_size > directory_offset)
        return damaged("a damaged archive: the local header of " + entry_.name + " is damaged");
    return archive_.seek(data);
}

std::int32_t ZipMember::open()
{
    error_ = find_member();
    if (error_ != 0)
        return error_;
    packed_left_ = entry_.packed_size;
    if (entry_.method == deflated) {
        inflater_.emplace(Inflater::Format::RawDeflate);
        input_.resize(input_size);
    }
    return 0;
}

std::int32_t ZipMember::fill_input()
{
    const std::size_t wanted = std::min<std::size_t>(input_.size(), packed_left_);
    const IoResult result = archive_.read(std::span<char>(input_).first(wanted));
    if (result.error != 0)
        return result.error;
    if (result.bytes == 0)  // the archive ends inside the member
        return damaged("a damaged archive: cut off inside " + entry_.name);
    position_ = 0;
    filled_ = result.bytes;
    packed_left_ -= static_cast<std::uint32_t>(result.bytes);
    return 0;
}

// The member ends where the central directory says, with its size and CRC.
std::int32_t ZipMember::check_end()
{
    if (packed_left_ != 0 || position_ != filled_)
        return damaged("a damaged archive: the deflate data of " + entry_.name +
                       " ends before its packed size");
    if (produced_ != entry_.size)
        return damaged("a damaged archive: " + entry_.name + " unpacks to " +
                       std::to_string(produced_) + " bytes, the archive says " +
                       std::to_string(entry_.size));
    if (crc32_ != entry_.crc32)
        return damaged("a damaged archive: the CRC-32 of " + entry_.name + " is " +
                       hex32(crc32_) + ", the archive says " + hex32(entry_.crc32));
    return 0;
}

IoResult ZipMember::read(std::span<char> buffer)
{
    if (error_ != 0 || ended_ || buffer.empty())
        return {0, error_};
    std::size_t produced = 0;
    if (!inflater_) {
        const std::size_t wanted = std::min<std::size_t>(buffer.size(), packed_left_);
        if (wanted != 0) {
            const IoResult result = archive_.read(buffer.first(wanted));
            if (result.error != 0)
                return {0, error_ = result.error};
            if (result.bytes == 0)
                return {0, error_ = damaged("a damaged archive: cut off inside " + entry_.name)};
            packed_left_ -= static_cast<std::uint32_t>(result.bytes);
            produced = result.bytes;
        }
        ended_ = packed_left_ == 0;
    } else {
        while (produced == 0 && !ended_) {
            if (position_ == filled_ && packed_left_ != 0) {
                if (const std::int32_t error = fill_input())
                    return {0, error_ = error};
            }
            const Inflater::Step step = inflater_->inflate(
                std::span<const char>(input_).subspan(position_, filled_ - position_), buffer);
            position_ += step.consumed;
            produced = step.produced;
            if (step.status == Inflater::Status::Damaged)
                return {0, error_ = damaged("a damaged archive: the deflate data of " +
                                            entry_.name + ": " +
                                            std::string(inflater_->message()))};
            ended_ = step.status == Inflater::Status::End;
            // Data that stops short of the end of its deflate stream.
            if (!ended_ && produced == 0 && position_ == filled_ && packed_left_ == 0)
                return {0, error_ = damaged("a damaged archive: the deflate data of " +
                                            entry_.name + " is cut off")};
        }
    }
    produced_ += produced;
    crc32_ = crc32_update(crc32_, buffer.first(produced));
    if (produced_ > entry_.size)
        return {0, error_ = damaged("a damaged archive: " + entry_.name +
                                    " unpacks to more than the archive's " +
                                    std::to_string(entry_.size) + " bytes")};
    if (ended_) {
        error_ = check_end();
        if (error_ != 0)
            return {0, error_};
    }
    return {produced, 0};
}

}  // namespace quorvel
