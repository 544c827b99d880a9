#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>

#include "io/platform.h"

// POSIX has no sharing modes. What the tool relies on of them is kept here:
// - the report is never opened onto a list: each list is recognised by the
//   device and inode it had when opened, under any name or link, before the
//   report is opened for writing, and once more before anything is truncated;
// - two runs never write one report at once, nor does one empty a list that
//   another is reading: a report that is a regular file is locked exclusively
//   before it is emptied, and lists that are regular files are read under a
//   shared lock. These are advisory locks (flock): they bind runs of this
//   tool, not programs that do not ask for them. Where a file system has no
//   such locks, the run goes on without them.

namespace quorvel {

std::int32_t error_number(int native_error, IoOperation operation)
{
    switch (native_error) {
    case ENOENT:
    case ENOTDIR:
        return 1;
    case E2BIG:
        return 2;
    case ENOEXEC:
        return 3;
    case EBADF:
        return 4;
    case ENOMEM:
        return 5;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
        return 6;
    case EEXIST:
        return 7;
    case EXDEV:
        return 8;
    case EINVAL:
    case ENAMETOOLONG:
        return 9;
    case EMFILE:
    case ENFILE:
        return 11;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return operation == IoOperation::Write ? 12 : -1;
    default:
        return -1;
    }
}

std::vector<std::string> native_arguments(int argc, char** argv)
{
    return {argv + std::min(argc, 1), argv + argc};
}

void prepare_native_process()
{
    std::signal(SIGPIPE, SIG_IGN);
#ifdef SIGXFSZ
    std::signal(SIGXFSZ, SIG_IGN);
#endif
}

namespace {

// Takes a lock without waiting: 0 when taken or when the file system offers
// none, -1 (as a sharing violation) when another run holds a conflicting one.
std::int32_t lock(int descriptor, int operation)
{
    int result = 0;
    do
        result = ::flock(descriptor, operation | LOCK_NB);
    while (result != 0 && errno == EINTR);
    if (result == 0)
        return 0;
    switch (errno) {
    case EWOULDBLOCK:
        return -1;
    case ENOLCK:
    case EOPNOTSUPP:
#if ENOTSUP != EOPNOTSUPP
    case ENOTSUP:
#endif
        return 0;
    default:
        return error_number(errno, IoOperation::Open);
    }
}

constexpr std::string_view locked = "locked by another program";

// Why an open failed. "Not found" is told from a folder that does not exist,
// which a keeper mends otherwise: a report can only fail that way.
std::string open_cause(int native_error, const std::string& path)
{
    switch (native_error) {
    case ENOENT: {
        const std::size_t slash = path.rfind('/');
        const std::string folder =
            slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
        struct stat status {};
        if (::stat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode))
            return "not found";
        return "the folder does not exist";
    }
    case ENOTDIR:
        return "the folder does not exist";
    case EACCES:
    case EPERM:
        return "access denied";
    case EISDIR:
        return "a folder, not a file";
    case EROFS:
        return "on a read-only file system";
    case ENAMETOOLONG:
        return "the name is too long";
    default:
        return std::strerror(native_error);
    }
}

template <class Stream>
Opened<Stream> failed_open(int native_error, const std::string& path)
{
    return {nullptr, error_number(native_error, IoOperation::Open), open_cause(native_error, path)};
}

IoResult write_all(int descriptor, std::span<const char> bytes)
{
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t count = ::write(descriptor, bytes.data() + written, bytes.size() - written);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return {written, error_number(errno, IoOperation::Write)};
        if (count == 0)
            return {written, 12};  // fewer bytes written than asked
        written += static_cast<std::size_t>(count);
    }
    return {written, 0};
}

class PosixFile {
public:
    explicit PosixFile(int descriptor) : descriptor_(descriptor) {}
    PosixFile(const PosixFile&) = delete;
    PosixFile& operator=(const PosixFile&) = delete;
    ~PosixFile() { close(); }

