#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "io/platform.h"

namespace quorvel {

// A byte source read as DOS text, the rules done here on bytes rather than
// left to a platform's text mode:
// - a carriage return is dropped and the byte after it is taken in its place
//   without looking for a further carriage return (CR CR LF reads as CR and
//   newline; a lone CR vanishes);
// - Ctrl-Z ends the text, also right after a carriage return;
// - every other byte, NUL and 0x80-0xFF included, is data.
// A read error ends the text; its number is kept in error().
//
// Whoever wants speed scans buffered() in place and take()s what it used,
// applying the rules itself to the bytes it scans; next() applies them one
// byte at a time.
class DosText {
public:
    static constexpr int end = -1;
    static constexpr char carriage_return = '\r';
    static constexpr char end_of_text = '\x1a';  // Ctrl-Z

    // A text its source holds in memory is read there, not copied.
    explicit DosText(ByteSource& source) : source_(source)
    {
        const std::span<const char> held = source.take_held();
        if (!held.empty()) {
            bytes_ = held.data();
            filled_ = held.size();
            held_ = true;
        } else {
            buffer_.resize(read_size);
            bytes_ = buffer_.data();
        }
    }

    // The next byte of the text by the rules, or end.
    int next()
    {
        int c = next_raw();
        if (c == carriage_return)
            c = next_raw();
        if (c == end_of_text || c == end) {
            ended_ = true;
            ended_by_ctrl_z_ = ended_by_ctrl_z_ || c == end_of_text;
            position_ = filled_;
            return end;
        }
        return static_cast<unsigned char>(c);
    }

    // The bytes read ahead and not yet taken, as they are in the source;
    // refilled when none are left. Empty at the end of the text.
    std::span<const char> buffered()
    {
        if (position_ == filled_ && !refill())
            return {};
        return {bytes_ + position_, filled_ - position_};
    }
    void take(std::size_t count) { position_ += count; }
    // The bytes read ahead and not yet taken, without reading more.
    std::span<const char> left() const { return {bytes_ + position_, filled_ - position_}; }

    bool ended() const { return ended_; }
    // Whether next() met a Ctrl-Z as the end.
    bool ended_by_ctrl_z() const { return ended_by_ctrl_z_; }
    // The number of the read error that ended the text, 0 if none did.
    std::int32_t error() const { return error_; }

private:
    static constexpr std::size_t read_size = 64 * 1024;

    int next_raw()
    {
        if (position_ == filled_ && !refill())
            return end;
        return static_cast<unsigned char>(bytes_[position_++]);
    }
    bool refill();

    ByteSource& source_;
    std::vector<char> buffer_;
    const char* bytes_ = nullptr;  // the buffer, or the text held in memory
    bool held_ = false;
    std::size_t position_ = 0;
    std::size_t filled_ = 0;
    bool ended_ = false;
    bool ended_by_ctrl_z_ = false;
    std::int32_t error_ = 0;
};

}  // namespace quorvel
