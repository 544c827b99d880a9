#pragma once

#include <memory>
#include <string>

#include "io/error_indicator.h"
#include "io/platform.h"

namespace quorvel {

// The report file behind one write buffer. Text is appended to text() and
// goes to the file whenever a buffer's worth has gathered. A failed write is
// noted in the run's error indicator, where the run's next check finds it.
//
// However the run ends, the destructor writes what is still buffered and
// closes the file, so a report cut short by a stop keeps every line written
// before it.
class ReportFile {
public:
    // name is the report's name as the messages show it.
    ReportFile(std::unique_ptr<OutputStream> stream, std::string name, ErrorIndicator& errors);
    ReportFile(const ReportFile&) = delete;
    ReportFile& operator=(const ReportFile&) = delete;
    ~ReportFile();

    std::string& text() { return pending_; }
    // Writes the buffer out once it is full.
    void write_if_full();
    // Writes everything and closes the file.
    void close();

private:
    void write_pending();

    void note(std::int32_t error, IoOperation operation);

    std::unique_ptr<OutputStream> stream_;
    std::string name_;
    ErrorIndicator& errors_;
    std::string pending_;
};

}  // namespace quorvel
