#include "distribution/list_text.h"

#include <algorithm>
#include <string_view>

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
    return ListForm::Plain;
}

std::int32_t ListText::open()
{
    text_.reset();
    gzip_.reset();
    zip_.reset();
    file_start_.emplace(file_);
    form_ = form_of(file_start_->peek(zip_local_header.size()));
    ByteSource* text = &*file_start_;
    if (form_ == ListForm::Zip) {
        zip_.emplace(file_);
        if (const std::int32_t error = zip_->open())
            return error;
        text = &*zip_;
    } else if (form_ == ListForm::Gzip) {
        text = &gzip_.emplace(*file_start_);
    }
    text_.emplace(*text);
    // The mark is not data: read as such it would make the header comment
    // an entry. Only at the very start of the text is it special.
    if (starts_with(text_->peek(byte_order_mark.size()), byte_order_mark))
        text_->skip(byte_order_mark.size());
    return 0;
}

std::string_view ListText::packed_in() const
{
    switch (form_) {
    case ListForm::Zip:
        return "a ZIP archive";
    case ListForm::Gzip:
        return "a gzip stream";
    case ListForm::Plain:
        break;
    }
    return {};
}

std::string ListText::cause() const
{
    if (zip_)
        return zip_->cause();
    if (gzip_)
        return gzip_->cause();
    return {};
}

std::int32_t ListText::reopen()
{
    if (const std::int32_t error = file_.seek(0))
        return error;
    return open();
}

}  // namespace quorvel
