// A ZIP archive of arbitrary bytes, read through the file in pieces of
// arbitrary size. Whatever the archive holds, reading must not crash, and
// the text and the verdict must not depend on how the file is read.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "distribution/zip_member.h"
#include "support/drain.h"
#include "support/memory_streams.h"

namespace {

using namespace quorvel;

test::Drained read_member(const std::string& archive, std::size_t file_piece, std::size_t piece)
{
    test::MemoryInput file(archive, file_piece);
    ZipMember member(file);
    if (const std::int32_t error = member.open())
        return {"", error};
    return test::drain(member, piece);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    const std::string archive(reinterpret_cast<const char*>(data) + 2, size - 2);
    const test::Drained whole = read_member(archive, 1 << 20, 64 * 1024);
    const test::Drained pieces = read_member(archive, 1 + data[0] % 32, 1 + data[1] % 64);
    if (whole.error != pieces.error || (whole.error == 0 && whole.text != pieces.text))
        std::abort();
    if (whole.error != 0 && whole.error != 3)
        std::abort();
    return 0;
}
