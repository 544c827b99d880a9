/*
 * Tests parse_entry, which reads one text line of a node list into a NodelistEntry while carrying
 * an AddressContext from line to line, together with the helpers for name fields and blank lines.
 * Zone, Region and Host lines move the context's zone, net and region, node lines take a number
 * within the current net, and Hub lines make later nodes list under the hub. Each entry gets a
 * status label, the keyword's own status, an address and the address it is listed under. Table
 * tests pin the hierarchy and edge cases, and a randomized test compares parse_entry field by
 * field with reference_parse, a plain byte-at-a-time restatement of the same rules.
 */
#include "nodelist/entry_parser.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace quorvel {
namespace {

using namespace std::string_literals;

// One line of a sequence and what parsing it must give, each as printed text: the status label,
// the address, and the address it is listed under (empty when there is none yet).
struct Expected {
    std::string line;
    std::string status;
    std::string address;
    std::string under;
};

// Renders an Under through append_under_text into a fresh string, so only the under text is
// compared.
std::string under_text(const Under& under)
{
    std::string text;
    append_under_text(text, under);
    return text;
}

// Feeds the lines through one context, as a run does for one list, and checks
// each line's status, address and under text.
void expect_sequence(const std::vector<Expected>& rows)
{
    AddressContext context;
    // One entry is reused across lines, so each parse must replace every field the previous line
    // set.
    NodelistEntry entry;
    for (const Expected& row : rows) {
        SCOPED_TRACE(row.line);
        parse_entry(row.line, context, entry);
        EXPECT_EQ(status_label(entry.status), row.status);
        EXPECT_EQ(address_text(entry.address), row.address);
        EXPECT_EQ(under_text(entry.under), row.under);
        // parse_entry leaves the context's current address in the entry, so the two must agree
        // after every line.
        EXPECT_EQ(entry.address, context.address);
    }
}

// The parser's rules written plainly, a byte at a time, to check its fast
// paths against: the keyword by its letters, case folded, and its comma; a
// plain node line passes over its first byte; the number like atoi, wrapping;
// fields end at commas, and a field the line ends before its comma runs to
// the end, every field after it empty.
struct ReferenceEntry {
    // This is the label after the Z-I and R-I checks; keyword_status keeps what the keyword alone
    // gave, which is NN on plain lines.
    Status status = Status::NN;
    Status keyword_status = Status::NN;
    // This is false only for Zone, Region and Host lines; a plain line counts as a node.
    bool is_node = true;
    AddressContext context;
    std::vector<std::string> fields;  // system name to baud rate, then the flags whole
};

// Lowercases only ASCII A to Z; every other byte, including those at or above 0x80, is left as it
// is.
std::string folded(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

ReferenceEntry reference_parse(const std::string& line, AddressContext& context)
{
    struct Keyword {
        const char* prefix;
        Status status;
        bool is_node;
    };
    // Each prefix includes its comma, so "Zone " or "Regions," matches nothing and the line is
    // read as a plain node line.
    const std::array<Keyword, 7> keywords = {{{"zone,", Status::ZC, false},
                                              {"region,", Status::RC, false},
                                              {"host,", Status::Host, false},
                                              {"hub,", Status::Hub, true},
                                              {"pvt,", Status::Pvt, true},
                                              {"hold,", Status::Hold, true},
                                              {"down,", Status::Down, true}}};
    ReferenceEntry entry;
    // A plain line skips its first byte, normally the leading comma; a keyword line skips the
    // keyword and its comma.
    std::size_t skip = 1;
    for (const Keyword& keyword : keywords) {
        const std::string prefix = keyword.prefix;
        if (folded(line.substr(0, prefix.size())) == prefix) {
            entry.status = entry.keyword_status = keyword.status;
            entry.is_node = keyword.is_node;
            skip = prefix.size();
        }
    }
    std::vector<std::string> cut;
    // min keeps start inside an empty line, where skipping one byte would run past its end.
    std::size_t start = std::min(skip, line.size());
    // Six cuts: the number field, then system name, location, sysop, phone and baud rate. Whatever
    // is left, commas included, becomes the flags field.
    for (int i = 0; i < 6; ++i) {
        std::size_t end = start;
        while (end < line.size() && line[end] != ',')
            ++end;
        cut.push_back(line.substr(start, end - start));
        // When a field runs to the end of the line, start stays at the end, so every later field
        // is empty. For ",5,Net" the five fields after Net are all empty.
        start = end < line.size() ? end + 1 : line.size();
    }
    cut.push_back(line.substr(start));

    // The number is read as atoi would: leading whitespace, one sign, then digits up to the first
    // non-digit. So "12abc" gives 12 and "abc" gives 0.
    std::size_t i = 0;
    const std::string& text = cut[0];
    while (i < text.size() && std::string(" \t\n\v\f\r").find(text[i]) != std::string::npos)
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    std::uint32_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = value * 10 + static_cast<std::uint32_t>(text[i] - '0');
    // Negation is done unsigned and the bits are then read as signed, so "2147483648" becomes
    // -2147483648, as does "-2147483648".
    const auto number = static_cast<std::int32_t>(negative ? 0 - value : value);

    // A Zone line resets the whole context: net takes the zone's number and the region is cleared,
    // so no region carries into the next zone.
    if (entry.status == Status::ZC) {
        context.zone = context.net = number;
        context.node = context.region = 0;
        context.under = Address{number, number, 0};
    } else if (entry.status == Status::RC) {
        context.net = context.region = number;
        context.node = 0;
        context.under = Address{context.zone, number, 0};
    } else if (entry.status == Status::Host) {
        context.net = number;
        context.node = 0;
        context.under = Address{context.zone, number, 0};
    }
    // Node lines, hubs included, take the number as the node within the current net; coordinator
    // lines keep node 0.
    if (entry.is_node)
        context.node = number;
    // A hub lists later node lines under itself until another line sets under again.
    if (entry.status == Status::Hub)
        context.under = Address{context.zone, context.net, context.node};
    context.address = {context.zone, context.net, context.node};
    // Z-I applies to a node numbered other than 0 in the zone's own net before any region, and
    // lists it under the zone.
    if (context.net == context.zone && context.region == 0 && context.node != 0) {
        entry.status = Status::ZI;
        context.under = Address{context.zone, context.net, 0};
    }
    // This is checked after Z-I, so R-I wins when both hold: with zone, net and region all 0, node
    // 9 is R-I under 0:0/0.
    if (context.net == context.region && context.node != 0) {
        entry.status = Status::RI;
        context.under = Address{context.zone, context.region, 0};
    }
    entry.context = context;
    // Dropping the number field leaves the six fields the entry's accessors return.
    entry.fields.assign(cut.begin() + 1, cut.end());
    return entry;
}

TEST(ParseEntry, FollowsTheHierarchyOfZoneRegionHostAndHub)
{
    expect_sequence({
        {"Zone,2,Z,L,S,P,B,F", "ZC", "2:2/0", "2:2/0"},
        {",20,N,L,S,P,B,F", "Z-I", "2:2/20", "2:2/0"},
        {"Region,24,N,L,S,P,B,F", "RC", "2:24/0", "2:24/0"},
        {",50,N,L,S,P,B,F", "R-I", "2:24/50", "2:24/0"},
        {"Host,2433,N,L,S,P,B,F", "Host", "2:2433/0", "2:2433/0"},
        {",1,N,L,S,P,B,F", "NN", "2:2433/1", "2:2433/0"},
        {"Hub,100,N,L,S,P,B,F", "Hub", "2:2433/100", "2:2433/100"},
        {"Hold,101,N,L,S,P,B,F", "Hold", "2:2433/101", "2:2433/100"},
        {"pvt,102,N,L,S,P,B,F", "Pvt", "2:2433/102", "2:2433/100"},
        {"DOWN,103,N,L,S,P,B,F", "Down", "2:2433/103", "2:2433/100"},
        // A new host ends the hub's reach; the region stays in force.
        {"Host,2434,N,L,S,P,B,F", "Host", "2:2434/0", "2:2434/0"},
        {",7,N,L,S,P,B,F", "NN", "2:2434/7", "2:2434/0"},
        // A Zone line starts afresh: the region is cleared.
        {"ZONE,3,N,L,S,P,B,F", "ZC", "3:3/0", "3:3/0"},
        {"zone,4,N,L,S,P,B,F", "ZC", "4:4/0", "4:4/0"},
    });
}

TEST(ParseEntry, LabelsNodesDirectlyUnderACoordinator)
{
    expect_sequence({
        {"Zone,2,Z,L,S,P,B,F", "ZC", "2:2/0", "2:2/0"},
        // A hub (or Pvt, Hold, Down) directly under the zone coordinator is
        // Z-I and listed under the zone, not under itself.
        {"Hub,100,N,L,S,P,B,F", "Z-I", "2:2/100", "2:2/0"},
        {"Pvt,101,N,L,S,P,B,F", "Z-I", "2:2/101", "2:2/0"},
        {"Region,24,N,L,S,P,B,F", "RC", "2:24/0", "2:24/0"},
        {"Down,5,N,L,S,P,B,F", "R-I", "2:24/5", "2:24/0"},
        // Nodes of a host whose net number is the region's are R-I too.
        {"Host,24,N,L,S,P,B,F", "Host", "2:24/0", "2:24/0"},
        {",6,N,L,S,P,B,F", "R-I", "2:24/6", "2:24/0"},
        {"Host,2433,N,L,S,P,B,F", "Host", "2:2433/0", "2:2433/0"},
        {",6,N,L,S,P,B,F", "NN", "2:2433/6", "2:2433/0"},
    });
}

TEST(ParseEntry, ReadsLinesBeforeTheFirstZoneLineInZoneZero)
{
    expect_sequence({
        {"Host,2433,N,L,S,P,B,F", "Host", "0:2433/0", "0:2433/0"},
        {",5,N,L,S,P,B,F", "NN", "0:2433/5", "0:2433/0"},
        // With zone, net and region all 0 both labels apply; R-I wins.
        {"Host,0,N,L,S,P,B,F", "Host", "0:0/0", "0:0/0"},
        {",9,N,L,S,P,B,F", "R-I", "0:0/9", "0:0/0"},
    });
}

TEST(ParseEntry, StartsFromTheZeroContext)
{
    // Lines before any coordinator line: a node of number 0 is listed under
    // nothing yet; any other node is R-I under 0:0/0, as zone, net and region
    // are all 0.
    const std::vector<std::vector<Expected>> lists = {
        {{",0,N,L,S,P,B,F", "NN", "0:0/0", ""}, {",3,N,L,S,P,B,F", "R-I", "0:0/3", "0:0/0"}},
        {{"Pvt,0,N,L,S,P,B,F", "Pvt", "0:0/0", ""},
         {"Hub,0,N,L,S,P,B,F", "Hub", "0:0/0", "0:0/0"},
         {",0,N,L,S", "NN", "0:0/0", "0:0/0"}},
        {{"Hub,7,N,L,S,P,B,F", "R-I", "0:0/7", "0:0/0"}},
        {{"Down,5,N,L,S,P,B,F", "R-I", "0:0/5", "0:0/0"}},
        {{"Boss,1:2/3,N,L,S", "NN", "0:0/0", ""}},
        {{"Region,10,N,L,S", "RC", "0:10/0", "0:10/0"}, {",4,N,L,S", "R-I", "0:10/4", "0:10/0"}},
    };
    // Each inner list runs through its own fresh context, since expect_sequence creates one per
    // call.
    for (const auto& list : lists)
        expect_sequence(list);
}

TEST(ParseEntry, ReadsBareKeywordLines)
{
    // A keyword and its comma alone, or with a number and nothing more.
    expect_sequence({
        {"Zone,2,Z,L,S,P,B,F", "ZC", "2:2/0", "2:2/0"},
        {"Host,5,N,L,S,P,B,F", "Host", "2:5/0", "2:5/0"},
        {"Down,", "Down", "2:5/0", "2:5/0"},
        {"Hub,", "Hub", "2:5/0", "2:5/0"},
        {"Hold,9", "Hold", "2:5/9", "2:5/0"},
        {"Pvt,12,", "Pvt", "2:5/12", "2:5/0"},
        {"Host,", "Host", "2:0/0", "2:0/0"},
        {"Region,", "RC", "2:0/0", "2:0/0"},
        {"Zone,", "ZC", "0:0/0", "0:0/0"},
    });
    AddressContext context;
    NodelistEntry entry;
    // A bare keyword line still sets keyword_status and is_node, and its missing fields read as
    // empty.
    parse_entry("Down,", context, entry);
    EXPECT_EQ(entry.keyword_status, Status::Down);
    EXPECT_TRUE(entry.is_node);
    EXPECT_EQ(entry.system_name(), "");
    EXPECT_EQ(entry.sysop, "");
    // On the reused entry the node comes from the number, and the system name must stay empty
    // after a line that has none.
    parse_entry("Hub,17", context, entry);
    EXPECT_EQ(entry.address.node, 17);
    EXPECT_EQ(entry.system_name(), "");
}

TEST(ParseEntry, KeepsTheKeywordStatusBesideTheIndependentLabel)
{
    struct Case {
        const char* coordinator;
        std::string line;
        Status label;
        Status keyword;
    };
    const std::vector<Case> cases = {
        {"Zone,1,Z", ",5,N,L,S", Status::ZI, Status::NN},
        {"Zone,1,Z", "Hold,5,N,L,S", Status::ZI, Status::Hold},
        {"Zone,1,Z", "Down,5,N,L,S", Status::ZI, Status::Down},
        {"Zone,1,Z", "Pvt,5,N,L,S", Status::ZI, Status::Pvt},
        {"Zone,1,Z", "Hub,5,N,L,S", Status::ZI, Status::Hub},
        {"Region,11,R", ",530,N,L,S", Status::RI, Status::NN},
        {"Region,11,R", "Hold,530,N,L,S", Status::RI, Status::Hold},
        {"Region,11,R", "DOWN,530,N,L,S", Status::RI, Status::Down},
        {"Region,11,R", "Pvt,530,N,L,S", Status::RI, Status::Pvt},
        {"Region,11,R", "Hub,530,N,L,S", Status::RI, Status::Hub},
        {"Host,12,H", "Hold,1,N,L,S", Status::Hold, Status::Hold},
        {"Host,12,H", ",1,N,L,S", Status::NN, Status::NN},
        {"Host,12,H", "Host,13,N,L,S", Status::Host, Status::Host},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.coordinator) + " / " + c.line);
        AddressContext context;
        NodelistEntry entry;
        // Every case starts in zone 1 so the coordinator line is read inside it; for the Zone
        // cases the coordinator repeats that line.
        parse_entry("Zone,1,Z,L,S", context, entry);
        parse_entry(c.coordinator, context, entry);
        parse_entry(c.line, context, entry);
        // status holds the Z-I or R-I label while keyword_status keeps Hold, Pvt and the rest, so
        // neither replaces the other.
        EXPECT_EQ(entry.status, c.label);
        EXPECT_EQ(entry.keyword_status, c.keyword);
    }
}

