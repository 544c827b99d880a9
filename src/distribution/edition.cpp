#include "distribution/edition.h"

#include "distribution/format_invalid.h"
#include "distribution/list_shape.h"
#include "io/read_into.h"

namespace quorvel {

namespace {

// Enough of a text to hold a nodediff's first two lines, and to find a
// list's first entry behind its header comments.
constexpr std::size_t first_bytes_size = 64 * 1024;

constexpr std::string_view read_twice =
    "cannot be read again from its start, as a packed list or a nodediff must be "
    "(a pipe?)";

EditionFault fault(std::int32_t error, std::string cause, bool in_old_list = false)
{
    return {error, std::move(cause), in_old_list, 0};
}

EditionFault open_fault(const Opened<InputStream>& opened, bool in_old_list)
{
    return fault(opened.error,
                 opened.cause.empty() ? error_cause(opened.error, IoOperation::Open) : opened.cause,
                 in_old_list);
}

// A fault met while reading a text: its form says why where the fault is
// its own (a damaged archive, a nodediff that does not fit, a pipe too
// long to hold); else it is the file's read error.
EditionFault fault_of_text(std::int32_t error, const std::string& form_cause, bool in_old_list)
{
    if (!form_cause.empty())
        return fault(error, form_cause, in_old_list);
    return fault(error, error_cause(error, IoOperation::Read), in_old_list);
}

// A failed second start of a text: a file that cannot seek, or a form that
// is no longer what it was.
EditionFault reopen_fault(std::int32_t error, const std::string& form_cause, bool in_old_list)
{
    if (!form_cause.empty())
        return fault(error, form_cause, in_old_list);
    return fault(error, std::string(read_twice), in_old_list);
}

// Room for a large list at once, so that a text held in memory is not copied
// again and again as it grows; pages not written cost nothing.
constexpr std::size_t held_room = 8 * 1024 * 1024;

// What was read of a text into memory, then the rest of the text: the whole
// text, where it did not fit.
class HeldThenRest final : public ByteSource {
public:
    HeldThenRest(std::string_view held, ByteSource& rest) : held_(held), rest_(rest) {}
    IoResult read(std::span<char> buffer) override
    {
        const IoResult result = held_.read(buffer);
        return result.bytes != 0 ? result : rest_.read(buffer);
    }

private:
    SpanSource held_;
    ByteSource& rest_;
};

}  // namespace

// A text read whole by the line rules: the first line that breaks them is
// kept, and the reading goes on to the end, where a fault of the form (a
// damaged archive, a nodediff that does not fit) wins over it.
EditionFault Edition::check_lines(ByteSource& text, const NodediffEdition* nodediff)
{
    ListReader reader(text);
    EditionFault line_fault;
    for (std::uint64_t line = 1;; ++line) {
        const ListReader::Result result = reader.next();
        if (result.outcome == ListReader::Outcome::End)
            break;
        if (result.outcome == ListReader::Outcome::NoNewline && line_fault.line == 0) {
            const std::uint64_t named =
                nodediff != nullptr && nodediff->first_faulty_line() != 0
                    ? nodediff->first_faulty_line()
                    : line;
            line_fault = {1, ListReader::describe(result.fault, named), false, named};
        }
    }
    if (reader.error() != 0)
        return fault(reader.error(), "");  // the caller knows whose it is
    return line_fault;
}

EditionFault Edition::open_file(FileSystem& files, const std::string& name)
{
    file_ = files.open_list(name);
    if (file_.error != 0)
        return open_fault(file_, false);
    ListText& text = text_.emplace(*file_.stream);
    if (const std::int32_t error = text.open())
        return fault_of_text(error, text.cause(), false);
    return {};
}

// A packed new list is read whole, by the line rules, before the report is
// created, and kept in memory; its first line fault, if any, is kept in
// line_fault.
EditionFault Edition::check_and_hold(EditionFault& line_fault)
{
    ListText& text = *text_;
    // Read whole first, straight into held_, and checked there.
    std::int32_t error = 0;
    held_.reserve(held_room);
    const bool fits = read_into(text.text(), held_, largest_held, error);
    if (error != 0)
        return fault_of_text(error, text.cause(), false);
    SpanSource held(held_);
    HeldThenRest whole(held_, text.text());
    EditionFault checked = check_lines(fits ? static_cast<ByteSource&>(held) : whole, nullptr);
    if (checked.line == 0 && checked.error != 0)
        return fault_of_text(checked.error, text.cause(), false);
    line_fault = std::move(checked);
    if (fits) {
        held_text_.emplace(held_);
        return {};
    }
    held_.clear();
    if (const std::int32_t error_again = text.reopen())
        return reopen_fault(error_again, text.cause(), false);
    return {};
}

EditionFault Edition::open_old(FileSystem& files, const std::string& name)
{
    if (EditionFault failed = open_file(files, name); failed.error != 0)
        return failed;
    const std::span<const char> first_bytes = text_->peek(first_bytes_size);
    if (is_nodediff(first_bytes))
        return fault(format_invalid, "a nodediff, not a list: it can only be the new list");
    if (std::optional<std::string> refused =
            not_a_list(first_bytes, first_bytes.size() < first_bytes_size, text_->packed_in()))
        return fault(format_invalid, *refused);
    return {};
}

EditionFault Edition::open_new(FileSystem& files, const std::string& name,
                               const std::string& old_name)
{
    if (EditionFault failed = open_file(files, name); failed.error != 0)
        return failed;
    const std::span<const char> first_bytes = text_->peek(first_bytes_size);
    if (is_nodediff(first_bytes))
        return apply_nodediff(files, old_name);
    // A file that is no list is refused as such, whatever its lines; a
    // damaged archive is, whatever its lines say.
    if (std::optional<std::string> refused =
            not_a_list(first_bytes, first_bytes.size() < first_bytes_size, text_->packed_in()))
        return fault(format_invalid, *refused);
    if (text_->form() == ListForm::Plain)
        return {};
    EditionFault line_fault;
    if (EditionFault failed = check_and_hold(line_fault); failed.error != 0)
        return failed;
    return line_fault;
}

// The nodediff is applied once whole, as the check that it fits the old list
// and that the edition keeps the line rules; the edition is kept as it is
// made, or, past the limit, both files are readied again to make it anew.
EditionFault Edition::apply_nodediff(FileSystem& files, const std::string& old_name)
{
    old_file_ = files.open_list(old_name);
    if (old_file_.error != 0)
        return open_fault(old_file_, true);
    ListText& old_text = old_text_.emplace(*old_file_.stream);
    if (const std::int32_t error = old_text.open())
        return fault_of_text(error, old_text.cause(), true);
    from_nodediff_ = true;
    {
        NodediffEdition check(old_text.text(), text_->text());
        const auto fault_of_edition = [&](std::int32_t error) {
            if (check.old_list_failed())
                return fault_of_text(error, old_text.cause(), true);
            return fault_of_text(error, check.cause().empty() ? text_->cause() : check.cause(),
                                 false);
        };
        // Made whole in memory where it fits, so that it is checked and
        // compared in place; else read on from what was made.
        std::int32_t error = 0;
        held_.reserve(held_room);
        const bool fits = check.make_whole(held_, largest_held, error);
        if (error != 0)
            return fault_of_edition(error);
        // An edition made whole needs no reading to be checked: the
        // nodediff's added lines are the only ones that can break the line
        // rules, and it knows the first that does.
        if (fits) {
            if (const std::uint64_t line = check.first_faulty_line(); line != 0)
                return {1, ListReader::describe(check.first_fault(), line), false, line};
            held_text_.emplace(held_);
            return {};
        }
        EditionFault checked = check_lines(check, &check);
        if (checked.line == 0 && checked.error != 0)
            return fault_of_edition(checked.error);
        if (checked.line != 0)
            return checked;
        held_.clear();
    }
    if (const std::int32_t error = old_text.reopen())
        return reopen_fault(error, old_text.cause(), true);
    if (const std::int32_t error = text_->reopen())
        return reopen_fault(error, text_->cause(), false);
    nodediff_.emplace(old_text.text(), text_->text());
    return {};
}

EditionFault Edition::read_fault(std::int32_t error) const
{
    if (nodediff_) {
        if (nodediff_->old_list_failed())
            return fault_of_text(error, old_text_->cause(), true);
        return fault_of_text(
            error, nodediff_->cause().empty() ? text_->cause() : nodediff_->cause(), false);
    }
    return fault_of_text(error, text_->cause(), false);
}

std::uint64_t Edition::line_to_name(std::uint64_t text_line) const
{
    if (nodediff_ && nodediff_->first_faulty_line() != 0)
        return nodediff_->first_faulty_line();
    return text_line;
}

std::vector<const InputStream*> Edition::files() const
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
