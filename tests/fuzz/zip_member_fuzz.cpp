// A ZIP archive of arbitrary bytes, read through the file in pieces of
// arbitrary size. Whatever the archive holds, reading must not crash, and
// the text and the verdict must not depend on how the file is read. And an
// archive whose members (names and kinds of text) the input picks must give
// the member a plain model of the member rule picks.

#include <cstdint>
#include <cstdlib>
#include <string>

#include <vector>

#include "distribution/zip_member.h"
#include "support/archives.h"
#include "support/drain.h"
#include "support/memory_streams.h"

namespace {

using namespace quorvel;

void require(bool condition)
{
    if (!condition)
        std::abort();
}

test::Drained read_member(const std::string& archive, std::size_t file_piece, std::size_t piece)
{
    test::MemoryInput file(archive, file_piece);
    ZipMember member(file);
    if (const std::int32_t error = member.open())
        return {"", error};
    return test::drain(member, piece);
}

enum class Kind { List, Nodediff, Text, Packed };

// The member rule as plainly as it can be said: the index of the member that
// is the list, or -1 for a refusal.
int model_choice(const std::vector<std::string>& names, const std::vector<Kind>& kinds)
{
    std::vector<int> files;
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i].back() != '/')
            files.push_back(static_cast<int>(i));
    if (files.size() == 1)
        return files[0];
    const auto named_like_a_list = [&](int i) {
        const std::string& name = names[static_cast<std::size_t>(i)];
        return name.size() >= 4 && name[name.size() - 4] == '.' &&
               name.find_first_not_of("0123456789", name.size() - 3) == std::string::npos;
    };
    std::vector<int> lists;
    for (const int i : files)
        if (named_like_a_list(i))
            lists.push_back(i);
    std::vector<int> left;
    if (!lists.empty()) {
        for (const int i : lists)
            if (kinds[static_cast<std::size_t>(i)] != Kind::Nodediff)
                left.push_back(i);
        if (lists.size() == 1)
            return lists[0];
    } else {
        for (const int i : files)
            if (kinds[static_cast<std::size_t>(i)] == Kind::Packed)
                left.push_back(i);
    }
    return left.size() == 1 ? left[0] : -1;
}

void check_member_rule(const std::uint8_t* data, std::size_t size)
{
    static const char* const names[] = {"NODELIST.003", "NODEDIFF.003", "README.TXT",
                                        "INFO.Z79",     "NODELIST.136", "FOLDER/"};
    const std::string list = ";A list\r\n,1,N,L,S,P,B,F\r\n";
    const std::string texts[] = {list, ";A list\r\nC2\r\n", "hello\r\n",
                                 test::zip_archive({{"NODELIST.003", list}})};
    std::vector<test::ZipFile> members;
    std::vector<std::string> member_names;
    std::vector<Kind> kinds;
    for (std::size_t i = 0; i + 1 < size && members.size() < 5; i += 2) {
        std::string name = names[data[i] % 6];
        const auto kind = name.back() == '/' ? Kind::Text : static_cast<Kind>(data[i + 1] % 4);
        const std::string text = name.back() == '/' ? "" : texts[static_cast<int>(kind)];
        members.push_back({name, text, static_cast<std::uint16_t>(data[i + 1] & 0x80 ? 0 : 8)});
        member_names.push_back(name);
        kinds.push_back(kind);
    }
    const int chosen = model_choice(member_names, kinds);
    const test::Drained read = read_member(test::zip_archive(members), 1 << 20, 4096);
    if (chosen < 0) {
        require(read.error == 3);
    } else {
        require(read.error == 0);
        require(read.text == members[static_cast<std::size_t>(chosen)].text);
    }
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
    check_member_rule(data, size);
    return 0;
}