TEST(ParseEntry, TreatsAnUnknownKeywordAsAPlainNodeLine)
{
    expect_sequence({
        {"Zone,2,Z,L,S,P,B,F", "ZC", "2:2/0", "2:2/0"},
        {"Host,2433,N,L,S,P,B,F", "Host", "2:2433/0", "2:2433/0"},
        // The first character is passed over and the number read from the
        // rest of the keyword field: none, so node 0.
        {"Boss,2:2433/1,System,Town,Sysop,P,B,F", "NN", "2:2433/0", "2:2433/0"},
        {"Zone ,3,N,L,S,P,B,F", "NN", "2:2433/0", "2:2433/0"},
    });

    AddressContext context;
    NodelistEntry entry;
    // The fields shift: "oss" is taken as the number field, so "2:2433/1" sits where the system
    // name belongs.
    parse_entry("Boss,2:2433/1,System,Town,Sysop,P,B,F", context, entry);
    EXPECT_EQ(entry.system_name(), "2:2433/1");
    EXPECT_EQ(entry.location(), "System");
    EXPECT_EQ(entry.sysop, "Town");
}

TEST(ParseEntry, ReadsTheNumberFieldLikeAtoiAndWrapsOnOverflow)
{
    struct Case {
        std::string field;
        std::int32_t node;
    };
    const std::vector<Case> cases = {
        {"17", 17},
        {" \t+17", 17},
        {"-5", -5},
        {"12abc", 12},
        {"", 0},
        {"abc", 0},
        {"2147483647", 2147483647},
        {"2147483648", -2147483647 - 1},
        {"4294967297", 1},
        {"-2147483648", -2147483647 - 1},
        {"99999999999999999999", 1661992959},  // 10^20 - 1 modulo 2^32
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        AddressContext context;
        NodelistEntry entry;
        // Each case gets a fresh context with host net 1, so only the node number varies.
        parse_entry("Host,1,N,L,S,P,B,F", context, entry);
        parse_entry("," + c.field + ",N,L,S,P,B,F", context, entry);
        EXPECT_EQ(entry.address.node, c.node);
    }

    AddressContext context;
    NodelistEntry entry;
    // The wrapped minimum value goes into both zone and net, as a Zone line sets them alike.
    parse_entry("Zone,-2147483648,Z", context, entry);
    EXPECT_EQ(address_text(entry.address), "-2147483648:-2147483648/0");
}

