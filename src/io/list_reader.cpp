#include "io/list_reader.h"

#include <algorithm>

#include "nodelist/byte_masks.h"

namespace quorvel {

ListReader::ListReader(ByteSource& source) : text_(source) {}

ListReader::Result ListReader::next()
{
    if (ended_)
        return {Outcome::End, {}};
    const std::span<const char> buffered = text_.buffered();
    if (buffered.empty()) {
        ended_ = true;
        return {Outcome::End, {}};
    }

    // The common line: its newline lies in the buffer, it ends in LF or CR LF
    // and holds no CR, NUL or Ctrl-Z. It is handed on in place.
    const char* start = buffered.data();
    const char* limit = start + std::min(buffered.size(), max_line_characters + 1);
    for (const char* p = find_first<ControlBytes>(start, limit); p != limit;
         p = find_first<ControlBytes>(p + 1, limit)) {
        const bool crlf = *p == DosText::carriage_return && p + 1 != limit && p[1] == '\n';
        if (*p == '\n' || crlf) {
            const auto length = static_cast<std::size_t>(p - start);
            if (length >= max_line_characters)
                break;
            text_.take(length + (crlf ? 2 : 1));
            return {Outcome::Line, {start, length}};
        }
        if (*p == DosText::carriage_return || *p == '\0' || *p == DosText::end_of_text)
            break;
        // Any other control byte, a tab say, is data.
    }
    return next_slowly();
}

// Byte by byte, for lines that cross the end of the buffer or hold a special
// byte, and for every line that is to be refused.
ListReader::Result ListReader::next_slowly()
{
    std::size_t length = 0;
    for (;;) {
        const int c = text_.next();
        if (c == DosText::end) {
            ended_ = true;
            if (length == 0)
                return {Outcome::End, {}};
            return {Outcome::NoNewline, {},
                    text_.ended_by_ctrl_z() ? Fault::CutByCtrlZ : Fault::NoLineEnd};
        }
        if (c == '\n')
            return {Outcome::Line, {line_.data(), length}};
        if (c == '\0')
            return {Outcome::NoNewline, {}, Fault::HoldsNul};
        line_[length++] = static_cast<char>(c);
        if (length == max_line_characters)
            return {Outcome::NoNewline, {}, Fault::TooLong};
    }
}

std::string ListReader::describe(Fault fault, std::uint64_t line_number)
{
    const std::string line = "line " + std::to_string(line_number);
    switch (fault) {
    case Fault::TooLong:
        return line + " is longer than " + std::to_string(max_line_characters - 1) +
               " characters";
    case Fault::HoldsNul:
        return line + " holds a NUL byte";
    case Fault::NoLineEnd:
        return line + " has no line end";
    case Fault::CutByCtrlZ:
        return line + " is cut off by a Ctrl-Z";
    case Fault::None:
        break;
    }
    return line + " is sound";
}

}  // namespace quorvel
