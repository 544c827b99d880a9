/*
 * Puts an error number of the tool's own numbering into words for a keeper: each number listed
 * here gets a fixed phrase, whatever the operation; any other number falls through to a phrase
 * naming the kind of operation that failed.
 */
#include <string>

#include "io/platform.h"

namespace quorvel {

std::string error_cause(std::int32_t number, IoOperation operation)
{
    switch (number) {
    case 1:
        return "not found";
    case 2:
        return "the environment is invalid";
    case 4:
        return "an invalid handle";
    case 5:
        return "not enough memory";
    case 6:
        return "access denied";
    case 7:
        return "already exists";
    case 8:
        return "not on the same device";
    case 9:
        return "an invalid name or argument";
    case 11:
        return "too many open files";
    case 12:
        return "the disk is full, or the report has reached the file-size limit";
    default:
        break;
    }
    // Reached only by numbers not matched above; -1 on a read, say, gives "a read fault".
    switch (operation) {
    case IoOperation::Open:
        return "cannot be opened (a system error)";
    case IoOperation::Read:
        return "a read fault";
    case IoOperation::Write:
        return "a write fault";
    case IoOperation::Close:
        return "cannot be closed (a system error)";
    }
    // Reached only by an operation value outside the four named ones.
    return "a system error";
}

}  // namespace quorvel
