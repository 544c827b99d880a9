#include "run/run_sequence.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "compare/classification.h"
#include "compare/reference_table.h"
#include "compare/report.h"
#include "distribution/edition.h"
#include "distribution/list_crc.h"
#include "io/error_indicator.h"
#include "io/list_reader.h"
#include "nodelist/entry_parser.h"
#include "run/command_line.h"
#include "run/report_file.h"

namespace quorvel {

namespace {

constexpr std::string_view banner =
    "Quorvel v1.11 [Windows 95/NT] by Tollemar\n"
    "based on Quorvel v1.1 by Brisvold\n"
    "=============================================================================="
    "\n\n";

constexpr std::string_view usage =
    "Aufruf:   QUORVEL NetWork-File(old) NetWork-File(new) Output\n"
    "Beispiel: QUORVEL NET2433.159       NET2433.166       NET2433.DIF\n";

constexpr std::string_view options =
    "\n"
    "Options, before the three names:\n"
    "  --edition=FILE  also write the new edition to FILE: the list the new file\n"
    "                  holds, unpacked, or the edition a nodediff makes\n"
    "  --help          show this text\n"
    "  --version       show the version\n"
    "  --              end the options\n";

constexpr std::string_view version = "quorvel 1.11\n";

// Reported as too long, whatever the real fault, because that is the limit a
// line without its newline within reach has run into.
constexpr int reported_line_limit = 255;

// A stop carries the exit status the run ends with.
using Stop = std::optional<int>;

// A list whose first line claims a CRC its text does not have: compared all
// the same, as the list may have been edited by hand after its header was
// made, but the run does not end in success.
constexpr std::int32_t list_crc_mismatch = 23;

// A list's own CRC: what its first line claims, and what its lines give.
struct ListCheck {
    // The edition a nodediff makes is checked against its CRC as it is made,
    // and fails with the nodediff when it does not match.
    bool checked_when_made = false;
    std::optional<ClaimedCrc> claimed;
    std::uint16_t computed = 0;

    bool failed() const { return claimed && !claimed->matches(computed); }
};

// Bytes read from a source, kept as they pass.
class TeeSource final : public ByteSource {
public:
    TeeSource(ByteSource& source, std::string& copy) : source_(source), copy_(copy) {}
    IoResult read(std::span<char> buffer) override
    {
        const IoResult result = source_.read(buffer);
        copy_.append(buffer.data(), result.bytes);
        return result;
    }

private:
    ByteSource& source_;
    std::string& copy_;
};

class Run {
public:
    Run(const CommandLine& line, FileSystem& files, Console& console)
        : old_name_(line.old_list),
          new_name_(line.new_list),
          report_name_(line.report),
          old_shown_(shown_file_name(files.shown_name(old_name_))),
          new_shown_(shown_file_name(files.shown_name(new_name_))),
          report_shown_(shown_file_name(files.shown_name(report_name_))),
          files_(files),
          console_(console)
    {
        if (line.edition) {
            edition_name_ = *line.edition;
            edition_shown_ = shown_file_name(files.shown_name(*edition_name_));
        }
    }

    int execute();

    // Memory is the one thing besides the files a run can run out of. That
    // ends it like a failed operation, with the number for lack of memory;
    // unwinding has closed the files and kept the report written so far.
    // The cause line is written in pieces: nothing here may allocate.
    int stop_for_lack_of_memory()
    {
        console_.write("quorvel: ");
        console_.write(*current_file_);
        console_.write(": not enough memory\n");
        return write_io_error(5);
    }

private:
    Stop check_io()
    {
        if (errors_.number() == 0)
            return std::nullopt;
        write_cause(errors_.file(), errors_.cause());
        return write_io_error(errors_.number());
    }
    int write_io_error(std::int32_t number);
    void write_cause(std::string_view file, std::string_view cause);
    Stop stop_on_fault(const EditionFault& fault, const std::string& file);
    Stop stop_on_line_fault(const std::string& file, std::string_view cause, std::uint64_t line);
    Stop old_pass();
    Stop open_new_edition();
    Stop open_report(std::optional<ReportFile>& report);
    Stop new_pass(ReportFile& report);
    Stop lost_sweep(ReportFile& report);
    Stop write_edition();
    int end_of_run();
    std::vector<const InputStream*> lists_read() const;
    template <class Stream>
    std::string open_cause(const Opened<Stream>& opened, std::string_view what) const;
    template <class EntryHandler>
    Stop read_list(const std::string& name, Edition& edition, ByteSource& text,
                   ListCheck& check, std::string* lines, EntryHandler handle_entry);

