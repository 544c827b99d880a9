#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace quorvel {

// What a file is, told by its first bytes, when they tell: "an ARC archive",
// "a 7z archive", "an HTML page" and so on. Empty when they do not.
std::string_view known_format(std::span<const char> first_bytes);

// Why a text is no nodelist, or nothing when it may be one. A nodelist has
// text before its end (or its Ctrl-Z), and its first line that is neither a
// comment nor blank begins like an entry: letters, or none, and a comma.
// The text is split at line feeds by the DOS rules, the line rules not yet
// applied, so that a binary file is refused as what it is even where one of
// its "lines" is also too long.
//
// start_of_text is the text's start, whole_text whether it is all of it;
// where the text goes on past it and no entry has shown yet, the text may
// still be a list. packed_in names the archive or stream the text came out
// of, if any, for a cause such as "a ZIP archive inside a gzip stream".
std::optional<std::string> not_a_list(std::span<const char> start_of_text, bool whole_text,
                                      std::string_view packed_in);

}  // namespace quorvel
