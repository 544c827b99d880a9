/*
 * Chooses the archive member that holds the list, using member names and first bytes fetched
 * through read_start. A lone member is taken. Otherwise it takes the only member named like a list
 * (a dot and three digits). Among several such members it takes the only one that is not a
 * nodediff. Failing that, it takes the only member that is itself packed. Every other case is
 * refused as format_invalid, with the names as its cause.
 */
#include "distribution/member_choice.h"

#include <algorithm>

#include "distribution/format_invalid.h"
#include "distribution/list_text.h"
#include "distribution/nodediff.h"
#include "nodelist/ascii.h"

namespace quorvel {

namespace {

// Callers pass at least two indexes. With five, it shows "A and B and 3 more".
std::string names_of(const std::vector<std::string>& names, const std::vector<std::size_t>& members)
{
    std::string shown = names[members[0]] + " and " + names[members[1]];
    if (members.size() > 2)
        shown += " and " + std::to_string(members.size() - 2) + " more";
    return shown;
}

MemberChoice refused(std::string why)
{
    return {format_invalid, 0, std::move(why)};
}

}  // namespace

bool is_list_name(std::string_view name)
{
    // "NODELIST.123" matches; "NODELIST.Z03" does not, since Z is no digit.
    return name.size() >= 4 && name[name.size() - 4] == '.' &&
           std::all_of(name.end() - 3, name.end(), is_ascii_digit);
}

MemberChoice choose_member(const std::vector<std::string>& names, const ReadStart& read_start)
{
    constexpr std::size_t first_bytes = 64 * 1024;  // holds a nodediff's first two lines
    if (names.empty())
        return refused("no list in it: the archive holds no file");
    // A single file is taken whatever its name.
    if (names.size() == 1)
        return {0, 0, {}};
    std::vector<std::size_t> lists;
    for (std::size_t i = 0; i < names.size(); ++i)
        if (is_list_name(names[i]))
            lists.push_back(i);
    if (lists.size() == 1)
        return {0, lists.front(), {}};
    if (lists.size() > 1) {
        std::vector<std::size_t> editions;
        for (const std::size_t list : lists) {
            std::string start;
            // A read error ends the choice with that error and member 0.
            if (const std::int32_t error = read_start(list, first_bytes, start))
                return {error, 0, {}};
            if (!is_nodediff(start))
                editions.push_back(list);
        }
        if (editions.size() == 1)
            return {0, editions.front(), {}};
        // If every list name is a nodediff, all of them are named; otherwise only the editions
        // are.
        return refused("more than one list in it: " +
                       names_of(names, editions.empty() ? lists : editions));
    }
    std::vector<std::size_t> packed;
    for (std::size_t i = 0; i < names.size(); ++i) {
        std::string start;
        // Four bytes are enough for form_of, whose longest signature is ZIP's four.
        if (const std::int32_t error = read_start(i, 4, start))
            return {error, 0, {}};
        if (form_of(start) != ListForm::Plain)
            packed.push_back(i);
    }
    if (packed.size() == 1)
        return {0, packed.front(), {}};
    if (packed.size() > 1)
        return refused("more than one packed list in it: " + names_of(names, packed));
    // The cause counts every file in the archive, not only the list names.
    return refused("no list in it: none of its " + std::to_string(names.size()) +
                   " files is named like NODELIST.123");
}

}  // namespace quorvel
