#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "io/dos_text.h"
#include "io/list_reader.h"
#include "io/platform.h"

namespace quorvel {

// Whether a text that starts with these bytes is a nodediff rather than a
// list: its first line begins with ";" and its second line is a command,
// one of the letters A, C and D followed by decimal digits and nothing else.
// Lines are taken as a list's lines are read (a CR dropped, Ctrl-Z ends).
bool is_nodediff(std::span<const char> start_of_text);

// The edition a nodediff makes of the old list, as the bytes of a list.
//
// The nodediff's first line must equal the old list's first line; it is a
// check only. Its commands then walk the old list from its first line: Dn
// drops the next n old lines, Cn copies them into the edition, An takes the
// next n lines of the nodediff into it. They must account for every old
// line, no more and no fewer. When the edition's first line ends in a colon
// and a number (";A ... Day number 003 : 02616"), the number is the CRC-16
// of the lines after it, each ended by CR LF; the edition must match it.
// Anything that does not fit ends the edition with format_invalid, a failed
// read with its own number.
//
// Each line comes out ended by CR LF, a CR inside it doubled, so that the
// list reader reads it back exactly. An added line too long for a list, or
// holding a NUL, or ending the file without a newline, comes out as it is,
// for the list reader to refuse; first_faulty_line() says where it stands
// in the nodediff.
class NodediffEdition final : public ByteSource {
public:
    NodediffEdition(ByteSource& old_text, ByteSource& diff_text);

    IoResult read(std::span<char> buffer) override;

    // Makes the whole edition at once, before anything is read, into text
    // (given empty, with room reserved): true where it fits in limit bytes,
    // else false, with what was made read first as the edition is read on.
    // A failure leaves its number in error.
    bool make_whole(std::string& text, std::size_t limit, std::int32_t& error);

    // Why the nodediff does not fit, once a read has given format_invalid.
    const std::string& cause() const { return cause_; }
    // Whether a read error came from the old list rather than the nodediff.
    bool old_list_failed() const { return old_list_failed_; }

    // The line number, in the nodediff file, of the first added line that
    // breaks the line rules, 0 while there is none, and how the list reader
    // refuses it. Only an added line can: every old line was read by the
    // rules.
    std::uint64_t first_faulty_line() const { return first_faulty_line_; }
    ListReader::Fault first_fault() const { return first_fault_; }

private:
    enum class Step { Start, Command, Drop, Copy, Add, Done };

    void produce(std::size_t wanted);
    void make_lines(std::size_t wanted);
    void take_pending_into_crc();
    bool start();
    bool next_command();
    bool take_old_line(std::string_view& line);
    bool add_line();
    std::optional<std::string> read_diff_line(std::size_t longest);
    void emit(std::string_view text, bool newline);
    bool output(std::string_view text, bool newline);
    void misfit(std::string why);
    void check_crc();

    ListReader old_;
    DosText diff_;
    Step step_ = Step::Start;
    std::uint64_t left_ = 0;  // lines still to drop, copy or add
    std::uint64_t diff_line_ = 0;
    std::uint64_t command_line_ = 0;  // the line of the command being carried out
    std::uint64_t first_faulty_line_ = 0;
    ListReader::Fault first_fault_ = ListReader::Fault::None;
    std::string first_old_line_;
    bool first_old_line_pending_ = false;
    std::uint64_t edition_lines_ = 0;
    std::string edition_header_;
    bool edition_header_whole_ = false;
    std::uint16_t crc_ = 0;
    std::string output_;
    // Lines are taken into the CRC a whole run at a time, as they lie in
    // output_: from here on they are not yet taken.
    std::size_t crc_from_ = 0;
    std::size_t output_position_ = 0;
    std::int32_t error_ = 0;
    std::string cause_;
    bool old_list_failed_ = false;
};

}  // namespace quorvel