TEST(ParseEntry, SplitsTheFields)
{
    AddressContext context;
    NodelistEntry entry;
    // Phone and baud rate are taken whole, and the flags field keeps its inner commas.
    parse_entry(",1,My_Box,Some_Town,First_Sysop,-Unpublished-,9600_x,CM,XA,U_FLAG", context,
                entry);
    EXPECT_EQ(entry.system_name(), "My_Box");
    EXPECT_EQ(entry.location(), "Some_Town");
    EXPECT_EQ(entry.sysop, "First_Sysop");
    EXPECT_EQ(entry.phone(), "-Unpublished-");
    EXPECT_EQ(entry.baud_rate(), "9600_x");
    EXPECT_EQ(entry.flags(), "CM,XA,U_FLAG");
    EXPECT_TRUE(entry.is_node);

    // A Host line with only five fields on the reused entry, so the phone, baud rate and flags
    // from the previous line must be cleared.
    parse_entry("Host,2433,Net,Town,Sysop_Name", context, entry);
    EXPECT_FALSE(entry.is_node);
    EXPECT_EQ(entry.sysop, "Sysop_Name");
    EXPECT_EQ(entry.phone(), "");
    EXPECT_EQ(entry.baud_rate(), "");
    EXPECT_EQ(entry.flags(), "");

    parse_entry(",5,Net,Town,Sysop,Phone", context, entry);
    EXPECT_EQ(entry.phone(), "Phone");
    EXPECT_EQ(entry.baud_rate(), "");

    // A trailing comma after the baud rate leaves an empty flags field.
    parse_entry(",5,Net,Town,Sysop,Phone,300,", context, entry);
    EXPECT_EQ(entry.baud_rate(), "300");
    EXPECT_EQ(entry.flags(), "");
}

