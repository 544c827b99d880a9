#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quorvel {

// The run's own error indicator: the number of the last failed open, read,
// write or close of the run's files, 0 while none has failed, with the file
// it failed on and why, in words. Unlike errno it cannot be set by a library
// call that succeeded, and nothing clears it.
class ErrorIndicator {
public:
    void note(std::int32_t error, std::string_view file, std::string cause)
    {
        if (error == 0)
            return;
        number_ = error;
        file_ = file;
        cause_ = std::move(cause);
    }
    std::int32_t number() const { return number_; }
    const std::string& file() const { return file_; }
    const std::string& cause() const { return cause_; }

private:
    std::int32_t number_ = 0;
    std::string file_;
    std::string cause_;
};

}  // namespace quorvel
