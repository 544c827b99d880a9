#include "distribution/list_shape.h"

#include <algorithm>
#include <array>

#include "distribution/list_text.h"
#include "io/dos_text.h"
#include "io/span_source.h"
#include "nodelist/ascii.h"

namespace quorvel {

namespace {

bool starts_with(std::span<const char> bytes, std::string_view prefix, std::size_t at = 0)
{
    return bytes.size() >= at + prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
}

bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool starts_like_html(std::span<const char> bytes)
{
    std::string start;
    for (const char c : bytes.first(std::min<std::size_t>(bytes.size(), 64))) {
        if (start.empty() && (c == ' ' || c == '\t' || c == '\r' || c == '\n'))
            continue;
        start += fold_ascii(c);
    }
    return start.starts_with("<!doctype html") || start.starts_with("<html") ||
           start.starts_with("<head") || start.starts_with("<body");
}

// One line judged as its bytes come, without keeping it: a comment by its
// first byte; blank while only spaces and tabs have come; like an entry
// when its first bytes are letters, or none, and a comma.
class LineJudge {
public:
    void take(char c)
    {
        if (first_) {
            first_ = false;
            comment_ = c == ';';
        }
        blank_ = blank_ && (c == ' ' || c == '\t');
        if (start_ == Start::Letters) {
            start_ = is_letter(c) ? Start::Letters : c == ',' ? Start::Entry : Start::Other;
            // Letters longer than any line a list may hold are no keyword.
            if (start_ == Start::Letters && ++letters_ > longest_line)
                start_ = Start::Other;
        }
    }

    bool comment() const { return comment_; }
    bool blank() const { return blank_; }
    bool entry() const { return !comment_ && start_ == Start::Entry; }
    // Not an entry, whatever follows: its start is neither letters and a
    // comma nor blanks only.
    bool other() const { return !comment_ && !blank_ && start_ == Start::Other; }

private:
    enum class Start { Letters, Entry, Other };
    static constexpr std::size_t longest_line = 253;
    bool first_ = true;
    bool comment_ = false;
    bool blank_ = true;
    Start start_ = Start::Letters;
    std::size_t letters_ = 0;
};

}  // namespace

std::string_view known_format(std::span<const char> bytes)
{
    switch (form_of(bytes)) {
    case ListForm::Arc:
        return "an ARC archive";
    case ListForm::Zip:
        return "a ZIP archive";
    case ListForm::Gzip:
        return "a gzip stream";
    case ListForm::Plain:
        break;
    }
    if (starts_with(bytes, "7z\xbc\xaf\x27\x1c"))
        return "a 7z archive";
    if (starts_with(bytes, "Rar!\x1a\x07"))
        return "a RAR archive";
    if (starts_with(bytes, "\x60\xea"))
        return "an ARJ archive";
    if (bytes.size() >= 7 && bytes[2] == '-' && bytes[3] == 'l' &&
        (bytes[4] == 'h' || bytes[4] == 'z') && bytes[6] == '-')
        return "an LZH archive";
    if (starts_with(bytes, "BZh") && bytes.size() >= 4 && bytes[3] >= '1' && bytes[3] <= '9')
        return "a bzip2 stream";
    if (starts_with(bytes, std::string_view("\xfd" "7zXZ\0", 6)))
        return "an xz stream";
    if (starts_with(bytes, "\x28\xb5\x2f\xfd"))
        return "a zstd stream";
    if (starts_with(bytes, "ustar", 257))
        return "a tar archive";
    if (starts_with(bytes, "%PDF-"))
        return "a PDF document";
    if (starts_like_html(bytes))
        return "an HTML page";
    return {};
}

std::optional<std::string> not_a_list(std::span<const char> start_of_text, bool whole_text,
                                      std::string_view packed_in)
{
    const auto refused = [&](std::string what) {
        const std::string_view format = known_format(start_of_text);
        if (!format.empty()) {
            what = std::string(format);
            if (!packed_in.empty())
                what += " inside " + std::string(packed_in);
        }
        return "not a nodelist: " + what;
    };

    SpanSource source(start_of_text);
    DosText text(source);
    LineJudge line;
    std::uint64_t line_number = 1;
    bool any_text = false;
    for (int c = text.next();; c = text.next()) {
        any_text = any_text || c != DosText::end;
        if (c != DosText::end && c != '\n') {
            line.take(static_cast<char>(c));
            continue;
        }
        // A last line cut off by the end of what is seen is judged only as
        // far as it shows: it may still become an entry, or stay blank.
        const bool line_whole = c == '\n' || whole_text;
        if (line.entry())
            return std::nullopt;
        if (line.other() || (line_whole && !line.comment() && !line.blank()))
            return refused("line " + std::to_string(line_number) +
                           " does not begin like an entry");
        if (c == DosText::end)
            break;
        line = LineJudge();
        ++line_number;
    }
    if (!any_text && whole_text)
        return refused(text.ended_by_ctrl_z() ? "empty (nothing before its Ctrl-Z)" : "empty");
    return std::nullopt;
}

}  // namespace quorvel
