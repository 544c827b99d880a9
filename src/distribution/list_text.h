#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "distribution/arc_archive.h"
#include "distribution/gzip_stream.h"
#include "distribution/lookahead.h"
#include "distribution/zip_member.h"
#include "io/memory_file.h"
#include "io/platform.h"

namespace quorvel {

// The forms a list file comes in, told by its first bytes.
enum class ListForm { Plain, Zip, Gzip, Arc };

ListForm form_of(std::span<const char> first_bytes);

// The text of one list file, whatever its form: a plain list as it is, the
// list member of a ZIP archive, or a gzip stream unpacked, without the UTF-8
// byte order mark a Windows editor may put before it. An archive's member
// that is itself a packed list (an info pack's NODELIST.Z03) is held in
// memory and opened in turn, one level deep. What reads lines reads
// them from text() and never learns which form it was.
//
// A packed list is read out of order, and a packed list or a nodediff is
// read twice (checked, then compared); from a file that cannot seek (a pipe,
// /dev/stdin) such a list is read once, whole, into memory, up to
// largest_in_memory bytes. A plain list from a pipe is read as it comes.
class ListText {
public:
    static constexpr std::size_t largest_in_memory = 64 * 1024 * 1024;

    explicit ListText(InputStream& file) : file_(file) {}
    ListText(const ListText&) = delete;
    ListText& operator=(const ListText&) = delete;

    // Tells the form from the file's first bytes and readies its text from
    // the start; 0, or the number of the error that prevents it.
    std::int32_t open();
    // Readies the text from the start once more, for a second pass.
    std::int32_t reopen();

    ListForm form() const { return form_; }
    // What the text came out of, in words ("a ZIP archive"); empty for a
    // plain list.
    std::string_view packed_in() const;
    // Why the archive or stream is not sound, after an error of its form.
    std::string cause() const;
    // The first bytes of the text, at least wanted of them where it has so
    // many, without taking them from text().
    std::span<const char> peek(std::size_t wanted)
    {
        return inner_ ? inner_->peek(wanted) : text_->peek(wanted);
    }
    ByteSource& text() { return inner_ ? inner_->text() : *text_; }

private:
    ListText(InputStream& file, bool inner) : file_(file), inner_level_(inner) {}
    std::int32_t open_inner();
    std::int32_t hold_pipe_in_memory();
    InputStream& file() { return piped_ ? static_cast<InputStream&>(*piped_) : file_; }

    InputStream& file_;
    // What came through a pipe, held to be read as a file.
    std::optional<MemoryFile> piped_;
    const bool inner_level_ = false;
    ListForm form_ = ListForm::Plain;
    std::optional<Lookahead> file_start_;
    std::optional<ZipMember> zip_;
    std::optional<ArcArchive> arc_;
    std::optional<GzipStream> gzip_;
    std::optional<Lookahead> text_;
    // A packed list packed once more: its bytes, and its own text.
    std::optional<MemoryFile> inner_file_;
    std::unique_ptr<ListText> inner_;
    std::string memory_cause_;
};

}  // namespace quorvel
