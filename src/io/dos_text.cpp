#include "io/dos_text.h"

namespace quorvel {

// Nothing is read past the end of the text, nor after a failed read: the
// text ends there.
bool DosText::refill()
{
    if (ended_ || error_ != 0 || held_) {
        ended_ = true;
        return false;
    }
    const IoResult result = source_.read(buffer_);
    position_ = 0;
    filled_ = result.bytes;
    if (result.error != 0)
        error_ = result.error;
    if (filled_ == 0)
        ended_ = true;
    return filled_ != 0;
}

}  // namespace quorvel
