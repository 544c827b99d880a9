#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "distribution/list_text.h"
#include "distribution/nodediff.h"
#include "io/platform.h"

namespace quorvel {

// One edition of a list as the run compares it: the text of a list file,
// whatever its form, or the edition a nodediff makes of the old list. The
// run asks for the old edition, then the new one, and reads each from
// text() without learning which form it came in.
//
// What can be checked before a line is used is checked here, whole: a packed
// list is unpacked once to the end, so that a damaged archive ends the run
// before any of its lines counts; a nodediff is applied once to the end, so
// that one that does not fit the old list ends the run before the report is
// created. Each open then readies the text from its start for the pass.
class Edition {
public:
    Edition() = default;
    Edition(const Edition&) = delete;
    Edition& operator=(const Edition&) = delete;

    // Readies the old list. A nodediff is refused there: it is a change, not
    // an edition, and read as a list it would give a report of nonsense.
    // Returns 0 or the number of the error that prevents it.
    std::int32_t open_old(FileSystem& files, const std::string& name);

    // Readies the new list; a nodediff is applied to the old list, opened
    // again by its name for it.
    std::int32_t open_new(FileSystem& files, const std::string& name, const std::string& old_name);

    ByteSource& text() { return nodediff_ ? *nodediff_ : text_->text(); }

    // The line a fault at the given line of the text is to be named by: in an
    // edition made from a nodediff, the faulty line of the nodediff, where the
    // keeper can find it.
    std::uint64_t line_to_name(std::uint64_t text_line) const;

    // The files this edition still reads, which the report must never be.
    std::vector<const InputStream*> open_files() const;

    // Closes every file; 0 or the number of the last error.
    std::int32_t close();

private:
    std::int32_t open_text(ListText& text);
    std::int32_t apply_nodediff(FileSystem& files, const std::string& old_name);

    Opened<InputStream> file_;
    std::optional<ListText> text_;
    // For a nodediff: the old list again, and the edition made of it.
    Opened<InputStream> old_file_;
    std::optional<ListText> old_text_;
    std::optional<NodediffEdition> nodediff_;
};

}  // namespace quorvel