TEST(ParseEntry, AcceptsLinesWithTooFewFields)
{
    // Lines that stop early, including the empty line and a keyword with no comma. None may fail,
    // and the sysop and flags stay empty.
    for (const std::string line : {"", ",", "Zone,2", "Zone,", "Hub", ",7,Only_Name"}) {
        SCOPED_TRACE(line);
        AddressContext context;
        NodelistEntry entry;
        parse_entry(line, context, entry);
        EXPECT_EQ(entry.sysop, "");
        EXPECT_EQ(entry.flags(), "");
    }
    AddressContext context;
    NodelistEntry entry;
    parse_entry("Zone,2", context, entry);
    EXPECT_EQ(address_text(entry.address), "2:2/0");
    // The node keeps the zone's net, 2, from the Zone line above.
    parse_entry(",7,Only_Name", context, entry);
    EXPECT_EQ(entry.system_name(), "Only_Name");
    EXPECT_EQ(address_text(entry.address), "2:2/7");
}

TEST(ParseEntry, KeepsBytesOutsideAsciiLettersAsTheyAre)
{
    AddressContext context;
    NodelistEntry entry;
    // 0xC4 0xE4 are not letters to fold; a keyword with them matches nothing.
    const std::string line = ",1,N,L,J\xC4rg_\xE4\x00x,P,B,F"s;
    // The sysop field holds a zero byte, kept in the string by the s suffix; the parser must
    // neither stop at it nor change the high bytes around it.
    parse_entry(line, context, entry);
    EXPECT_EQ(entry.sysop, "J\xC4rg_\xE4\x00x"s);
    parse_entry("\xC4one,3,N,L,S,P,B,F", context, entry);
    EXPECT_EQ(entry.status, Status::NN);
}

