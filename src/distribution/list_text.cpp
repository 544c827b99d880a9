#include "distribution/list_text.h"

#include <algorithm>
#include <string_view>

#include "distribution/format_invalid.h"
#include "distribution/nodediff.h"
#include "io/read_into.h"

namespace quorvel {

namespace {

constexpr std::string_view zip_local_header = "PK\x03\x04";
constexpr std::string_view zip_empty_archive = "PK\x05\x06";
constexpr std::string_view gzip_magic = "\x1f\x8b";
// How a Windows editor starts a file it saves as UTF-8.
constexpr std::string_view byte_order_mark = "\xef\xbb\xbf";

bool starts_with(std::span<const char> bytes, std::string_view prefix)
{
    return bytes.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), bytes.begin());
}

}  // namespace

ListForm form_of(std::span<const char> first_bytes)
{
    if (starts_with(first_bytes, zip_local_header) || starts_with(first_bytes, zip_empty_archive))
        return ListForm::Zip;
    if (starts_with(first_bytes, gzip_magic))
        return ListForm::Gzip;
    // Ctrl-Z and a method byte: an ARC archive's first header.
    if (first_bytes.size() >= 2 && first_bytes[0] == '\x1a' && first_bytes[1] >= 1 &&
        first_bytes[1] <= 9)
        return ListForm::Arc;
    return ListForm::Plain;
}

std::int32_t ListText::open()
{
    inner_.reset();
    inner_file_.reset();
    memory_cause_.clear();
    text_.reset();
    gzip_.reset();
    zip_.reset();
    arc_.reset();
    file_start_.emplace(file());
    form_ = form_of(file_start_->peek(zip_local_header.size()));
    if (!piped_ && !inner_level_ && file_.size().error != 0) {
        if (const std::int32_t error = hold_pipe_in_memory())
            return error;
    }
    ByteSource* text = &*file_start_;
    if (form_ == ListForm::Zip) {
        zip_.emplace(file());
        if (const std::int32_t error = zip_->open())
            return error;
        text = &*zip_;
    } else if (form_ == ListForm::Gzip) {
        text = &gzip_.emplace(*file_start_);
    } else if (form_ == ListForm::Arc) {
        arc_.emplace(*file_start_);
        if (const std::int32_t error = arc_->open())
            return error;
        text = &*arc_;
    }
    text_.emplace(*text);
    if ((form_ == ListForm::Zip || form_ == ListForm::Arc) && !inner_level_ &&
        form_of(text_->peek(zip_local_header.size())) != ListForm::Plain)
        return open_inner();
    // The mark is not data: read as such it would make the header comment
    // an entry. Only at the very start of the text is it special.
    if (starts_with(text_->peek(byte_order_mark.size()), byte_order_mark))
        text_->skip(byte_order_mark.size());
    return 0;
}

// The member is read whole, and so checked, into memory; nothing deeper is
// opened, so a pack in a pack in a pack is refused as no list.
std::int32_t ListText::open_inner()
{
    std::string bytes;
    std::int32_t error = 0;
    if (!read_into(*text_, bytes, largest_in_memory, error)) {
        memory_cause_ = "the packed list inside it is larger than 64 MiB";
        return format_invalid;
    }
    if (error != 0)
        return error;
    inner_file_.emplace(std::move(bytes));
    inner_.reset(new ListText(*inner_file_, true));
    return inner_->open();
}

// A file that cannot seek: a packed list or a nodediff is held in memory, so
// that it can be read out of order and twice. Its first bytes tell which,
// the byte order mark passed over.
std::int32_t ListText::hold_pipe_in_memory()
{
    std::span<const char> start = file_start_->peek(64 * 1024);
    if (starts_with(start, byte_order_mark))
        start = start.subspan(byte_order_mark.size());
    if (form_ == ListForm::Plain && !is_nodediff(start))
        return 0;
    std::string bytes;
    std::int32_t error = 0;
    if (!read_into(*file_start_, bytes, largest_in_memory, error)) {
        memory_cause_ = "a packed list or a nodediff through a pipe may hold at most 64 MiB";
        return -1;
    }
    if (error != 0)
        return error;
    piped_.emplace(std::move(bytes));
    file_start_.emplace(*piped_);
    return 0;
}

std::string_view ListText::packed_in() const
{
    if (inner_)
        return inner_->packed_in();
    switch (form_) {
    case ListForm::Zip:
        return "a ZIP archive";
    case ListForm::Gzip:
        return "a gzip stream";
    case ListForm::Arc:
        return "an ARC archive";
    case ListForm::Plain:
        break;
    }
    return {};
}

std::string ListText::cause() const
{
    if (!memory_cause_.empty())
        return memory_cause_;
    if (inner_)
        return inner_->cause();
    if (zip_)
        return zip_->cause();
    if (arc_)
        return arc_->cause();
    if (gzip_)
        return gzip_->cause();
    return {};
}

std::int32_t ListText::reopen()
{
    // A packed list packed once more is held in memory already.
    if (inner_)
        return inner_->reopen();
    if (const std::int32_t error = file().seek(0))
        return error;
    return open();
}

}  // namespace quorvel