    int descriptor() const { return descriptor_; }

    // Hands the descriptor on to a stream that will own it.
    int release()
    {
        const int descriptor = descriptor_;
        descriptor_ = -1;
        return descriptor;
    }

    std::int32_t close()
    {
        if (descriptor_ < 0)
            return 0;
        const int result = ::close(descriptor_);
        descriptor_ = -1;
        return result == 0 ? 0 : error_number(errno, IoOperation::Close);
    }

private:
    int descriptor_;
};

class PosixInput final : public InputStream {
public:
    PosixInput(int descriptor, dev_t device, ino_t inode)
        : file_(descriptor), device_(device), inode_(inode)
    {
    }

    IoResult read(std::span<char> buffer) override
    {
        for (;;) {
            const ssize_t count = ::read(file_.descriptor(), buffer.data(), buffer.size());
            if (count >= 0)
                return {static_cast<std::size_t>(count), 0};
            if (errno != EINTR)
                return {0, error_number(errno, IoOperation::Read)};
        }
    }

    // A seek is taken as part of reading the list.
    std::int32_t seek(std::uint64_t offset) override
    {
        const auto position = static_cast<off_t>(offset);
        if (position < 0 || static_cast<std::uint64_t>(position) != offset)
            return error_number(EOVERFLOW, IoOperation::Read);
        if (::lseek(file_.descriptor(), position, SEEK_SET) < 0)
            return error_number(errno, IoOperation::Read);
        return 0;
    }

    SizeResult size() override
    {
        struct stat status {};
        if (::fstat(file_.descriptor(), &status) != 0)
            return {0, error_number(errno, IoOperation::Read)};
        if (!S_ISREG(status.st_mode))
            return {0, error_number(ESPIPE, IoOperation::Read)};
        return {static_cast<std::uint64_t>(status.st_size), 0};
    }

    std::int32_t close() override { return file_.close(); }

    bool is_file(const struct stat& other) const
    {
        return other.st_dev == device_ && other.st_ino == inode_;
    }

    bool is_file(const std::string& path) const
    {
        struct stat status {};
        return ::stat(path.c_str(), &status) == 0 && is_file(status);
    }

private:
    PosixFile file_;
    dev_t device_;
    ino_t inode_;
};

class PosixOutput final : public OutputStream {
public:
    explicit PosixOutput(int descriptor) : file_(descriptor) {}

    IoResult write(std::span<const char> bytes) override
    {
        return write_all(file_.descriptor(), bytes);
    }

    std::int32_t close() override { return file_.close(); }

private:
    PosixFile file_;
};

class PosixReplacement final : public ReplacementFile {
public:
    PosixReplacement(int descriptor, std::string temporary, std::string path)
        : file_(descriptor), temporary_(std::move(temporary)), path_(std::move(path))
    {
    }
    ~PosixReplacement() override
    {
        file_.close();
        if (!committed_)
            ::unlink(temporary_.c_str());
    }

    IoResult write(std::span<const char> bytes) override
    {
        return write_all(file_.descriptor(), bytes);
    }
    std::int32_t close() override { return file_.close(); }
    std::int32_t commit() override
    {
        if (const std::int32_t error = file_.close())
            return error;
        if (::rename(temporary_.c_str(), path_.c_str()) != 0)
            return error_number(errno, IoOperation::Close);
        committed_ = true;
        return 0;
    }

private:
    PosixFile file_;
    std::string temporary_;
    std::string path_;
    bool committed_ = false;
};

