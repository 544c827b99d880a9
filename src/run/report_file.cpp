/*
 * Collects report text in pending_ and writes it to the stream once about 64 KiB has gathered;
 * each write or close error goes, with the file's name, to the shared error indicator.
 */
#include "run/report_file.h"

namespace quorvel {

namespace {
constexpr std::size_t write_size = 64 * 1024;
}

ReportFile::ReportFile(std::unique_ptr<OutputStream> stream, std::string name,
                       ErrorIndicator& errors)
    : stream_(std::move(stream)), name_(std::move(name)), errors_(errors)
{
    pending_.reserve(write_size + 1024);
}

ReportFile::~ReportFile() { close(); }

void ReportFile::note(std::int32_t error, IoOperation operation)
{
    if (error != 0)
        errors_.note(error, name_, error_cause(error, operation));
}

void ReportFile::write_if_full()
{
    if (pending_.size() >= write_size)
        write_pending();
}

void ReportFile::write_pending()
{
    if (stream_ && !pending_.empty())
        note(stream_->write(pending_).error, IoOperation::Write);
    // Pending text is dropped even when its write failed.
    pending_.clear();
}

void ReportFile::close()
{
    if (!stream_)
        return;
    write_pending();
    note(stream_->close(), IoOperation::Close);
    // With the stream gone, any later close, the destructor's included, does nothing.
    stream_.reset();
}

}  // namespace quorvel
