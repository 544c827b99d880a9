/*
 * Reads one member of a ZIP archive as a byte source, the member being the list that choose_member
 * picks. open finds the end record (and the ZIP64 end where a field is all ones), walks the
 * central directory into entries without folders, lets choose_member read candidates whole through
 * read_start_of, and then start readies the chosen one from its local header. read hands stored
 * bytes on directly or inflates deflated ones through a 64 KiB input buffer, counting bytes and
 * CRC-32, and at the member's end check_end compares both with the directory. An error is kept in
 * error_, so every later read returns it again, and cause_ holds the text behind format_invalid.
 */
#include "distribution/zip_member.h"

#include <algorithm>
#include <array>

#include "distribution/format_invalid.h"
#include "distribution/member_choice.h"
#include "nodelist/ascii.h"

namespace quorvel {

namespace {

// Packed bytes taken from the archive per fill while inflating.
constexpr std::size_t input_size = 64 * 1024;

// Each record opens with one of these, read little-endian by u32.
constexpr std::uint32_t local_header_signature = 0x04034b50;
constexpr std::uint32_t directory_entry_signature = 0x02014b50;
constexpr std::uint32_t end_record_signature = 0x06054b50;
constexpr std::uint32_t zip64_locator_signature = 0x07064b50;
constexpr std::uint32_t zip64_end_signature = 0x06064b50;
constexpr std::uint16_t zip64_extra_id = 0x0001;

// Sizes of each record's fixed part, before its names, extra fields or comment.
constexpr std::size_t local_header_size = 30;
constexpr std::size_t directory_entry_size = 46;
constexpr std::size_t end_record_size = 22;
constexpr std::size_t zip64_locator_size = 20;
constexpr std::size_t zip64_end_size = 56;
// The end record's comment length is a 16-bit field, so the end record lies within the last 22 +
// 65535 bytes of the file.
constexpr std::size_t longest_comment = 0xffff;

// General-purpose flag bits and the only two compression methods read here.
constexpr std::uint16_t encrypted = 0x0001;
constexpr std::uint16_t strongly_encrypted = 0x0040;
constexpr std::uint16_t stored = 0;
constexpr std::uint16_t deflated = 8;

// Little-endian, each byte made unsigned first so that one above 0x7f is not sign-extended: bytes
// 0x50 0x4b give 0x4b50.
std::uint16_t u16(std::span<const char> bytes, std::size_t at)
{
    return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                      static_cast<unsigned char>(bytes[at + 1]) << 8);
}

// Two u16s, the lower half first; u64 below joins two u32s the same way.
std::uint32_t u32(std::span<const char> bytes, std::size_t at)
{
    return static_cast<std::uint32_t>(u16(bytes, at)) |
           static_cast<std::uint32_t>(u16(bytes, at + 2)) << 16;
}

// A name ending in a slash or backslash is a folder; an empty name is not.
bool is_folder(std::string_view name)
{
    return !name.empty() && (name.back() == '/' || name.back() == '\\');
}


std::uint64_t u64(std::span<const char> bytes, std::size_t at)
{
    return static_cast<std::uint64_t>(u32(bytes, at)) |
           static_cast<std::uint64_t>(u32(bytes, at + 4)) << 32;
}

// A directory entry's sizes and offset too large for their fields (all ones
// there) stand in its ZIP64 extra field, in this order, each only if its
// field is all ones. False where one is missing.
bool read_zip64_extra(std::span<const char> extra, ZipEntry& entry)
{
    // Example: with only packed_size and local_header all ones, the ZIP64 field holds packed_size
    // at offset 0 and the offset at 8; size takes no room.
    const bool wants_size = entry.size == 0xffffffff;
    const bool wants_packed = entry.packed_size == 0xffffffff;
    const bool wants_offset = entry.local_header == 0xffffffff;
    if (!wants_size && !wants_packed && !wants_offset)
        return true;
    // Extra blocks follow one another as a 2-byte id and a 2-byte length; a block running past the
    // extra's end, or no ZIP64 block at all, gives false.
    for (std::size_t at = 0; at + 4 <= extra.size();) {
        const std::uint16_t id = u16(extra, at);
        const std::size_t length = u16(extra, at + 2);
        if (at + 4 + length > extra.size())
            return false;
        if (id == zip64_extra_id) {
            const std::span<const char> field = extra.subspan(at + 4, length);
            std::size_t next = 0;
            for (std::uint64_t* value : {wants_size ? &entry.size : nullptr,
                                         wants_packed ? &entry.packed_size : nullptr,
                                         wants_offset ? &entry.local_header : nullptr}) {
                if (value == nullptr)
                    continue;
                // A field too short for the values wanted is missing them.
                if (next + 8 > field.size())
                    return false;
                *value = u64(field, next);
                next += 8;
            }
            return true;
        }
        at += 4 + length;
    }
    return false;
}

// Eight lowercase hex digits, filled from the right with leading zeros kept: 0x1a gives
// "0000001a".
std::string hex32(std::uint32_t value)
{
    std::string text(8, '0');
    for (std::size_t i = text.size(); i-- > 0; value >>= 4)
        text[i] = "0123456789abcdef"[value & 0xf];
    return text;
}

}  // namespace

