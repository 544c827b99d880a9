#include "distribution/nodediff.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "io/crc16.h"
#include "distribution/format_invalid.h"
#include "distribution/list_crc.h"
#include "io/span_source.h"
#include "nodelist/ascii.h"

namespace quorvel {

namespace {

constexpr char carriage_return = DosText::carriage_return;
constexpr std::string_view line_end = "\r\n";
// An added line is kept to this length: longer than any line a list may
// hold, so a line cut here is still refused as too long, and a line
// of any length never takes more memory than this.
constexpr std::size_t kept_characters = ListReader::max_line_characters + 1;

// How the list reader refuses a line of this many characters, holding its
// first NUL at first_nul if any, with or without its newline: by what it
// meets first, reading a character at a time. None for a sound line.
ListReader::Fault line_fault(std::uint64_t length, std::optional<std::uint64_t> first_nul,
                             bool newline)
{
    constexpr std::uint64_t longest = ListReader::max_line_characters - 1;
    if (first_nul && *first_nul <= longest)
        return ListReader::Fault::HoldsNul;
    if (length > longest)
        return ListReader::Fault::TooLong;
    if (!newline)
        return ListReader::Fault::NoLineEnd;
    return ListReader::Fault::None;
}

// The first lines of a text, read by the list's rules, as far as the bytes go.
std::vector<std::string> first_lines(std::span<const char> bytes, std::size_t count)
{
    SpanSource source(bytes);
    DosText text(source);
    std::vector<std::string> lines(1);
    for (int c = text.next(); c != DosText::end && lines.size() <= count; c = text.next()) {
        if (c == '\n')
            lines.emplace_back();
        else
            lines.back() += static_cast<char>(c);
    }
    return lines;
}

bool is_command(std::string_view line)
{
    return line.size() >= 2 && (line[0] == 'A' || line[0] == 'C' || line[0] == 'D') &&
           std::all_of(line.begin() + 1, line.end(), is_ascii_digit);
}

// One more decimal digit of a count, or nothing when the count no longer
// fits in 64 bits: such a count is larger than any list, never to be
// wrapped into a small one.
std::optional<std::uint64_t> add_digit(std::uint64_t value, char digit)
{
    constexpr std::uint64_t largest = std::numeric_limits<std::uint64_t>::max();
    const auto digit_value = static_cast<std::uint64_t>(digit - '0');
    if (value > (largest - digit_value) / 10)
        return std::nullopt;
    return value * 10 + digit_value;
}

}  // namespace

bool is_nodediff(std::span<const char> start_of_text)
{
    const std::vector<std::string> lines = first_lines(start_of_text, 2);
    return lines.size() >= 2 && lines[0].starts_with(';') && is_command(lines[1]);
}

NodediffEdition::NodediffEdition(ByteSource& old_text, ByteSource& diff_text)
    : old_(old_text), diff_(diff_text)
{
}

IoResult NodediffEdition::read(std::span<char> buffer)
{
    if (output_position_ == output_.size()) {
        output_.clear();
        output_position_ = 0;
        crc_from_ = 0;
        produce(buffer.size());
    }
    if (output_position_ == output_.size())
        return {0, error_};
    const std::size_t count = std::min(buffer.size(), output_.size() - output_position_);
    std::copy_n(output_.data() + output_position_, count, buffer.data());
    output_position_ += count;
    return {count, 0};
}

bool NodediffEdition::make_whole(std::string& text, std::size_t limit, std::int32_t& error)
{
    output_.swap(text);
    produce(limit + 1);
    error = error_;
    if (error_ != 0 || output_.size() > limit)
        return false;
    text.swap(output_);
    return true;
}

void NodediffEdition::misfit(std::string why)
{
    if (error_ == 0) {
        error_ = format_invalid;
        cause_ = std::move(why);
    }
}

// Makes edition lines until about wanted bytes are waiting, the edition is
// complete, or it has failed.
void NodediffEdition::produce(std::size_t wanted)
{
    make_lines(wanted);
    take_pending_into_crc();
}

// Most edition lines come out exactly as the CRC takes them, ended by CR LF;
// taken in one go they cost a fraction of what they cost line by line.
void NodediffEdition::take_pending_into_crc()
{
    crc_ = crc16_update(crc_, std::string_view(output_).substr(crc_from_));
    crc_from_ = output_.size();
}

void NodediffEdition::make_lines(std::size_t wanted)
{
    std::string_view line;
    while (output_.size() < wanted && error_ == 0 && step_ != Step::Done) {
        switch (step_) {
        case Step::Start:
            if (!start())
                return;
            break;
        case Step::Command:
            if (!next_command())
                return;
            break;
        case Step::Drop:
        case Step::Copy:
            if (left_ == 0) {
                step_ = Step::Command;
                break;
            }
            if (!take_old_line(line)) {
                misfit("the command on line " + std::to_string(command_line_) +
                       " runs past the old list's end");
                return;
            }
            if (step_ == Step::Copy)
                emit(line, true);
            --left_;
            break;
        case Step::Add:
            if (left_ == 0) {
                step_ = Step::Command;
                break;
            }
            if (!add_line())
                return;
            --left_;
            break;
        case Step::Done:
            break;
        }
    }
}

bool NodediffEdition::start()
{
    const std::optional<std::string> first = read_diff_line(ListReader::max_line_characters);
    std::string_view old_first;
    if (!first || !take_old_line(old_first) || *first != old_first) {
        misfit("a nodediff for another list: its first line is not the old list's");
        return false;
    }
    // The check takes nothing: the commands start at the old list's first line.
    first_old_line_ = old_first;
    first_old_line_pending_ = true;
    step_ = Step::Command;
    return true;
}

// A command is read as it comes, not cut to a length: "C" and forty zeros
// and a 5 copies five lines.
bool NodediffEdition::next_command()
{
    int c = diff_.next();
    if (c == DosText::end) {
        error_ = diff_.error();
        // The end of the nodediff must be the end of the old list.
        std::string_view left_over;
        std::uint64_t lines_left = 0;
        while (error_ == 0 && take_old_line(left_over))
            ++lines_left;
        if (lines_left != 0)
            misfit("the commands do not account for the old list: " +
                   std::to_string(lines_left) + " of its lines left over");
        else if (error_ == 0)
            check_crc();
        step_ = Step::Done;
        return error_ == 0;
    }
    command_line_ = ++diff_line_;
    const char letter = static_cast<char>(c);
    std::optional<std::uint64_t> count = 0;
    int digits = 0;
    for (c = diff_.next(); c != DosText::end && c != '\n'; c = diff_.next(), ++digits) {
        if (!count || !is_ascii_digit(static_cast<char>(c)))
            count.reset();
        else
            count = add_digit(*count, static_cast<char>(c));
    }
    if (diff_.error() != 0) {
        error_ = diff_.error();
        return false;
    }
    if ((letter != 'A' && letter != 'C' && letter != 'D') || digits == 0 || !count) {
        misfit("line " + std::to_string(diff_line_) +
               " of the nodediff is no command (A, C or D and a count)");
        return false;
    }
    left_ = *count;
    step_ = letter == 'A' ? Step::Add : letter == 'C' ? Step::Copy : Step::Drop;
    return true;
}

// The next line of the old list, the one held back by the first-line check
// first. False at its end, and when it cannot be read: an old line that
// breaks the line rules, as none did when the old list was read, means the
// file is not what it was.
bool NodediffEdition::take_old_line(std::string_view& line)
{
    if (first_old_line_pending_) {
        first_old_line_pending_ = false;
        line = first_old_line_;
        return true;
    }
    const ListReader::Result result = old_.next();
    if (result.outcome == ListReader::Outcome::Line) {
        line = result.text;
        return true;
    }
    if (old_.error() != 0) {
        error_ = old_.error();
        old_list_failed_ = true;
    } else if (result.outcome == ListReader::Outcome::NoNewline)
        misfit("the old list has changed since it was read");
    return false;
}

// One line of the nodediff, cut to longest + 1 characters so that a longer
// one equals nothing it is compared with; nothing at the nodediff's end.
std::optional<std::string> NodediffEdition::read_diff_line(std::size_t longest)
{
    int c = diff_.next();
    if (c == DosText::end) {
        error_ = diff_.error();
        return std::nullopt;
    }
    ++diff_line_;
    std::string line;
    for (; c != DosText::end && c != '\n'; c = diff_.next()) {
        if (line.size() <= longest)
            line += static_cast<char>(c);
    }
    error_ = diff_.error();
    return line;
}

bool NodediffEdition::add_line()
{
    int c = diff_.next();
    if (c == DosText::end) {
        error_ = diff_.error();
        misfit("the nodediff ends inside a block of added lines");
        return false;
    }
    ++diff_line_;
    const bool header = edition_lines_ == 0;
    std::string kept;
    std::uint64_t length = 0;
    std::optional<std::uint64_t> first_nul;
    for (; c != DosText::end && c != '\n'; c = diff_.next()) {
        const char byte = static_cast<char>(c);
        if (kept.size() < kept_characters) {
            kept += byte;
        } else if (!header) {
            // The CRC is taken over the whole line, not only what is kept.
            if (length == kept_characters) {
                take_pending_into_crc();
                crc_ = crc16_update(crc_, kept);
            }
            crc_ = crc16_update(crc_, {&byte, 1});
        }
        if (byte == '\0' && !first_nul)
            first_nul = length;
        ++length;
    }
    if (diff_.error() != 0) {
        error_ = diff_.error();
        return false;
    }
    const bool newline = c == '\n';
    if (first_faulty_line_ == 0) {
        first_fault_ = line_fault(length, first_nul, newline);
        if (first_fault_ != ListReader::Fault::None)
            first_faulty_line_ = diff_line_;
    }
    if (header) {
        emit(kept, newline);
        edition_header_whole_ = length == kept.size();
        return true;
    }
    if (length == kept.size()) {
        emit(kept, newline);
        return true;
    }
    if (newline)
        crc_ = crc16_update(crc_, line_end);
    ++edition_lines_;
    output(kept, newline);
    crc_from_ = output_.size();
    return true;
}

// Hands one line of the edition on, and takes it into the CRC, or keeps it as
// the header that may give the CRC. A line holding a CR does not come out as
// the CRC takes it (the CR is doubled), so it is taken into it on its own.
void NodediffEdition::emit(std::string_view text, bool newline)
{
    if (edition_lines_++ == 0) {
        edition_header_ = text;
        edition_header_whole_ = true;
        output(text, newline);
        crc_from_ = output_.size();
        return;
    }
    const std::size_t start = output_.size();
    if (output(text, newline))
        return;
    crc_ = crc16_update(crc_, std::string_view(output_).substr(crc_from_, start - crc_from_));
    crc_ = crc16_update(crc_, text);
    if (newline)
        crc_ = crc16_update(crc_, line_end);
    crc_from_ = output_.size();
}

// Whether the line came out as it is, without a CR to double.
bool NodediffEdition::output(std::string_view text, bool newline)
{
    bool as_it_is = true;
    for (;;) {
        const void* found = std::memchr(text.data(), carriage_return, text.size());
        if (found == nullptr)
            break;
        const auto at = static_cast<std::size_t>(static_cast<const char*>(found) - text.data());
        output_.append(text.substr(0, at + 1)).push_back(carriage_return);
        text.remove_prefix(at + 1);
        as_it_is = false;
    }
    output_.append(text);
    if (newline)
        output_.append(line_end);
    return as_it_is;
}

void NodediffEdition::check_crc()
{
    take_pending_into_crc();
    if (!edition_header_whole_)
        return;
    const std::optional<ClaimedCrc> claimed = claimed_crc(edition_header_);
    if (claimed && !claimed->matches(crc_))
        misfit("the edition's CRC is " + crc_text(crc_) + ", its header says " + claimed->text);
}

}  // namespace quorvel
