#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quorvel::test {

// Archives built in the tests with zlib, so that every case shows the bytes
// it is about and no binary file has to be kept.

// A list of 6,000 nodes, large enough that its packed form crosses many
// reads of the file and its text many reads of the decoder.
std::string big_list();

// Deflated data: raw (as in a ZIP member) or as one gzip member.
std::string deflate_raw(const std::string& text);
std::string gzip_member(const std::string& text);

struct ZipFile {
    std::string name;
    std::string text;
    std::uint16_t method = 8;  // 0 stored, 8 deflated; others are stored as they are
    std::uint16_t flags = 0;   // bit 0: encrypted; bit 3: sizes in a data descriptor
    // What the central directory claims, where it is to lie.
    std::int64_t crc32_change = 0;
    std::int64_t size_change = 0;
    // As writers make them: extra fields that differ between the local
    // header and the central directory (zip on Linux writes UT and ux
    // fields of other lengths), and a file comment.
    std::string local_extra = {};
    std::string central_extra = {};
    std::string comment = {};
    // Bytes after the packed data, counted in its packed size.
    std::string trailing = {};
};

// A ZIP archive of the given members, each with its local header and its
// central directory entry, then the end record with the archive's comment.
std::string zip_archive(const std::vector<ZipFile>& members, const std::string& comment = "");

struct ArcFile {
    std::string name;  // at most 12 characters
    std::string text;
};

// An ARC archive of the given members, stored (method 2), then the end mark.
std::string arc_archive(const std::vector<ArcFile>& members);

}  // namespace quorvel::test
