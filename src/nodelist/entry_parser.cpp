#include "nodelist/entry_parser.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "nodelist/field_splitter.h"

namespace quorvel {

namespace {

// A keyword with its comma, also as the word its bytes make when loaded as
// the first eight bytes of a line (the first byte lowest): a line of eight
// bytes or more is tested against it by one OR and one AND. OR-ing 0x20
// folds exactly the letters A-Z to a-z and turns no other byte into one of
// them; the comma is compared as it is.
struct Keyword {
    constexpr Keyword(std::string_view text, Status its_status, bool a_node)
        : prefix(text), status(its_status), is_node(a_node)
    {
        for (std::size_t i = 0; i < prefix.size(); ++i) {
            const auto byte = static_cast<std::uint64_t>(static_cast<unsigned char>(prefix[i]));
            bytes |= byte << 8 * i;
            mask |= std::uint64_t{0xff} << 8 * i;
            if (prefix[i] != ',')
                fold |= std::uint64_t{0x20} << 8 * i;
        }
    }

    std::string_view prefix;  // in lower case, comma included
    Status status;
    bool is_node;
    std::uint64_t bytes = 0;
    std::uint64_t mask = 0;
    std::uint64_t fold = 0;
};

// A line matching none of these is a plain node whose first character (the
// comma of its empty keyword field) is skipped. No line can match two of
// them, so the order they are tried in does not matter.
constexpr Keyword zone{"zone,", Status::ZC, false};
constexpr Keyword region{"region,", Status::RC, false};
constexpr Keyword host{"host,", Status::Host, false};
constexpr Keyword hub{"hub,", Status::Hub, true};
constexpr Keyword pvt{"pvt,", Status::Pvt, true};
constexpr Keyword hold{"hold,", Status::Hold, true};
constexpr Keyword down{"down,", Status::Down, true};

// The keyword a line starts with, if any: the first letter leaves at most
// three to try. Most lines, plain nodes, start with a comma and try none.
const Keyword* keyword_of(std::string_view line)
{
    if (line.empty() || line.front() == ',')
        return nullptr;
    const bool whole_word = line.size() >= 8;
    const std::uint64_t word = whole_word ? byte_masks_detail::load_word(line.data()) : 0;
    const auto is = [line, whole_word, word](const Keyword& keyword) {
        const bool starts = whole_word ? ((word | keyword.fold) & keyword.mask) == keyword.bytes
                                       : starts_with_ignoring_ascii_case(line, keyword.prefix);
        return starts ? &keyword : nullptr;
    };
    switch (fold_ascii(line.front())) {
    case 'z':
        return is(zone);
    case 'r':
        return is(region);
    case 'h':
        if (const Keyword* found = is(host))
            return found;
        if (const Keyword* found = is(hub))
            return found;
        return is(hold);
    case 'p':
        return is(pvt);
    case 'd':
        return is(down);
    default:
        return nullptr;
    }
}

bool is_number_space(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Reads a decimal the way atoi does (leading white space, one optional sign,
// digits up to the first non-digit, 0 without digits) but without its
// undefined overflow: the value wraps modulo 2^32 into a signed 32-bit number.
std::int32_t read_number(std::string_view text)
{
    std::size_t i = 0;
    bool negative = false;
    if (!text.empty() && !is_ascii_digit(text.front())) {  // nearly every number starts with a digit
        while (i < text.size() && is_number_space(text[i]))
            ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
            negative = text[i] == '-';
            ++i;
        }
    }
    std::uint32_t value = 0;
    for (; i < text.size() && is_ascii_digit(text[i]); ++i)
        value = value * 10u + static_cast<std::uint32_t>(text[i] - '0');
    if (negative)
        value = 0u - value;
    return static_cast<std::int32_t>(value);
}

char name_byte(char c)
{
    return c == '_' ? ' ' : fold_ascii(c);
}

// Whether two texts of one length hold the same bytes. Most sysop names are
// 8 to 16 bytes long: two eight-byte loads, overlapping in the middle, take
// such a name whole for less than a call to memcmp costs.
bool same_bytes(std::string_view a, std::string_view b)
{
    const std::size_t size = a.size();
    using byte_masks_detail::load_word;
    if (size >= 8 && size <= 16)
        return load_word(a.data()) == load_word(b.data()) &&
               load_word(a.data() + size - 8) == load_word(b.data() + size - 8);
    return size == 0 || std::memcmp(a.data(), b.data(), size) == 0;
}

// The fields after the keyword that the comparison reads, and where the
// others begin.
struct CutLine {
    std::string_view number;
    std::string_view after_number;
    std::string_view sysop;
    std::string_view after_sysop;
};

using entry_parser_detail::between;

// Nearly every line has the four commas after its number, system name,
// location and sysop within its first 64 bytes: one mask of the commas there
// gives all four at once. Other lines are cut field by field.
CutLine cut_line(std::string_view line, std::size_t skip)
{
    const char* rest = line.data() + skip;
    const char* end = line.data() + line.size();
    const std::uint64_t first =
        byte_mask<Commas>(line.data(), std::min<std::size_t>(line.size(), 64)) >> skip;
    const std::uint64_t second = first & (first - 1);
    const std::uint64_t third = second & (second - 1);
    const std::uint64_t fourth = third & (third - 1);
    if (fourth != 0) {
        const char* number_end = rest + std::countr_zero(first);
        const char* location_end = rest + std::countr_zero(third);
        const char* sysop_end = rest + std::countr_zero(fourth);
        return {between(rest, number_end), between(number_end + 1, end),
                between(location_end + 1, sysop_end), between(sysop_end + 1, end)};
    }
    FieldSplitter fields(rest, end);
    CutLine cut;
    cut.number = fields.next();
    cut.after_number = fields.rest();
    fields.next();
    fields.next();
    cut.sysop = fields.next();
    cut.after_sysop = fields.rest();
    return cut;
}

}  // namespace

void copy_name_field(std::string& destination, std::string_view source)
{
    const std::size_t start = destination.size();
    destination += source;
    std::replace(destination.begin() + static_cast<std::ptrdiff_t>(start), destination.end(), '_',
                 ' ');
}

bool names_equal(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    if (same_bytes(a, b))  // nearly always
        return true;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (name_byte(a[i]) != name_byte(b[i]))
            return false;
    return true;
}

bool is_blank_line(std::string_view line)
{
    for (const char c : line)
        if (c != ' ' && c != '\t')
            return false;
    return true;
}

void parse_any_entry(std::string_view line, AddressContext& context, NodelistEntry& entry)
{
    const Keyword* keyword = keyword_of(line);
    entry.keyword_status = keyword != nullptr ? keyword->status : Status::NN;
    entry.is_node = keyword != nullptr ? keyword->is_node : true;
    const std::size_t skip = keyword != nullptr ? keyword->prefix.size() : 1;
    entry.status = entry.keyword_status;

    const CutLine cut = cut_line(line, std::min(skip, line.size()));
    const std::int32_t number = read_number(cut.number);

    switch (entry.status) {
    case Status::ZC:
        context.zone = number;
        context.net = number;
        context.node = 0;
        context.region = 0;
        context.under = {number, number, 0};
        break;
    case Status::RC:
        context.node = 0;
        context.net = number;
        context.region = number;
        context.under = {context.zone, number, 0};
        break;
    case Status::Host:
        context.node = 0;
        context.net = number;
        context.under = {context.zone, number, 0};
        break;
    default:
        break;
    }
    if (entry.is_node)
        context.node = number;
    // The nodes after a hub line are listed under the hub itself.
    if (entry.status == Status::Hub)
        context.under = {context.zone, context.net, context.node};
    entry.sysop = cut.sysop;
    entry.after_number = cut.after_number;
    entry.after_sysop = cut.after_sysop;
    entry_parser_detail::place_node(context, entry);
}

std::string_view NodelistEntry::system_name() const
{
    FieldSplitter fields(after_number.data(), after_number.data() + after_number.size());
    return fields.next();
}

std::string_view NodelistEntry::location() const
{
    FieldSplitter fields(after_number.data(), after_number.data() + after_number.size());
    fields.next();
    return fields.next();
}

std::string_view NodelistEntry::phone() const
{
    FieldSplitter fields(after_sysop.data(), after_sysop.data() + after_sysop.size());
    return fields.next();
}

std::string_view NodelistEntry::baud_rate() const
{
    FieldSplitter fields(after_sysop.data(), after_sysop.data() + after_sysop.size());
    fields.next();
    return fields.next();
}

std::string_view NodelistEntry::flags() const
{
    FieldSplitter fields(after_sysop.data(), after_sysop.data() + after_sysop.size());
    fields.next();
    fields.next();
    return fields.rest();
}

}  // namespace quorvel