// Random lines through one context, against the plain reference: keywords in
// any case, numbers of every shape, and commas scattered around the 64 bytes
// in which the parser looks for the four it needs at once.
TEST(ParseEntry, AgreesWithThePlainReferenceOnRandomLines)
{
    // A fixed seed makes every run draw the same lines, so a failure repeats.
    std::mt19937 random(20261213);
    const auto below = [&random](std::size_t n) { return std::size_t{random()} % n; };
    // The starts include every keyword in mixed case, near misses such as "Hol," and "Regions,", a
    // "Zone" with no comma, and lines that are empty or open with a comma.
    const std::vector<std::string> starts = {"",      ",",     "Zone,", "REGION,", "host,",
                                             "Hub,",  "pVt,",  "Hold,", "down,",   "Hol,",
                                             "Zone",  " ,",    "x,",    "Regions,",
                                             // 0x0C OR 0x20 is a comma; @ OR 0x20 is a backquote
                                             "Zone\f", "DOWN\f", "@ub,",  "Hu@,"};
    // The numbers cover signs, a leading space, trailing letters, no digits at all, and values
    // past 2^31 and 2^32.
    const std::vector<std::string> numbers = {"1",  "24", "2433", " -7", "+5", "4294967297",
                                              "",   "x3", "12a",  "0",   "2147483648"};
    // The literal is split after \xff because a hex escape takes every hex digit that follows it;
    // written together, 09 would join the escape.
    const std::string bytes = "ab_ ,,,\t\x01\xc4\xff" "09";
    for (int list = 0; list < 300; ++list) {
        AddressContext context;
        AddressContext reference_context;
        NodelistEntry entry;
        for (int n = 0; n < 20; ++n) {
            std::string line = starts[below(starts.size())] + numbers[below(numbers.size())];
            // Filler adds up to 119 bytes past the start and number, drawn from a small set that
            // includes commas, a tab, a control byte and high bytes.
            const std::size_t length = line.size() + below(120);
            while (line.size() < length)
                line += bytes[below(bytes.size())];
            for (std::size_t k = below(5); k > 0 && !line.empty(); --k)
                line[std::min(line.size() - 1, 56 + below(16))] = ',';
            SCOPED_TRACE(line);
            parse_entry(line, context, entry);
            const ReferenceEntry expected = reference_parse(line, reference_context);
            // ASSERT stops at the first disagreement, so the trace names the one line that caused
            // it.
            ASSERT_EQ(entry.status, expected.status);
            ASSERT_EQ(entry.keyword_status, expected.keyword_status);
            ASSERT_EQ(entry.is_node, expected.is_node);
            ASSERT_EQ(entry.address, expected.context.address);
            ASSERT_EQ(entry.under, expected.context.under);
            // region is compared on the contexts because the entry does not carry it, and a wrong
            // region would otherwise show only on later lines.
            ASSERT_EQ(context.region, reference_context.region);
            // All six fields of the reused entry must match, so a field left over from an earlier
            // line fails here.
            const std::vector<std::string> fields = {
                std::string(entry.system_name()), std::string(entry.location()),
                std::string(entry.sysop),         std::string(entry.phone()),
                std::string(entry.baud_rate()),   std::string(entry.flags())};
            ASSERT_EQ(fields, expected.fields);
        }
    }
}

