#include "io/list_reader.h"

#include <algorithm>

#include "io/crc16.h"
#include "nodelist/byte_masks.h"

namespace quorvel {

ListReader::ListReader(ByteSource& source) : text_(source) {}

void ListReader::start_crc()
{
    crc_on_ = true;
    crc_ = 0;
    crc_run_ = nullptr;
}

std::uint16_t ListReader::crc()
{
    take_run_into_crc();
    return crc_;
}

// The run ends where reading stands now.
void ListReader::take_run_into_crc()
{
    if (crc_run_ == nullptr)
        return;
    const char* end = text_.left().data();
    crc_ = crc16_update(crc_, {crc_run_, static_cast<std::size_t>(end - crc_run_)});
    crc_run_ = nullptr;
}

void ListReader::take_line_into_crc(std::string_view line)
{
    crc_ = crc16_update(crc16_update(crc_, line), "\r\n");
}

ListReader::Result ListReader::next_in_general()
{
    if (ended_)
        return {Outcome::End, {}};
    // A refill overwrites the buffer the run lies in.
    if (text_.left().empty())
        take_run_into_crc();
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
            if (crc_on_) {
                if (crlf && crc_run_ == nullptr)
                    crc_run_ = start;
                if (!crlf) {
                    take_run_into_crc();
                    take_line_into_crc({start, length});
                }
            }
            text_.take(length + (crlf ? 2 : 1));
            return {Outcome::Line, {start, length}};
        }
        if (*p == DosText::carriage_return || *p == '\0' || *p == DosText::end_of_text)
            break;
        // Any other control byte, a tab say, is data.
    }
    if (!crc_on_)
        return next_slowly();
    take_run_into_crc();
    const Result result = next_slowly();
    if (result.outcome == Outcome::Line)
        take_line_into_crc(result.text);
    return result;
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
