#pragma once

#include <bit>
#include <cstdint>
#include <string>
#include <string_view>

#include "nodelist/address.h"
#include "nodelist/ascii.h"
#include "nodelist/byte_masks.h"
#include "nodelist/status.h"

namespace quorvel {

// The zone/net/region/hub context that a nodelist line inherits from the
// lines above it. Each list is read from a zero context of its own, so that a
// list reads the same whatever was read before it; the old list's last zone
// must not move the new list's first nodes. The current zone is `zone`: only
// a Zone line changes either, and every line copies the current zone into
// `zone`, so the two never differ.
struct AddressContext {
    std::int32_t zone = 0;
    std::int32_t net = 0;
    std::int32_t node = 0;
    std::int32_t region = 0;
    Address address;
    Under under;  // coordinator or hub the following node lines are listed under
};

// One parsed nodelist line: its place in the list, and its text fields as
// views into the line, valid as long as the line is, so parsing copies no
// text. The name fields (system name, location, sysop) are kept as written:
// an underscore in them stands for a space, and they are shown through
// copy_name_field and compared through names_equal, which read it so. The
// comparison reads the keyword, the number and the sysop only, so the other
// fields are cut from the line only when asked for.
struct NodelistEntry {
    // The label the report compares and shows: the keyword's status, or Z-I
    // or R-I for a node listed directly under a zone or region coordinator.
    Status status = Status::NN;
    // The keyword's own status (NN for a plain node), kept beside the label
    // so that a Z-I or R-I node going Down, Hold or Pvt is still seen.
    Status keyword_status = Status::NN;
    Address address;
    Under under;  // the coordinator or hub the line is listed under
    std::string_view sysop;
    std::string_view after_number;  // the line after the number field's comma
    std::string_view after_sysop;   // the line after the sysop field's comma
    bool is_node = true;

    std::string_view system_name() const;
    std::string_view location() const;
    std::string_view phone() const;
    std::string_view baud_rate() const;
    // Everything after the baud rate field's comma.
    std::string_view flags() const;
};

// Parses one non-comment line, given without its newline (the reader only
// hands on lines that had one). Updates the run's context and fills entry.
// Every byte sequence is accepted: missing fields are empty, and nothing is
// read beyond the line.
inline void parse_entry(std::string_view line, AddressContext& context, NodelistEntry& entry);

// Any line, keyword lines and lines of unusual shape included; parse_entry
// takes the common plain node line itself.
void parse_any_entry(std::string_view line, AddressContext& context, NodelistEntry& entry);

// Appends a copy of a name field to destination and turns each underscore of
// the copy into a space.
void copy_name_field(std::string& destination, std::string_view source);

// Whether two name fields, as written, name the same: underscores are spaces
// and the letter case of A-Z is ignored.
bool names_equal(std::string_view a, std::string_view b);

// A line of nothing but spaces and tabs. Such a line counts as an entry line
// but is not parsed: it must not move the context or show up in the report.
bool is_blank_line(std::string_view line);

namespace entry_parser_detail {

inline std::string_view between(const char* begin, const char* end)
{
    return {begin, static_cast<std::size_t>(end - begin)};
}

// The end of a node line's parsing, whatever its keyword: the address, and
// the label. A node directly under a coordinator is labelled for it,
// whatever its keyword said; the keyword's status is kept in keyword_status.
// The region test comes second and wins when both hold.
inline void place_node(AddressContext& context, NodelistEntry& entry)
{
    context.address = {context.zone, context.net, context.node};
    if (context.net == context.zone && context.region == 0 && context.node != 0) {
        entry.status = Status::ZI;
        context.under = Address{context.zone, context.net, 0};
    }
    if (context.net == context.region && context.node != 0) {
        entry.status = Status::RI;
        context.under = Address{context.zone, context.region, 0};
    }
    entry.address = context.address;
    entry.under = context.under;
}

}  // namespace entry_parser_detail

// Nearly every line of a list is a plain node's: it starts with the comma of
// an empty keyword field, its number is digits, and its next four commas,
// after the number, system name, location and sysop, lie within its first 64
// bytes, all found by one mask of them. Such a line is parsed here, in the
// caller's loop; any other goes the general way, by the same rules.
inline void parse_entry(std::string_view line, AddressContext& context, NodelistEntry& entry)
{
    using entry_parser_detail::between;
    if (line.size() < 32 || line.front() != ',' || !is_ascii_digit(line[1])) {
        parse_any_entry(line, context, entry);
        return;
    }
    const std::uint64_t first = (line.size() >= 64
                                     ? byte_mask_64<Commas>(line.data())
                                     : byte_mask_32_to_64<Commas>(line.data(), line.size())) >>
                                1;
    const std::uint64_t second = first & (first - 1);
    const std::uint64_t third = second & (second - 1);
    const std::uint64_t fourth = third & (third - 1);
    if (fourth == 0) {
        parse_any_entry(line, context, entry);
        return;
    }
    const char* rest = line.data() + 1;
    const char* end = line.data() + line.size();
    const char* number_end = rest + std::countr_zero(first);
    const char* location_end = rest + std::countr_zero(third);
    const char* sysop_end = rest + std::countr_zero(fourth);

    std::uint32_t number = 0;
    for (const char* digit = rest; digit != number_end && is_ascii_digit(*digit); ++digit)
        number = number * 10u + static_cast<std::uint32_t>(*digit - '0');
    context.node = static_cast<std::int32_t>(number);

    entry.status = Status::NN;
    entry.keyword_status = Status::NN;
    entry.is_node = true;
    entry.sysop = between(location_end + 1, sysop_end);
    entry.after_number = between(number_end + 1, end);
    entry.after_sysop = between(sysop_end + 1, end);
    entry_parser_detail::place_node(context, entry);
}

}  // namespace quorvel
