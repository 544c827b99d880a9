/*
 * Reads the CRC a list's header comment claims, and writes a CRC the way lists do. The number's
 * text is kept even when its value cannot be a CRC-16, so it can be shown as written.
 */
#include "distribution/list_crc.h"

#include <algorithm>

#include "nodelist/ascii.h"

namespace quorvel {

std::optional<ClaimedCrc> claimed_crc(std::string_view first_line)
{
    // The last colon is used, so any colon earlier in the comment counts as part of its text.
    const std::size_t colon = first_line.rfind(':');
    if (!first_line.starts_with(';') || colon == std::string_view::npos)
        return std::nullopt;
    std::string_view number = first_line.substr(colon + 1);
    while (number.starts_with(' '))
        number.remove_prefix(1);
    while (number.ends_with(' '))
        number.remove_suffix(1);
    if (number.empty() || !std::all_of(number.begin(), number.end(), is_ascii_digit))
        return std::nullopt;
    ClaimedCrc claimed{std::string(number), std::nullopt};
    std::uint32_t value = 0;
    for (const char digit : number) {
        value = value * 10 + static_cast<std::uint32_t>(digit - '0');
        // Stopping once the value passes 65535 keeps a long run of digits from overflowing:
        // "70000" gives that text and no value.
        if (value > 0xffff)
            return claimed;
    }
    claimed.value = static_cast<std::uint16_t>(value);
    return claimed;
}

std::string crc_text(std::uint16_t crc)
{
    std::string text = std::to_string(crc);
    // 2616 becomes "02616"; a uInt16 has at most five digits, so the padding is never negative.
    return std::string(5 - text.size(), '0') + text;
}

}  // namespace quorvel
