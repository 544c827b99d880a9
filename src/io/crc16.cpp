#include "io/crc16.h"

#include <array>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define QUORVEL_CRC16_CLMUL 1
#include <immintrin.h>
#endif

namespace quorvel {

namespace {

// tables[0] is the usual table of one byte's CRC; tables[k] gives the CRC of
// a byte followed by k zero bytes, so that eight bytes are taken at once
// ("slicing by eight").
using Tables = std::array<std::array<std::uint16_t, 256>, 8>;

constexpr Tables make_tables()
{
    Tables tables{};
    for (std::uint32_t byte = 0; byte < 256; ++byte) {
        std::uint32_t crc = byte << 8;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000u) != 0 ? (crc << 1) ^ 0x1021u : crc << 1;
        tables[0][byte] = static_cast<std::uint16_t>(crc);
    }
    for (std::size_t k = 1; k < tables.size(); ++k)
        for (std::size_t byte = 0; byte < 256; ++byte) {
            const std::uint16_t previous = tables[k - 1][byte];
            tables[k][byte] =
                static_cast<std::uint16_t>((previous << 8) ^ tables[0][previous >> 8]);
        }
    return tables;
}

constexpr Tables tables = make_tables();

std::uint8_t byte_at(std::string_view bytes, std::size_t i)
{
    return static_cast<unsigned char>(bytes[i]);
}

std::uint16_t crc16_by_tables(std::uint16_t crc, std::string_view bytes)
{
    std::size_t i = 0;
    for (; i + 8 <= bytes.size(); i += 8) {
        crc = static_cast<std::uint16_t>(
            tables[7][byte_at(bytes, i) ^ (crc >> 8)] ^ tables[6][byte_at(bytes, i + 1) ^ (crc & 0xff)] ^
            tables[5][byte_at(bytes, i + 2)] ^ tables[4][byte_at(bytes, i + 3)] ^
            tables[3][byte_at(bytes, i + 4)] ^ tables[2][byte_at(bytes, i + 5)] ^
            tables[1][byte_at(bytes, i + 6)] ^ tables[0][byte_at(bytes, i + 7)]);
    }
    for (; i < bytes.size(); ++i) {
        const auto index = static_cast<std::uint8_t>((crc >> 8) ^ byte_at(bytes, i));
        crc = static_cast<std::uint16_t>((crc << 8) ^ tables[0][index]);
    }
    return crc;
}

#ifdef QUORVEL_CRC16_CLMUL

// x^n mod P, P = x^16 + x^12 + x^5 + 1: the factors that move a remainder n
// bits further along the message.
constexpr std::uint64_t x_power_mod_p(int n)
{
    std::uint32_t remainder = 1;  // x^0
    for (int i = 0; i < n; ++i) {
        remainder <<= 1;
        if ((remainder & 0x10000u) != 0)
            remainder ^= 0x11021u;
    }
    return remainder;
}

// A message is the polynomial whose highest term is the first bit of its
// first byte, and its CRC is that polynomial times x^16, mod P. Carry-less
// multiplication folds it down 128 bits at a time without changing its
// remainder: a 128-bit block H x^64 + L that stands n bits before the end of
// what is folded becomes H (x^(n+64) mod P) + L (x^n mod P), a value of
// under 80 bits. Four blocks are folded side by side, 512 bits apart, then
// into one; the table CRC of the last 128 bits and of the bytes left over
// gives the CRC. (The method is Intel's "Fast CRC Computation for Generic
// Polynomials Using PCLMULQDQ", for a CRC taken most significant bit first.)

// 16 bytes from at, the first byte in the highest bits.
[[gnu::target("pclmul,ssse3")]] __m128i load_block(std::string_view bytes, std::size_t at)
{
    const __m128i reverse = _mm_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes.data() + at));
    return _mm_shuffle_epi8(block, reverse);
}

// factors: x^n mod P in the low half, x^(n+64) mod P in the high half.
[[gnu::target("pclmul,ssse3")]] __m128i fold(__m128i value, __m128i factors)
{
    return _mm_xor_si128(_mm_clmulepi64_si128(value, factors, 0x00),
                         _mm_clmulepi64_si128(value, factors, 0x11));
}

// Worked out when compiling: at run time the loop would cost more than
// folding a short run.
template <int n>
__m128i factors()
{
    constexpr std::uint64_t low = x_power_mod_p(n);
    constexpr std::uint64_t high = x_power_mod_p(n + 64);
    return _mm_set_epi64x(static_cast<long long>(high), static_cast<long long>(low));
}

[[gnu::target("pclmul,ssse3")]] std::uint16_t crc16_by_clmul(std::uint16_t crc, std::string_view bytes)
{
    const __m128i by_512 = factors<512>();
    const __m128i by_128 = factors<128>();
    // The CRC so far counts as the first two bytes of the message, added in.
    __m128i lanes[4] = {load_block(bytes, 0), load_block(bytes, 16), load_block(bytes, 32),
                        load_block(bytes, 48)};
    lanes[0] = _mm_xor_si128(lanes[0],
                             _mm_set_epi64x(static_cast<long long>(std::uint64_t{crc} << 48), 0));
    std::size_t at = 64;
    for (; at + 64 <= bytes.size(); at += 64)
        for (std::size_t lane = 0; lane < 4; ++lane)
            lanes[lane] = _mm_xor_si128(fold(lanes[lane], by_512), load_block(bytes, at + 16 * lane));
    __m128i folded = lanes[0];
    for (std::size_t lane = 1; lane < 4; ++lane)
        folded = _mm_xor_si128(fold(folded, by_128), lanes[lane]);
    for (; at + 16 <= bytes.size(); at += 16)
        folded = _mm_xor_si128(fold(folded, by_128), load_block(bytes, at));

    // The folded value, written out first byte first, has the CRC of all
    // the blocks; the bytes after them follow it.
    alignas(16) char last[16];
    const __m128i reverse = _mm_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    _mm_store_si128(reinterpret_cast<__m128i*>(last), _mm_shuffle_epi8(folded, reverse));
    return crc16_by_tables(crc16_by_tables(0, {last, sizeof last}), bytes.substr(at));
}

bool has_clmul()
{
    static const bool has = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("ssse3");
    return has;
}

#endif

}  // namespace

std::uint16_t crc16_update(std::uint16_t crc, std::string_view bytes)
{
#ifdef QUORVEL_CRC16_CLMUL
    // Below four blocks the tables are as quick.
    if (bytes.size() >= 128 && has_clmul())
        return crc16_by_clmul(crc, bytes);
#endif
    return crc16_by_tables(crc, bytes);
}

}  // namespace quorvel
