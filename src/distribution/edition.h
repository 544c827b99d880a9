#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "distribution/list_text.h"
#include "distribution/nodediff.h"
#include "io/list_reader.h"
#include "io/platform.h"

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
// What can be checked before a line is used is checked here, whole: a packed
// list is unpacked once to the end, so that a damaged archive ends the run
// before any of its lines counts; a file that is no nodelist at all (an HTML
// page, another packer's archive, nothing) is refused by its first lines. A
// new list that is packed or a nodediff is read whole by the line rules
// too, so that neither a damaged archive, a nodediff that does not fit, nor
// a faulty line shows only after the report has been created. Each open
// then readies the text from its start for the pass.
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

    ByteSource& text() { return nodediff_ ? *nodediff_ : text_->text(); }
    bool made_from_nodediff() const { return nodediff_.has_value(); }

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
    EditionFault open_file(FileSystem& files, const std::string& name, EditionFault& line_fault);
    EditionFault apply_nodediff(FileSystem& files, const std::string& old_name);
    EditionFault check_lines(ByteSource& text, const NodediffEdition* nodediff);

    Opened<InputStream> file_;
    std::optional<ListText> text_;
    // For a nodediff: the old list again, and the edition made of it.
    Opened<InputStream> old_file_;
    std::optional<ListText> old_text_;
    std::optional<NodediffEdition> nodediff_;
};

}  // namespace quorvel