    const std::string old_name_;
    const std::string new_name_;
    const std::string report_name_;
    // The names as the report and the messages show them.
    const std::string old_shown_;
    const std::string new_shown_;
    const std::string report_shown_;
    // Where the new edition is written too, if anywhere, and its bytes.
    std::optional<std::string> edition_name_;
    std::string edition_shown_;
    std::string edition_bytes_;
    const std::string* current_file_ = &old_shown_;
    FileSystem& files_;
    Console& console_;
    ErrorIndicator errors_;
    NodelistEntry entry_;
    ReferenceTable table_;
    // The old edition is kept, closed, after its pass: its file must never
    // become the report.
    Edition old_edition_;
    Edition new_edition_;
    ListCheck old_check_;
    ListCheck new_check_;
    std::uint32_t old_entries_ = 0;
    std::uint32_t compared_entries_ = 0;
};

// "I/O-Fehler N occured -> program end." The exit status is the printed
// number, unless writing the message failed as well. The message is built
// without allocating, as it may be the answer to running out of memory.
int Run::write_io_error(std::int32_t number)
{
    constexpr std::string_view before = "I/O-Fehler ";
    constexpr std::string_view after = " occured -> program end.\n";
    std::array<char, before.size() + 11 + after.size()> message{};  // 11: "-2147483648"
    char* end = std::copy(before.begin(), before.end(), message.data());
    end = std::to_chars(end, message.data() + message.size(), number).ptr;
    end = std::copy(after.begin(), after.end(), end);
    const std::int32_t console_error =
        console_.write({message.data(), static_cast<std::size_t>(end - message.data())});
    return console_error != 0 ? console_error : number;
}

// The line before each message of a stop that says which file and why, so
// that a batch log tells a missed week from a broken download.
void Run::write_cause(std::string_view file, std::string_view cause)
{
    if (!cause.empty())
        console_.write("quorvel: " + std::string(file) + ": " + std::string(cause) + "\n");
}

// Reported as too long, whatever the real fault; the line before says what
// it is.
Stop Run::stop_on_line_fault(const std::string& file, std::string_view cause, std::uint64_t line)
{
    write_cause(file, cause);
    console_.write("Error: Line " + std::to_string(line) + " (" + file + ") exceeds " +
                   std::to_string(reported_line_limit) + " characters!\nProgram terminates!\n");
    return 1;
}

Stop Run::stop_on_fault(const EditionFault& fault, const std::string& file)
{
    if (fault.error == 0)
        return check_io();  // an error of an earlier step, a close say, is still pending
    if (fault.line != 0)
        return stop_on_line_fault(file, fault.cause, fault.line);
    errors_.note(fault.error, file, fault.cause);
    return check_io();
}

// One pass over a list's text: every line is counted and checked, comments
// are passed over and each other line goes to handle_entry. The lines after
// a first line that claims a CRC are taken into it as they are read; with
// lines given, every line is kept there too, ended by CR LF.
template <class EntryHandler>
Stop Run::read_list(const std::string& name, Edition& edition, ByteSource& text,
                    ListCheck& check, std::string* lines, EntryHandler handle_entry)
{
    ListReader reader(text);
    std::uint64_t line_number = 0;
    for (;;) {
        const ListReader::Result line = reader.next();
        if (reader.error() != 0) {
            const EditionFault fault = edition.read_fault(reader.error());
            errors_.note(fault.error, fault.in_old_list ? old_shown_ : name, fault.cause);
        }
        if (line.outcome == ListReader::Outcome::End)
            break;
        ++line_number;
        if (line.outcome == ListReader::Outcome::NoNewline) {
            // In a list unpacked as it is read, the damage or the failed read
            // that cut the line may show only further on, and wins.
            if (edition.unpacked_as_read()) {
                while (reader.next().outcome != ListReader::Outcome::End) {
                }
                if (reader.error() != 0) {
                    const EditionFault fault = edition.read_fault(reader.error());
                    errors_.note(fault.error, name, fault.cause);
                    return check_io();
                }
            }
            const std::uint64_t named = edition.line_to_name(line_number);
            return stop_on_line_fault(name, ListReader::describe(line.fault, named), named);
        }
        if (Stop stop = check_io())
            return stop;
        if (line_number == 1 && !check.checked_when_made) {
            check.claimed = claimed_crc(line.text);
            if (check.claimed)
                reader.start_crc();
        }
        if (lines != nullptr)
            lines->append(line.text).append("\r\n");
        if (line.text.starts_with(';'))
            continue;
        if (Stop stop = handle_entry(line.text))
            return stop;
    }
    check.computed = reader.crc();
    // A read error ends a pass as end of file does; it must not pass for one.
    return check_io();
}

// The run's story. The old list is read whole into the table first, and
// closed. The new edition is readied next, checked whole where its form
// allows, so that a faulty one ends the run before the report is created and
// an earlier report stays untouched. Only then is the report created, never
// onto a list; the new pass classifies each entry against the table and
// writes its line at once, and the lost sweep adds the old entries no new one
// matched. Last, a list that does not match its own CRC is named.
int Run::execute()
{
    if (Stop stop = old_pass())
        return *stop;
    if (Stop stop = open_new_edition())
        return *stop;
    std::optional<ReportFile> report;
    if (Stop stop = open_report(report))
        return *stop;
    report_header(report->text(), old_shown_, new_shown_);

    if (Stop stop = new_pass(*report))
        return *stop;
    if (Stop stop = lost_sweep(*report))
        return *stop;

    report_footer(report->text());
    report->close();
    // A full disk may show only when the last of the report is written at
    // close; it must not end in success.
    if (Stop write_failed = check_io())
        return *write_failed;
    if (Stop stop = write_edition())
        return *stop;
    return end_of_run();
}

Stop Run::old_pass()
{
    current_file_ = &old_shown_;
    if (Stop stop = stop_on_fault(old_edition_.open_old(files_, old_name_), old_shown_))
        return stop;
    AddressContext context;
    const Stop stop = read_list(old_shown_, old_edition_, old_edition_.text(), old_check_, nullptr,
                                [&](std::string_view line) {
        ++old_entries_;
        if (!is_blank_line(line)) {
            parse_entry(line, context, entry_);
            table_.store_entry(entry_);
        }
        return Stop{};
    });
    if (stop)
        return stop;
    const std::int32_t closed = old_edition_.close();
    errors_.note(closed, old_shown_, error_cause(closed, IoOperation::Close));
    return std::nullopt;
}

Stop Run::open_new_edition()
{
    current_file_ = &new_shown_;
    const EditionFault fault = new_edition_.open_new(files_, new_name_, old_name_);
    return stop_on_fault(fault, fault.in_old_list ? old_shown_ : new_shown_);
}

// Every file the run reads or has read: the report and the edition must
// never be one of them.
std::vector<const InputStream*> Run::lists_read() const
{
    std::vector<const InputStream*> lists = old_edition_.files();
    const std::vector<const InputStream*> new_files = new_edition_.files();
    lists.insert(lists.end(), new_files.begin(), new_files.end());
    return lists;
}

// Why a file to be written could not be opened: the list it would be, by its
// part in the run, or what the platform says.
template <class Stream>
std::string Run::open_cause(const Opened<Stream>& opened, std::string_view what) const
{
    if (opened.same_file == nullptr)
        return opened.cause.empty() ? error_cause(opened.error, IoOperation::Open) : opened.cause;
    const std::vector<const InputStream*> new_files = new_edition_.files();
    const bool new_file = !new_files.empty() && opened.same_file == new_files.front();
    const std::string_view list = !new_file                           ? "the old list"
                                  : new_edition_.made_from_nodediff() ? "the nodediff"
                                                                      : "the new list";
    return std::string(what) + " would be " + std::string(list);
}

// The report is created or emptied only now, and never onto one of the
// lists, by any name: that ends the run before anything is written.
Stop Run::open_report(std::optional<ReportFile>& report)
{
    current_file_ = &report_shown_;
    Opened<OutputStream> opened = files_.open_report(report_name_, lists_read());
    errors_.note(opened.error, report_shown_, open_cause(opened, "the report"));
    if (Stop stop = check_io())
        return stop;
    report.emplace(std::move(opened.stream), report_shown_, errors_);
    return std::nullopt;
}

// Every entry is classified and its line written at once. The new list
// starts from a zero context as the old one did, so that the same lines give
// the same addresses in both. The edition to be written is kept as it is
// read: a list as the bytes of its text, an edition made from a nodediff as
// its lines.
Stop Run::new_pass(ReportFile& report)
{
    current_file_ = &new_shown_;
    TeeSource kept(new_edition_.text(), edition_bytes_);
    const bool keep_bytes = edition_name_ && !new_edition_.made_from_nodediff();
    const bool keep_lines = edition_name_ && new_edition_.made_from_nodediff();
    new_check_.checked_when_made = new_edition_.made_from_nodediff();
    AddressContext context;
    const Stop stop = read_list(new_shown_, new_edition_,
                                keep_bytes ? static_cast<ByteSource&>(kept) : new_edition_.text(),
                                new_check_, keep_lines ? &edition_bytes_ : nullptr,
                                [&](std::string_view line) {
        ++compared_entries_;
        if (is_blank_line(line))
            return Stop{};
        parse_entry(line, context, entry_);
        const Classification change = classify_entry(table_, entry_);
        report_entry(report.text(), change, entry_);
        report.write_if_full();
        return check_io();
    });
    if (stop)
        return stop;
    if (keep_bytes) {
        // What follows a Ctrl-Z is no line, but it is the list's.
        std::vector<char> buffer(64 * 1024);
        for (IoResult rest = kept.read(buffer); rest.bytes != 0 || rest.error != 0;
             rest = kept.read(buffer)) {
            if (rest.error != 0) {
                const EditionFault fault = new_edition_.read_fault(rest.error);
                errors_.note(fault.error, new_shown_, fault.cause);
                return check_io();
            }
        }
    }
    if (keep_lines)
        edition_bytes_ += '\x1a';  // as every published edition ends
    const std::int32_t closed = new_edition_.close();
    errors_.note(closed, new_shown_, error_cause(closed, IoOperation::Close));
    return std::nullopt;
}

Stop Run::lost_sweep(ReportFile& report)
{
    current_file_ = &report_shown_;
    Stop stop;
    table_.for_each_unmatched([&](const StoredEntry& old) {
        report_lost(report.text(), old);
        report.write_if_full();
        stop = check_io();
        return !stop;
    });
    return stop;
}

// The new edition, written whole or not at all, and never onto one of the
// lists or the report.
Stop Run::write_edition()
{
    if (!edition_name_)
        return std::nullopt;
    current_file_ = &edition_shown_;
    Opened<ReplacementFile> opened =
        files_.create_replacement(*edition_name_, lists_read(), report_name_);
    errors_.note(opened.error, edition_shown_, open_cause(opened, "the edition"));
    if (Stop stop = check_io())
        return stop;
    const std::int32_t written = opened.stream->write(edition_bytes_).error;
    errors_.note(written, edition_shown_, error_cause(written, IoOperation::Write));
    if (Stop stop = check_io())
        return stop;
    const std::int32_t committed = opened.stream->commit();
    errors_.note(committed, edition_shown_, error_cause(committed, IoOperation::Close));
    return check_io();
}

// The summary, then each list that does not match the CRC its first line
// claims: the report is whole, but the run is no success.
int Run::end_of_run()
{
    console_.write(std::to_string(old_entries_) + " old entries with " +
                   std::to_string(compared_entries_) + " entries compared\n");
    bool mismatch = false;
    for (const auto& [file, check] :
         {std::pair{&old_shown_, &old_check_}, {&new_shown_, &new_check_}}) {
        if (!check->failed())
            continue;
        write_cause(*file, "the list's CRC is " + crc_text(check->computed) +
                               ", its first line says " + check->claimed->text);
        mismatch = true;
    }
    return mismatch ? write_io_error(list_crc_mismatch) : 0;
}

}  // namespace

int run_quorvel(std::span<const std::string_view> arguments, FileSystem& files, Console& console,
                Console& output)
{
    console.write(banner);
    const CommandLine line = read_command_line(arguments);
    switch (line.action) {
    case CommandLine::Action::Usage:
        console.write(usage);
        return 1;
    case CommandLine::Action::Help:
        return output.write(std::string(usage) + std::string(options));
    case CommandLine::Action::Version:
        return output.write(version);
    case CommandLine::Action::Compare:
        break;
    }
    Run run(line, files, console);
    try {
        return run.execute();
    } catch (const std::bad_alloc&) {
        return run.stop_for_lack_of_memory();
    } catch (const std::length_error&) {  // more than the table can number
        return run.stop_for_lack_of_memory();
    }
}

}  // namespace quorvel
