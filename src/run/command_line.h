#pragma once

#include <optional>
#include <span>
#include <string_view>

namespace quorvel {

// What a command line asks for. Options come before the three names, read
// left to right: --edition=FILE, --help and --version (the first of these
// two acts at once), and -- to end them, so that a list named --x can still
// be given. Anything else starting with -- there, or a number of names other
// than three, asks for the usage text. An option after the names is a fourth
// name; a single - or a name starting with one - is a file.
struct CommandLine {
    enum class Action { Compare, Help, Version, Usage };

    Action action = Action::Usage;
    std::string_view old_list;
    std::string_view new_list;
    std::string_view report;
    // Where to write the new edition too, if anywhere.
    std::optional<std::string_view> edition;
};

CommandLine read_command_line(std::span<const std::string_view> arguments);

}  // namespace quorvel