TEST(NameFields, ReadUnderscoresAsSpaces)
{
    std::string copy = "was: ";
    // The copy appends to what the string already holds and turns each underscore into one space,
    // doubled ones included.
    copy_name_field(copy, "First__Sysop_");
    EXPECT_EQ(copy, "was: First  Sysop ");
    copy_name_field(copy, "_x");
    EXPECT_EQ(copy, "was: First  Sysop  x");

    // Underscore and space compare equal, and A to Z compare without case; a trailing space or a
    // hyphen still makes the names differ.
    EXPECT_TRUE(names_equal("Sysop_One", "SYSOP ONE"));
    EXPECT_TRUE(names_equal("", ""));
    EXPECT_FALSE(names_equal("Sysop_One", "Sysop One "));
    EXPECT_FALSE(names_equal("Sysop-One", "Sysop One"));
    EXPECT_FALSE(names_equal("\xc4rger", "\xe4rger"));  // only A-Z fold
    EXPECT_FALSE(names_equal("[", "{"));                // nor their neighbours
}

TEST(IsBlankLine, AcceptsOnlySpacesAndTabs)
{
    // Only spaces and tabs count as blank, so the empty line is blank and a vertical tab is not.
    EXPECT_TRUE(is_blank_line(""));
    EXPECT_TRUE(is_blank_line(" \t "));
    EXPECT_FALSE(is_blank_line(" ,1"));
    EXPECT_FALSE(is_blank_line("\v"));
}

}  // namespace
}  // namespace quorvel
