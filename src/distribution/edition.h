#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "distribution/list_text.h"
#include "distribution/nodediff.h"
#include "io/list_reader.h"
#include "io/platform.h"
#include "io/span_source.h"

namespace quorvel {

// Why an edition cannot be compared: the error number the run ends with,
// the cause in words, and which file it lies in.
struct EditionFault {
    std::int32_t error = 0;  // 0: the edition is ready
    std::string cause;
    // The old list, opened again for a nodediff, rather than the file named.
    bool in_old_list = false;
    // A line that breaks the line rules, found by the whole check of a new
    // list: the line to name, as the pass would. The error is then 1.
    std::uint64_t line = 0;
};

// One edition of a list as the run compares it: the text of a list file,
// whatever its form, or the edition a nodediff makes of the old list. The
// run asks for the old edition, then the new one, and reads each from
// text() without learning which form it came in.
//
// What can be checked before a line is used is checked here: a file that is
// no nodelist at all (an HTML page, another packer's archive, nothing) is
// refused by its first lines. A new list that is packed or a nodediff is
// read whole, by the line rules too, so that neither a damaged archive, a
// nodediff that does not fit, nor a faulty line shows only after the report
// has been created; its text is read into memory whole first, up to
// largest_held bytes, then checked and compared there, so that it is
// unpacked or made once. (Past that it is checked on through the rest of
// the text, and read again for the pass.) An old list that is packed is
// unpacked once, by its pass: a damaged archive ends that pass, still before
// the new list is opened.
class Edition {
public:
    Edition() = default;
    Edition(const Edition&) = delete;
    Edition& operator=(const Edition&) = delete;

    // Readies the old list. A nodediff is refused there: it is a change, not
    // an edition, and read as a list it would give a report of nonsense.
    EditionFault open_old(FileSystem& files, const std::string& name);

    // Readies the new list; a nodediff is applied to the old list, opened
    // again by its name for it.
    EditionFault open_new(FileSystem& files, const std::string& name, const std::string& old_name);

    // A nodelist's text is a few MB.
    static constexpr std::size_t largest_held = 12 * 1024 * 1024;

    ByteSource& text()
    {
        if (held_text_)
            return *held_text_;
        return nodediff_ ? static_cast<ByteSource&>(*nodediff_) : text_->text();
    }
    bool made_from_nodediff() const { return from_nodediff_; }
    // Whether the text is unpacked as it is read: a damaged archive then
    // shows only at its end.
    bool unpacked_as_read() const { return !held_text_ && text_ && text_->form() != ListForm::Plain; }

    // What an error met reading text() means, and which file it lies in.
    EditionFault read_fault(std::int32_t error) const;

    // The line a fault at the given line of the text is to be named by: in an
    // edition made from a nodediff, the faulty line of the nodediff, where the
    // keeper can find it.
    std::uint64_t line_to_name(std::uint64_t text_line) const;

    // The files this edition reads or has read, which the report must never
    // be; they are recognised even once closed.
    std::vector<const InputStream*> files() const;

    // Closes every file; 0 or the number of the last error.
    std::int32_t close();

private:
    EditionFault open_file(FileSystem& files, const std::string& name);
    EditionFault check_and_hold(EditionFault& line_fault);
    EditionFault apply_nodediff(FileSystem& files, const std::string& old_name);
    EditionFault check_lines(ByteSource& text, const NodediffEdition* nodediff);

    Opened<InputStream> file_;
    std::optional<ListText> text_;
    // For a nodediff: the old list again, and the edition made of it.
    Opened<InputStream> old_file_;
    std::optional<ListText> old_text_;
    std::optional<NodediffEdition> nodediff_;
    bool from_nodediff_ = false;
    // The new edition's text, kept as it was checked.
    std::string held_;
    std::optional<SpanSource> held_text_;
};

}  // namespace quorvel
