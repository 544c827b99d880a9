#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace quorvel {

// Which member of an archive is the list, in this order:
// - the only file, if there is just one (folders are not members);
// - else the one file named like NODELIST.003, a dot and three digits at the
//   end (an info pack's FSXNET.Z50 and FSXNET.TXT are not lists); among
//   several so named, those whose text is a nodediff are set aside, so that
//   an archive of NODELIST.003 and NODEDIFF.003 gives the list;
// - else, when no file is so named, the one file that is itself a packed
//   list by its first bytes (TQWNET.Z79 in an info pack).
// Two or more left is no choice, and the refusal names them.
//
// names are the files' names; read_start reads member i whole (and so
// checks it) and gives its first bytes, up to wanted of them: 0, or the
// error that ended the reading, which ends the choice.
struct MemberChoice {
    std::int32_t error = 0;
    std::size_t chosen = 0;
    std::string refusal;  // why none was chosen, with error format_invalid
};

using ReadStart = std::function<std::int32_t(std::size_t member, std::size_t wanted, std::string& start)>;

MemberChoice choose_member(const std::vector<std::string>& names, const ReadStart& read_start);

// Whether a name ends in a dot and three digits.
bool is_list_name(std::string_view name);

}  // namespace quorvel
