#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "io/dos_text.h"
#include "io/platform.h"
#include "nodelist/byte_masks.h"

namespace quorvel {

// Reads a list as DOS text (see DosText), line by line, with the list's own
// rules on top:
// - a NUL is data to the text but ends the line for the newline test;
// - a line is taken whole only if its newline comes within 254 characters
//   (carriage returns not counted), so at most 253 characters precede it.
// A line without its newline within that limit, one holding a NUL or a last
// line without newline is NoNewline: the run stops on it. A read error ends
// the file; its number is kept in error().
class ListReader {
public:
    enum class Outcome { Line, NoNewline, End };
    // Why a line is NoNewline.
    enum class Fault { None, TooLong, HoldsNul, NoLineEnd, CutByCtrlZ };
    struct Result {
        Outcome outcome;
        std::string_view text;  // for Line: the line without its newline
        Fault fault = Fault::None;
    };

    static constexpr std::size_t max_line_characters = 254;  // newline included

    explicit ListReader(ByteSource& source);

    // The returned text is valid until the next call.
    Result next()
    {
        // The common line, taken here in the caller's loop: its newline lies
        // in the buffer, it ends in CR LF (or in LF while no CRC is taken)
        // and holds no other control byte. Every other line goes the
        // general way.
        const std::span<const char> left = text_.left();
        const char* start = left.data();
        const char* limit = start + std::min(left.size(), max_line_characters);
        const char* end = find_first<ControlBytes>(start, limit);
        if (end == limit || ended_)
            return next_in_general();
        const bool crlf = *end == DosText::carriage_return && end + 1 != limit && end[1] == '\n';
        if (!crlf && (*end != '\n' || crc_on_))
            return next_in_general();
        if (crc_on_ && crc_run_ == nullptr)
            crc_run_ = start;
        const auto length = static_cast<std::size_t>(end - start);
        text_.take(length + (crlf ? 2 : 1));
        return {Outcome::Line, {start, length}};
    }

    // From the next line on, takes every line into a CRC-16 as it is read,
    // each ended by CR LF as distributed, whatever line end it has here.
    void start_crc();
    // The CRC of the lines read since start_crc().
    std::uint16_t crc();

    // The number of the read error that ended the file, 0 if none did.
    std::int32_t error() const { return text_.error(); }

    // The fault in words, for the line with the given number.
    static std::string describe(Fault fault, std::uint64_t line_number);

private:
    Result next_in_general();
    Result next_slowly();
    void take_run_into_crc();
    void take_line_into_crc(std::string_view line);

    DosText text_;
    bool ended_ = false;
    // Lines that end in CR LF and hold no other CR are taken into the CRC as
    // they lie in the buffer, a whole run of them at a time: crc_run_ is the
    // start of the run not yet taken, or null.
    bool crc_on_ = false;
    std::uint16_t crc_ = 0;
    const char* crc_run_ = nullptr;
    std::array<char, max_line_characters> line_{};
};

}  // namespace quorvel
