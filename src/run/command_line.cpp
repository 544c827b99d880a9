/*
 * Turns the arguments into a CommandLine: options are read left to right, then exactly three names
 * must remain, or the action stays Usage.
 */
#include "run/command_line.h"

namespace quorvel {

CommandLine read_command_line(std::span<const std::string_view> arguments)
{
    constexpr std::string_view edition_option = "--edition=";
    CommandLine line;
    std::size_t first_name = 0;
    for (; first_name < arguments.size(); ++first_name) {
        const std::string_view argument = arguments[first_name];
        // The first argument without "--", a lone "-" included, ends the options.
        if (!argument.starts_with("--"))
            break;
        if (argument == "--") {
            ++first_name;
            break;
        }
        if (argument == "--help") {
            line.action = CommandLine::Action::Help;
            return line;
        }
        if (argument == "--version") {
            line.action = CommandLine::Action::Version;
            return line;
        }
        // An unknown option or an empty --edition= value means Usage; a repeated --edition keeps
        // the last.
        if (!argument.starts_with(edition_option) || argument.size() == edition_option.size())
            return line;
        line.edition = argument.substr(edition_option.size());
    }
    const std::span<const std::string_view> names = arguments.subspan(first_name);
    // Two or four names also give Usage.
    if (names.size() != 3)
        return line;
    line.action = CommandLine::Action::Compare;
    line.old_list = names[0];
    line.new_list = names[1];
    line.report = names[2];
    return line;
}

}  // namespace quorvel
