#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel {

// The one place the tool meets the platform's files. Every error leaves here
// already turned into the tool's own error number (1 not found, 6 access
// denied, 12 disk full on a write, -1 anything else, ...), which is what the
// run prints and exits with.

// What one read, write or close did. error is 0 on success.
struct IoResult {
    std::size_t bytes = 0;
    std::int32_t error = 0;
};

// Bytes read in order: a file, or what an archive or a nodediff gives.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Reads up to buffer.size() bytes; no bytes and no error is end of file.
    virtual IoResult read(std::span<char> buffer) = 0;
    // A source that holds all its bytes in memory hands those not yet read
    // over at once, to be read in place, and counts them as read; any other
    // hands over none.
    virtual std::span<const char> take_held() { return {}; }
};

// What the size of a file, or the failure to learn it, is.
struct SizeResult {
    std::uint64_t size = 0;
    std::int32_t error = 0;
};

// A list opened for reading. While it is open, other programs may read the
// file but not write it where the platform can enforce that. An archive is
// read out of order, and a packed list or a nodediff is read twice (checked
// whole, then compared), so a list file can also seek; a pipe cannot, and
// its seek fails.
class InputStream : public ByteSource {
public:
    // Moves the next read to offset bytes from the start.
    virtual std::int32_t seek(std::uint64_t offset) = 0;
    virtual SizeResult size() = 0;
    // Closes the file; later calls do nothing.
    virtual std::int32_t close() = 0;
};

// The report, opened for writing as raw bytes.
class OutputStream {
public:
    virtual ~OutputStream() = default;
    virtual IoResult write(std::span<const char> bytes) = 0;
    virtual std::int32_t close() = 0;
};

// A file written whole or not at all: its bytes go to a new file beside the
// one it is to replace, which commit() puts in that one's place. Destroyed
// without a commit, the new file is removed and the old one stays as it was.
class ReplacementFile : public OutputStream {
public:
    virtual std::int32_t commit() = 0;
};

template <class Stream>
struct Opened {
    Opened() = default;
    Opened(std::unique_ptr<Stream> opened, std::int32_t error_number, std::string why = {},
           const InputStream* same = nullptr)
        : stream(std::move(opened)), error(error_number), cause(std::move(why)), same_file(same)
    {
    }

    std::unique_ptr<Stream> stream;  // null when the open failed
    std::int32_t error = 0;
    // Why the open failed, in words a keeper can act on ("not found", "the
    // folder does not exist"); empty where the number says all there is.
    std::string cause;
    // A report refused because it is one of the lists: that list.
    const InputStream* same_file = nullptr;
};

// Files are named as the command line gives them; on Windows that is UTF-8,
// taken from the wide command line, so that any name can be opened.
class FileSystem {
public:
    virtual ~FileSystem() = default;
    // How the report and the messages show a file name: as given, but on
    // Windows in the ANSI code page, as the console and older tools read it,
    // with "?" for a character it cannot hold.
    virtual std::string shown_name(const std::string& path) const { return path; }
    virtual Opened<InputStream> open_list(const std::string& path) = 0;
    // Creates or empties the report. It must never be one of the lists the
    // run reads or has read, by any name or link: those are recognised by the
    // identity their streams keep, closed or not. Such an open fails with -1,
    // as a sharing violation does, names the list in same_file and leaves it
    // untouched.
    virtual Opened<OutputStream> open_report(const std::string& path,
                                             std::span<const InputStream* const> lists) = 0;
    // Creates the replacement of path (see ReplacementFile). It must never
    // be one of the lists nor the report, by any name or link: that fails
    // with -1 before anything is written, naming the list in same_file, or
    // the report in the cause.
    virtual Opened<ReplacementFile> create_replacement(const std::string& path,
                                                       std::span<const InputStream* const> lists,
                                                       const std::string& report) = 0;
};

// The standard error stream, unbuffered so that each message shows at once.
class Console {
public:
    virtual ~Console() = default;
    // Writes text, each newline as the platform's line end; returns the error
    // number of a failed write, 0 on success.
    virtual std::int32_t write(std::string_view text) = 0;
};

// The platform's own files, standard error stream and standard output.
FileSystem& native_file_system();
Console& native_console();
Console& native_standard_output();

// The command line's arguments after the program name. On Windows they come
// from the wide command line, as UTF-8, so that a name outside the ANSI code
// page is not lost before it is opened.
std::vector<std::string> native_arguments(int argc, char** argv);

// Readies the process for a run. On POSIX a write to a pipe that nobody
// reads, or past the file-size limit, must fail like any other write (EPIPE,
// EFBIG) and be reported so, rather than kill the process without a word.
void prepare_native_process();

// The kind of operation that failed, for the few error codes whose number
// depends on it (a full disk is 12 on a write, -1 elsewhere).
enum class IoOperation { Open, Read, Write, Close };

// The platform's error code (errno, or the Windows system error code) in the
// tool's numbering.
std::int32_t error_number(int native_error, IoOperation operation);

// What a failed operation means to a keeper, from its number in the tool's
// numbering alone; a failed open says more of its own (Opened::cause).
std::string error_cause(std::int32_t number, IoOperation operation);

}  // namespace quorvel
