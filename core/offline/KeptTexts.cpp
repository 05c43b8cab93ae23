#include "core/offline/KeptTexts.h"

#include <algorithm>
#include <array>

namespace {

// A decimal: bits 0 to 26 its digits as one number, bits 27 to 30 its number of decimals plus
// one (never 0, so that no decimal is NULL). Pooled: bit 31, and the pool's index below it.
constexpr std::uint32_t PooledBit = 0x80000000u;
constexpr int DigitsShift = 27;
constexpr std::uint32_t DigitsMask = (1u << DigitsShift) - 1;
// Eight digits at most: 99,999,999 fits in 27 bits, and seven decimals in the field above.
constexpr std::size_t MostDigits = 8;
constexpr std::uint32_t MostDigitsLimit = 100000000; // 10 to the power of MostDigits

// The decimal's code, for a text that its code gives back unchanged: digits with at most one
// point between digits, and no leading zero before a digit.
std::optional<std::uint32_t> DecimalCode(std::string_view text)
{
    const std::size_t point = text.find('.');
    const std::string_view whole = text.substr(0, point);
    const std::string_view fraction = point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
    if (whole.empty() || (point != std::string_view::npos && fraction.empty())
        || whole.size() + fraction.size() > MostDigits || (whole.size() > 1 && whole[0] == '0'))
        return std::nullopt;
    std::uint32_t digits = 0;
    for (const std::string_view part : {whole, fraction}) {
        for (const char c : part) {
            if (c < '0' || c > '9')
                return std::nullopt;
            digits = digits * 10 + std::uint32_t(c - '0');
        }
    }
    return (std::uint32_t(fraction.size() + 1) << DigitsShift) | digits;
}

QString DecimalText(std::uint32_t code)
{
    const std::size_t decimals = (code >> DigitsShift) - 1;
    std::uint32_t digits = code & DigitsMask;
    // Written from the last digit back, with the zeros that lead a fraction ("0.000123").
    std::array<char, MostDigits + 2> text{};
    std::size_t start = text.size();
    for (std::size_t written = 0; digits != 0 || written <= decimals; ++written) {
        if (written == decimals && decimals != 0)
            text[--start] = '.';
        text[--start] = char('0' + digits % 10);
        digits /= 10;
    }
    return QString::fromLatin1(text.data() + start, qsizetype(text.size() - start));
}

} // namespace

std::uint32_t TKeptTexts::Keep(std::optional<std::string_view> utf8)
{
    if (!utf8)
        return 0;
    if (const std::optional<std::uint32_t> code = DecimalCode(*utf8))
        return *code;
    const auto known = FPoolIndex.find(*utf8);
    if (known != FPoolIndex.end())
        return known->second;
    const std::uint32_t kept = PooledBit | std::uint32_t(FPooled.size());
    FPooled.push_back(QString::fromUtf8(utf8->data(), qsizetype(utf8->size())));
    FPoolIndex.emplace(*utf8, kept);
    return kept;
}

bool TKeptTexts::IsNullOrDecimal(std::uint32_t kept)
{
    const std::uint32_t decimalsField = kept >> DigitsShift; // the pooled bit included
    return kept == 0 || (decimalsField >= 1 && decimalsField <= MostDigits && (kept & DigitsMask) < MostDigitsLimit);
}

QString TKeptTexts::Text(std::uint32_t kept)
{
    if (kept == 0)
        return {};
    if (kept & PooledBit)
        return FPooled[kept & ~PooledBit];
    TRecent& recent = FRecent[(kept * 0x9E3779B1u) >> (32 - RecentBits)];
    if (recent.Kept != kept) {
        recent.Kept = kept;
        recent.Text = DecimalText(kept);
    }
    return recent.Text;
}
