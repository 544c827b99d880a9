// A nodediff applied to an old list, both arbitrary bytes parted by the
// first 0xFF byte, against a plain model: every line of both split first,
// the commands applied to whole vectors of lines, the CRC-16 taken bit by
// bit. Both must agree on whether the nodediff fits and on the edition.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "distribution/nodediff.h"
#include "support/crc16_reference.h"
#include "support/drain.h"
#include "support/memory_streams.h"
#include "support/reference_reader.h"

namespace {

using namespace quorvel;

struct Line {
    std::string text;
    bool newline = true;
};

// The DOS text rules without a length limit.
std::vector<Line> split(const std::string& bytes)
{
    std::vector<Line> lines;
    std::string line;
    for (std::size_t i = 0;;) {
        int c = i < bytes.size() ? static_cast<unsigned char>(bytes[i++]) : -1;
        if (c == '\r')
            c = i < bytes.size() ? static_cast<unsigned char>(bytes[i++]) : -1;
        if (c == -1 || c == 0x1a) {
            if (!line.empty())
                lines.push_back({line, false});
            return lines;
        }
        if (c == '\n') {
            lines.push_back({line, true});
            line.clear();
        } else {
            line += static_cast<char>(c);
        }
    }
}

// A count as a number if it has at most 19 digits after its leading zeros;
// anything larger runs past any old list of this size all the same.
bool count_of(const std::string& digits, std::uint64_t& count)
{
    const std::size_t first = digits.find_first_not_of('0');
    const std::string significant = first == std::string::npos ? "0" : digits.substr(first);
    if (significant.size() > 19)
        return false;
    count = std::stoull(significant);
    return true;
}

// The edition as the bytes the list reader is given, or nothing when the
// nodediff does not fit.
bool model(const std::vector<std::string>& old_lines, const std::vector<Line>& diff,
           std::string& edition)
{
    if (diff.empty() || old_lines.empty() || diff[0].text != old_lines[0])
        return false;
    std::vector<Line> lines;
    std::size_t old_at = 0;
    std::size_t at = 1;
    while (at < diff.size()) {
        const std::string& command = diff[at++].text;
        std::uint64_t count = 0;
        if (command.size() < 2 || std::string("ACD").find(command[0]) == std::string::npos ||
            command.find_first_not_of("0123456789", 1) != std::string::npos ||
            !count_of(command.substr(1), count))
            return false;
        if (command[0] == 'A') {
            if (count > diff.size() - at)
                return false;
            const auto end = at + static_cast<std::size_t>(count);
            lines.insert(lines.end(), diff.begin() + static_cast<std::ptrdiff_t>(at),
                         diff.begin() + static_cast<std::ptrdiff_t>(end));
            at = end;
        } else {
            if (count > old_lines.size() - old_at)
                return false;
            for (std::uint64_t i = 0; i < count; ++i, ++old_at)
                if (command[0] == 'C')
                    lines.push_back({old_lines[old_at], true});
        }
    }
    if (old_at != old_lines.size())
        return false;
    std::string body;
    for (std::size_t i = 1; i < lines.size(); ++i)
        body += lines[i].text + (lines[i].newline ? "\r\n" : "");
    if (!lines.empty() && lines[0].text.size() <= ListReader::max_line_characters + 1 &&
        lines[0].text.starts_with(';')) {
        const std::string& header = lines[0].text;
        std::string number = header.substr(header.rfind(':') == std::string::npos
                                               ? header.size()
                                               : header.rfind(':') + 1);
        number.erase(0, number.find_first_not_of(' '));
        number.erase(number.find_last_not_of(' ') + 1);
        std::uint64_t crc = 0;
        if (header.find(':') != std::string::npos && !number.empty() &&
            number.find_first_not_of("0123456789") == std::string::npos &&
            (!count_of(number, crc) || crc != test::crc16_bit_by_bit(body)))
            return false;
    }
    for (const Line& line : lines) {
        for (const char c : line.text.substr(0, ListReader::max_line_characters + 1))
            edition += c == '\r' ? std::string("\r\r") : std::string(1, c);
        edition += line.newline ? "\r\n" : "";
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::size_t parting = input.find('\xff');
    if (parting == std::string::npos)
        return 0;
    const std::string old_bytes = input.substr(0, parting);
    const std::string diff_bytes = input.substr(parting + 1);
    // Only an old list the old pass read to its end is ever given a nodediff.
    std::vector<std::string> old_lines = test::read_by_reference(old_bytes);
    if (old_lines.back() != test::end_of_list)
        return 0;
    old_lines.pop_back();

    test::MemoryInput old_input(old_bytes, 1 + size % 13);
    test::MemoryInput diff_input(diff_bytes, 1 + size % 7);
    NodediffEdition edition(old_input, diff_input);
    const test::Drained drained = test::drain(edition, 1 + size % 29);
    std::string expected;
    const bool fits = model(old_lines, split(diff_bytes), expected);
    if (fits != (drained.error == 0) || (fits && drained.text != expected))
        std::abort();
    if (!fits && drained.error != 3)
        std::abort();
    return 0;
}
