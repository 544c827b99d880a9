#pragma once

#include <cstdint>

namespace quorvel {

// The error number of a packed list or a nodediff that is not sound: a
// damaged archive or stream, a method or feature not read here, or a
// nodediff that does not fit the old list. In the tool's numbering it is
// "format invalid".
constexpr std::int32_t format_invalid = 3;

}  // namespace quorvel
