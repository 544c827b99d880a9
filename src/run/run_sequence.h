#pragma once

#include <span>
#include <string_view>

#include "io/platform.h"

namespace quorvel {

// One whole run: arguments are the command line without the program name;
// console is the standard error stream, output the standard output, which
// only --help and --version write to. Returns the exit status: 0 after a
// complete run, 1 for the usage text and an over-long line, 23 for a list
// that fails its own CRC, the error number after an I/O error.
int run_quorvel(std::span<const std::string_view> arguments, FileSystem& files, Console& console,
                Console& output);

}  // namespace quorvel
