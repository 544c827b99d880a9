/*
 * Tests read_command_line, which takes the arguments as string views and returns a CommandLine
 * holding an action and, for Compare, the old list, new list and report names plus an optional
 * edition. Options come before the names, "--" ends them, and a lone dash or a single-dash word
 * counts as a name. The first of --help and --version acts, while an unknown option before them
 * gives Usage. --edition needs "=" and a value, and exactly three names are required.
 */
#include "run/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvel {
namespace {

using Action = CommandLine::Action;

TEST(CommandLine, ReadsOptionsBeforeTheThreeNames)
{
    struct Case {
        std::vector<std::string_view> arguments;
        Action action;
        std::vector<std::string_view> names;  // old, new, report
        std::string edition;                  // empty: none
    };
    const Case cases[] = {
        {{"OLD", "NEW", "OUT"}, Action::Compare, {"OLD", "NEW", "OUT"}, ""},
        {{"--edition=NODELIST.010", "OLD", "NEW", "OUT"}, Action::Compare, {"OLD", "NEW", "OUT"},
         "NODELIST.010"},
        {{"--", "--x", "NEW", "OUT"}, Action::Compare, {"--x", "NEW", "OUT"}, ""},
        {{"--edition=E", "--", "--", "NEW", "OUT"}, Action::Compare, {"--", "NEW", "OUT"}, "E"},
        {{"-", "-x", "OUT"}, Action::Compare, {"-", "-x", "OUT"}, ""},
        {{"--help", "OLD"}, Action::Help, {}, ""},
        {{"--version", "--help"}, Action::Version, {}, ""},  // the first acts
        {{"--help", "--bogus"}, Action::Help, {}, ""},
        {{"--bogus", "--help"}, Action::Usage, {}, ""},
        {{"--edition", "OLD", "NEW", "OUT"}, Action::Usage, {}, ""},
        {{"--edition=", "OLD", "NEW", "OUT"}, Action::Usage, {}, ""},
        {{"OLD", "NEW", "OUT", "--help"}, Action::Usage, {}, ""},  // a fourth name
        {{"OLD", "NEW"}, Action::Usage, {}, ""},
        {{}, Action::Usage, {}, ""},
    };
    for (const Case& c : cases) {
        std::string shown;
        // The arguments, joined with spaces, label any failure.
        for (const std::string_view argument : c.arguments)
            shown += std::string(argument) + " ";
        SCOPED_TRACE(shown);
        const CommandLine line = read_command_line(c.arguments);
        EXPECT_EQ(line.action, c.action);
        // Names and edition are checked only for Compare, the one action that carries them.
        if (c.action != Action::Compare)
            continue;
        EXPECT_EQ((std::vector<std::string_view>{line.old_list, line.new_list, line.report}), c.names);
        EXPECT_EQ(std::string(line.edition.value_or("")), c.edition);
    }
}

}  // namespace
}  // namespace quorvel