// Keeps the cause and returns format_invalid, so a caller can return damaged(...) as its error.
std::int32_t ZipMember::damaged(std::string what)
{
    cause_ = std::move(what);
    return format_invalid;
}

// Reads exactly buffer.size() bytes at offset; an archive that ends first
// is cut short.
std::int32_t ZipMember::read_at(std::uint64_t offset, std::span<char> buffer)
{
    // A read that gives no bytes before the buffer is full means the archive ends first.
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

// The end record, found from the end of the file, gives the central
// directory; its entries give each member's name and the place of its local
// header. Archives spread over several disks are not read.
std::int32_t ZipMember::read_directory(std::vector<ZipEntry>& files)
{
    const SizeResult size = archive_.size();
    if (size.error != 0)
        return size.error;
    // A file shorter than the longest possible tail is read whole.
    const std::uint64_t tail_size = std::min<std::uint64_t>(size.size, end_record_size + longest_comment);
    std::vector<char> tail(static_cast<std::size_t>(tail_size));
    const std::uint64_t tail_start = size.size - tail_size;
    if (const std::int32_t error = read_at(tail_start, tail))
        return error;
    std::optional<std::size_t> end_record;
    // Searches backward from the last place a whole end record fits; a tail shorter than 22 bytes
    // leaves nothing to search. The record must be followed by exactly its comment to the file's
    // end, so signature bytes inside data or a comment do not count unless their length lines up:
    // with a 5-byte comment the record sits at tail.size() - 27.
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
    std::uint64_t entries = u16(end, 10);
    std::uint64_t directory_size = u32(end, 12);
    std::uint64_t directory_offset = u32(end, 16);
    std::uint64_t end_offset = tail_start + *end_record;
    // Disk numbers at 4 and 6 must be zero and the entries on this disk (8) must equal the total
    // (10).
    if (u16(end, 4) != 0 || u16(end, 6) != 0 || u16(end, 8) != entries)
        return damaged("an archive spread over several disks");
    // A field all ones stands in the ZIP64 end record, which the locator
    // just before the end record finds.
    if (entries == 0xffff || directory_size == 0xffffffff || directory_offset == 0xffffffff) {
        if (end_offset < zip64_locator_size)
            return damaged("a damaged archive: its ZIP64 end is missing");
        // The locator lies just before the end record, so end_offset moves back to it and bounds
        // the directory from then on.
        end_offset -= zip64_locator_size;
        if (const std::int32_t error =
                read_zip64_end(end_offset, entries, directory_size, directory_offset))
            return error;
    }
    // The directory must end at or before the end record or locator; subtracting instead of adding
    // keeps a huge offset from overflowing.
    if (directory_offset > end_offset || directory_size > end_offset - directory_offset)
        return damaged("a damaged archive: its central directory lies past its end (cut off?)");
    // Kept as the bound that a member's data must end before, checked in start.
    directory_offset_ = directory_offset;

    std::array<char, directory_entry_size> fixed{};
    std::vector<char> name;
    std::vector<char> extra;
    std::uint64_t at = directory_offset;
    const std::uint64_t directory_end = directory_offset + directory_size;
    for (std::uint64_t i = 0; i < entries; ++i) {
        // Each entry's fixed part must lie inside the directory before it is read.
        if (at + directory_entry_size > directory_end)
            return damaged("a damaged archive: its central directory is cut short");
        if (const std::int32_t error = read_at(at, fixed))
            return error;
        if (u32(fixed, 0) != directory_entry_signature)
            return damaged("a damaged archive: its central directory is damaged");
        // Name, extra and comment lengths stand at 28, 30 and 32: a 12-byte name with neither
        // extra nor comment puts the next entry at at + 58.
        name.resize(u16(fixed, 28));
        const std::uint64_t next = at + directory_entry_size + name.size() + u16(fixed, 30) +
                                   u16(fixed, 32);
        if (next > directory_end)
            return damaged("a damaged archive: its central directory is cut short");
        if (const std::int32_t error = read_at(at + directory_entry_size, name))
            return error;
        extra.resize(u16(fixed, 30));
        if (const std::int32_t error = read_at(at + directory_entry_size + name.size(), extra))
            return error;
        // The fixed part's flags, method, CRC-32, packed size, size and local header offset, with
        // the name copied out.
        ZipEntry entry{u16(fixed, 8),  u16(fixed, 10), u32(fixed, 16), u32(fixed, 20),
                       u32(fixed, 24), u32(fixed, 42), std::string(name.data(), name.size())};
        if (!read_zip64_extra(extra, entry))
            return damaged("a damaged archive: the ZIP64 sizes of " + entry.name + " are missing");
        // The disk number at 34 must be 0, or all ones when it stands in the ZIP64 field.
        if (u16(fixed, 34) != 0 && u16(fixed, 34) != 0xffff)
            return damaged("an archive spread over several disks");
        // Folders are checked like files but never offered to the choice.
        if (!is_folder(entry.name))
            files.push_back(std::move(entry));
        at = next;
    }
    return 0;
}

// The ZIP64 end record, found through the locator at locator: the number of
// entries and the central directory's size and place.
std::int32_t ZipMember::read_zip64_end(std::uint64_t locator, std::uint64_t& entries,
                                       std::uint64_t& directory_size,
                                       std::uint64_t& directory_offset)
{
    std::array<char, zip64_locator_size> found{};
    if (const std::int32_t error = read_at(locator, found))
        return error;
    if (u32(found, 0) != zip64_locator_signature)
        return damaged("a damaged archive: its ZIP64 end is missing");
    // The disk holding the ZIP64 end (at 4) must be 0 and the disk count (at 16) at most 1.
    if (u32(found, 4) != 0 || u32(found, 16) > 1)
        return damaged("an archive spread over several disks");
    const std::uint64_t end_at = u64(found, 8);
    std::array<char, zip64_end_size> end{};
    // The ZIP64 end must lie wholly before its locator.
    if (end_at > locator || locator - end_at < zip64_end_size)
        return damaged("a damaged archive: its ZIP64 end is damaged");
    if (const std::int32_t error = read_at(end_at, end))
        return error;
    if (u32(end, 0) != zip64_end_signature)
        return damaged("a damaged archive: its ZIP64 end is damaged");
    // Its disk numbers at 16 and 20 must be zero and entries on this disk (24) equal the total
    // (32).
    if (u32(end, 16) != 0 || u32(end, 20) != 0 || u64(end, 24) != u64(end, 32))
        return damaged("an archive spread over several disks");
    entries = u64(end, 32);
    directory_size = u64(end, 40);
    directory_offset = u64(end, 48);
    // Each entry takes at least its fixed part.
    if (entries > directory_size / directory_entry_size)
        return damaged("a damaged archive: its ZIP64 end is damaged");
    return 0;
}

// The callback reads each candidate through start and read, overwriting this object's reading
// state; open starts the chosen member afresh afterward. A refusal becomes cause_; a damaged
// candidate has already set cause_ and passes its error on.
std::int32_t ZipMember::choose(const std::vector<ZipEntry>& files, ZipEntry& chosen)
{
    std::vector<std::string> names;
    for (const ZipEntry& file : files)
        names.push_back(file.name);
    const MemberChoice choice =
        choose_member(names, [&](std::size_t member, std::size_t wanted, std::string& start) {
            return read_start_of(files[member], wanted, start);
        });
    if (choice.error == format_invalid && !choice.refusal.empty())
        return damaged(choice.refusal);
    if (choice.error != 0)
        return choice.error;
    chosen = files[choice.chosen];
    return 0;
}

// Readies a member to be read from its start.
std::int32_t ZipMember::start(const ZipEntry& entry)
{
    // Every piece of reading state is reset, so a member read during the choice leaves nothing
    // behind.
    entry_ = entry;
    inflater_.reset();
    position_ = 0;
    filled_ = 0;
    produced_ = 0;
    crc32_ = 0;
    ended_ = false;
    error_ = 0;

    std::array<char, local_header_size> local{};
    // The directory's flags are checked first; the local header's flag is checked only where its
    // signature is sound, so a wrong header is reported as damaged.
    if ((entry_.flags & (encrypted | strongly_encrypted)) != 0)
        return damaged(entry_.name + " is encrypted");
    if (entry_.method != stored && entry_.method != deflated)
        return damaged(entry_.name + " is packed with compression method " +
                       std::to_string(entry_.method) + ", which is not read here");
    // A stored member is copied as it lies, so its two sizes must agree.
    if (entry_.method == stored && entry_.packed_size != entry_.size)
        return damaged("a damaged archive: the sizes of " + entry_.name + " differ");
    if (const std::int32_t error = read_at(entry_.local_header, local))
        return error;
    // Data starts after the local header's own name and extra field, whose lengths at 26 and 28
    // may differ from the directory's.
    const std::uint64_t data = entry_.local_header + local_header_size + u16(local, 26) +
                               u16(local, 28);
    if ((u16(local, 6) & encrypted) != 0 && u32(local, 0) == local_header_signature)
        return damaged(entry_.name + " is encrypted");
    // The member's data must end at or before the central directory.
    if (u32(local, 0) != local_header_signature || data > directory_offset_ ||
        entry_.packed_size > directory_offset_ - data)
        return damaged("a damaged archive: the local header of " + entry_.name + " is damaged");
    if (const std::int32_t error = archive_.seek(data))
        return error;
    packed_left_ = entry_.packed_size;
    // A deflated member gets a raw deflate inflater and its input buffer; a stored one leaves
    // inflater_ empty, which read uses to choose its path.
    if (entry_.method == deflated) {
        inflater_.emplace(Inflater::Format::RawDeflate);
        input_.resize(input_size);
    }
    return 0;
}

// The first bytes of a member, at most wanted of them, the member read whole.
std::int32_t ZipMember::read_start_of(const ZipEntry& entry, std::size_t wanted,
                                      std::string& bytes)
{
    if (const std::int32_t error = start(entry))
        return error;
    // Reading goes on past wanted to the member's end, so that its size and CRC-32 are checked
    // before its start is trusted.
    std::vector<char> buffer(64 * 1024);
    for (;;) {
        const IoResult result = read(buffer);
        if (result.error != 0)
            return result.error;
        if (result.bytes == 0)
            return 0;
        bytes.append(buffer.data(), std::min(result.bytes, wanted - bytes.size()));
    }
}

// The directory, the choice and the start in order, each only after the one before succeeded.
std::int32_t ZipMember::open()
{
    std::vector<ZipEntry> files;
    ZipEntry chosen;
    error_ = read_directory(files);
    if (error_ == 0)
        error_ = choose(files, chosen);
    if (error_ == 0)
        error_ = start(chosen);
    return error_;
}

std::int32_t ZipMember::fill_input()
{
    // Never asks for more than the member's remaining packed bytes, so reading stops where the
    // member's data ends.
    const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(input_.size(), packed_left_));
    const IoResult result = archive_.read(std::span<char>(input_).first(wanted));
    if (result.error != 0)
        return result.error;
    if (result.bytes == 0)  // the archive ends inside the member
        return damaged("a damaged archive: cut off inside " + entry_.name);
    position_ = 0;
    filled_ = result.bytes;
    packed_left_ -= result.bytes;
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
    // After an error or the end, reads give no bytes and the kept error (0 at a sound end).
    if (error_ != 0 || ended_ || buffer.empty())
        return {0, error_};
    std::size_t produced = 0;
    // Stored bytes go straight into the caller's buffer; a member of size 0 reads nothing, ends at
    // once and goes to check_end.
    if (!inflater_) {
        const auto wanted =
            static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), packed_left_));
        if (wanted != 0) {
            const IoResult result = archive_.read(buffer.first(wanted));
            if (result.error != 0)
                return {0, error_ = result.error};
            if (result.bytes == 0)
                return {0, error_ = damaged("a damaged archive: cut off inside " + entry_.name)};
            packed_left_ -= result.bytes;
            produced = result.bytes;
        }
        ended_ = packed_left_ == 0;
    } else {
        // An inflate step may take input and give nothing, so the loop goes on until bytes come
        // out or the stream ends.
        while (produced == 0 && !ended_) {
            // Input is refilled only once it is used up and packed bytes remain.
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
    // Count and CRC run across all reads; unpacking past the directory's size fails at once rather
    // than at the end.
    produced_ += produced;
    crc32_ = crc32_update(crc32_, buffer.first(produced));
    if (produced_ > entry_.size)
        return {0, error_ = damaged("a damaged archive: " + entry_.name +
                                    " unpacks to more than the archive's " +
                                    std::to_string(entry_.size) + " bytes")};
    // check_end also needs all packed input used, so a deflate stream ending before its packed
    // size is damaged.
    if (ended_) {
        error_ = check_end();
        if (error_ != 0)
            return {0, error_};
    }
    return {produced, 0};
}

}  // namespace quorvel