class PosixFileSystem final : public FileSystem {
public:
    Opened<InputStream> open_list(const std::string& path) override
    {
        const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (descriptor < 0)
            return failed_open<InputStream>(errno, path);
        PosixFile file(descriptor);
        struct stat status {};
        if (::fstat(descriptor, &status) != 0)
            return failed_open<InputStream>(errno, path);
        // A directory opens for reading here but not where lists come from;
        // refuse it at the open, as access denied, rather than at the read.
        if (S_ISDIR(status.st_mode))
            return failed_open<InputStream>(EISDIR, path);
        if (S_ISREG(status.st_mode)) {
            if (const std::int32_t error = lock(descriptor, LOCK_SH))
                return {nullptr, error, error == -1 ? std::string(locked) : ""};
        }
        return {std::make_unique<PosixInput>(file.release(), status.st_dev, status.st_ino), 0};
    }

    Opened<OutputStream> open_report(const std::string& path,
                                     std::span<const InputStream* const> lists) override
    {
        // A list is recognised before the report is opened for writing, so
        // that naming it ends the same way whether or not the user may write
        // it. stat follows a symbolic link to the list it names.
        const auto list_that_is = [&](const auto& file) -> const InputStream* {
            for (const InputStream* list : lists) {
                const auto* posix_list = dynamic_cast<const PosixInput*>(list);
                if (posix_list != nullptr && posix_list->is_file(file))
                    return list;
            }
            return nullptr;
        };
        if (const InputStream* list = list_that_is(path))
            return {nullptr, -1, "", list};
        // Opened without O_TRUNC, so that nothing is lost before the file is
        // known to be neither a list (which it may have become since the
        // check above) nor a report that another run is writing.
        const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
        if (descriptor < 0)
            return failed_open<OutputStream>(errno, path);
        PosixFile file(descriptor);
        struct stat status {};
        if (::fstat(descriptor, &status) != 0)
            return failed_open<OutputStream>(errno, path);
        if (const InputStream* list = list_that_is(status))
            return {nullptr, -1, "", list};
        // Only a regular file is locked and emptied; a device such as
        // /dev/null is written as it is, by as many runs as like.
        if (S_ISREG(status.st_mode)) {
            if (const std::int32_t error = lock(descriptor, LOCK_EX))
                return {nullptr, error, error == -1 ? std::string(locked) : ""};
            if (::ftruncate(descriptor, 0) != 0)
                return failed_open<OutputStream>(errno, path);
        }
        return {std::make_unique<PosixOutput>(file.release()), 0};
    }

    Opened<ReplacementFile> create_replacement(const std::string& path,
                                               std::span<const InputStream* const> lists,
                                               const std::string& report) override
    {
        struct stat status {};
        if (::stat(path.c_str(), &status) == 0) {
            for (const InputStream* list : lists) {
                const auto* posix_list = dynamic_cast<const PosixInput*>(list);
                if (posix_list != nullptr && posix_list->is_file(status))
                    return {nullptr, -1, "", list};
            }
            struct stat report_status {};
            if (::stat(report.c_str(), &report_status) == 0 &&
                report_status.st_dev == status.st_dev && report_status.st_ino == status.st_ino)
                return {nullptr, -1, "the edition would be the report"};
        }
        // Beside the file it replaces, so that the rename stays on its file
        // system; readable as any file the user makes.
        std::string temporary = path + ".XXXXXX";
        const int descriptor = ::mkostemp(temporary.data(), O_CLOEXEC);
        if (descriptor < 0)
            return failed_open<ReplacementFile>(errno, path);
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(descriptor, 0666 & ~mask);
        return {std::make_unique<PosixReplacement>(descriptor, std::move(temporary), path), 0};
    }
};

class PosixConsole final : public Console {
public:
    explicit PosixConsole(int descriptor) : descriptor_(descriptor) {}
    std::int32_t write(std::string_view text) override
    {
        return write_all(descriptor_, text).error;
    }

private:
    int descriptor_;
};

}  // namespace

FileSystem& native_file_system()
{
    static PosixFileSystem file_system;
    return file_system;
}

Console& native_console()
{
    static PosixConsole console(STDERR_FILENO);
    return console;
}

Console& native_standard_output()
{
    static PosixConsole output(STDOUT_FILENO);
    return output;
}

}  // namespace quorvel
