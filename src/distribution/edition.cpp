#include "distribution/edition.h"

#include "distribution/format_invalid.h"

namespace quorvel {

namespace {

// Enough of a text to hold a nodediff's first two lines.
constexpr std::size_t nodediff_test_size = 512;

// Reads a source to its end, keeping nothing: 0, or the error that ended it.
std::int32_t read_whole(ByteSource& source)
{
    std::vector<char> buffer(64 * 1024);
    for (;;) {
        const IoResult result = source.read(buffer);
        if (result.error != 0)
            return result.error;
        if (result.bytes == 0)
            return 0;
    }
}

}  // namespace

// A packed list is read whole first, so that a damaged archive ends the run
// before any of it is used, whatever a line cut off by the damage would
// otherwise say; then it is readied again from its start.
std::int32_t Edition::open_text(ListText& text)
{
    if (const std::int32_t error = text.open())
        return error;
    if (text.form() == ListForm::Plain)
        return 0;
    if (const std::int32_t error = read_whole(text.text()))
        return error;
    return text.reopen();
}

std::int32_t Edition::open_old(FileSystem& files, const std::string& name)
{
    file_ = files.open_list(name);
    if (file_.error != 0)
        return file_.error;
    ListText& text = text_.emplace(*file_.stream);
    if (const std::int32_t error = open_text(text))
        return error;
    if (is_nodediff(text.peek(nodediff_test_size)))
        return format_invalid;
    return 0;
}

std::int32_t Edition::open_new(FileSystem& files, const std::string& name,
                               const std::string& old_name)
{
    file_ = files.open_list(name);
    if (file_.error != 0)
        return file_.error;
    ListText& text = text_.emplace(*file_.stream);
    if (const std::int32_t error = open_text(text))
        return error;
    if (is_nodediff(text.peek(nodediff_test_size)))
        return apply_nodediff(files, old_name);
    return 0;
}

// The nodediff is applied once whole, as the check that it fits the old
// list, then both are readied again for the edition the pass reads.
std::int32_t Edition::apply_nodediff(FileSystem& files, const std::string& old_name)
{
    old_file_ = files.open_list(old_name);
    if (old_file_.error != 0)
        return old_file_.error;
    ListText& old_text = old_text_.emplace(*old_file_.stream);
    if (const std::int32_t error = old_text.open())
        return error;
    {
        NodediffEdition check(old_text.text(), text_->text());
        if (const std::int32_t error = read_whole(check))
            return error;
    }
    if (const std::int32_t error = old_text.reopen())
        return error;
    if (const std::int32_t error = text_->reopen())
        return error;
    nodediff_.emplace(old_text.text(), text_->text());
    return 0;
}

std::uint64_t Edition::line_to_name(std::uint64_t text_line) const
{
    if (nodediff_ && nodediff_->first_faulty_line() != 0)
        return nodediff_->first_faulty_line();
    return text_line;
}

std::vector<const InputStream*> Edition::open_files() const
{
    std::vector<const InputStream*> files;
    if (file_.stream)
        files.push_back(file_.stream.get());
    if (old_file_.stream)
        files.push_back(old_file_.stream.get());
    return files;
}

std::int32_t Edition::close()
{
    std::int32_t error = 0;
    for (Opened<InputStream>* opened : {&file_, &old_file_}) {
        if (!opened->stream)
            continue;
        if (const std::int32_t closed = opened->stream->close())
            error = closed;
    }
    return error;
}

}  // namespace quorvel
