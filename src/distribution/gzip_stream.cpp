#include "distribution/gzip_stream.h"

#include "distribution/format_invalid.h"

namespace quorvel {

namespace {
constexpr std::size_t input_size = 64 * 1024;
}

GzipStream::GzipStream(ByteSource& packed) : packed_(packed), input_(input_size) {}

IoResult GzipStream::read(std::span<char> buffer)
{
    while (error_ == 0) {
        if (position_ == filled_) {
            const IoResult result = packed_.read(input_);
            position_ = 0;
            filled_ = result.bytes;
            if (result.error != 0 && filled_ == 0) {
                error_ = result.error;
                break;
            }
            if (filled_ == 0) {
                // The end of the file must be the end of a member.
                if (inside_member_) {
                    error_ = format_invalid;
                    cause_ = "a damaged gzip stream: cut off";
                }
                break;
            }
        }
        // Whatever follows a member must be another whole member; the
        // inflater refuses anything else as a bad header.
        inside_member_ = true;
        const Inflater::Step step = inflater_.inflate(
            std::span<const char>(input_).subspan(position_, filled_ - position_), buffer);
        position_ += step.consumed;
        if (step.status == Inflater::Status::Damaged) {
            error_ = format_invalid;
            cause_ = "a damaged gzip stream: " + std::string(inflater_.message());
            break;
        }
        if (step.status == Inflater::Status::End) {
            inflater_.reset();
            inside_member_ = false;
        }
        if (step.produced != 0)
            return {step.produced, 0};
    }
    return {0, error_};
}

}  // namespace quorvel
