#include "core/text/NumberText.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <system_error>

namespace {

// Neither formatting nor parsing may consult the C locale: the GUI process runs under the
// user's locale, and a "," there would corrupt the grid, the copy line and the query.
constexpr char16_t Separator = u'.';

std::string FixedText(const std::string& digits, int exponent)
{
    // digits holds 1..15 significant digits without trailing zeros; value = 0.d1d2... * 10^(exponent+1)
    std::string text;
    if (exponent < 0) {
        text.append(1, '0').append(1, char(Separator)).append(size_t(-exponent - 1), '0').append(digits);
        return text;
    }
    const auto integerDigits = size_t(exponent + 1);
    if (digits.size() <= integerDigits)
        return text.append(digits).append(integerDigits - digits.size(), '0');
    return text.append(digits, 0, integerDigits).append(1, char(Separator)).append(digits, integerDigits);
}

// The power of ten of the first significant digit of mantissa × 10^exponent, e.g. 2 for
// "123" and -3 for "0.00123e0"; saturates far beyond any double's range.
long long DecimalOrder(const std::string& mantissa, int integerDigits, const std::string& exponentPart)
{
    constexpr long long Far = 1'000'000'000;
    const std::size_t first = mantissa.find_first_not_of("0.");
    if (first == std::string::npos)
        return std::numeric_limits<long long>::min(); // zero
    const auto position = static_cast<long long>(first);
    long long order = position < integerDigits ? integerDigits - 1 - position : integerDigits - position;
    long long exponent = 0;
    bool negativeExponent = false;
    for (const char c : exponentPart) {
        if (c == '-')
            negativeExponent = true;
        else if (c >= '0' && c <= '9')
            exponent = std::min(Far, exponent * 10 + (c - '0'));
    }
    order += negativeExponent ? -exponent : exponent;
    return order;
}

// Parses the grammar and returns the value in double precision, or nothing.
std::optional<double> ParseNumber(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin] == u' ')
        ++begin;
    while (end > begin && text[end - 1] == u' ')
        --end;

    std::string plain; // the same number with '.' as separator, for from_chars
    qsizetype i = begin;
    auto digitsHere = [&] {
        int count = 0;
        while (i < end && text[i] >= u'0' && text[i] <= u'9') {
            plain.push_back(char(text[i].unicode()));
            ++i;
            ++count;
        }
        return count;
    };

    bool negative = false;
    if (i < end && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    const int integerDigits = digitsHere();
    int fractionDigits = 0;
    if (i < end && text[i] == Separator) {
        plain.push_back('.');
        ++i;
        fractionDigits = digitsHere();
    }
    if (integerDigits + fractionDigits == 0)
        return std::nullopt;
    const std::string mantissa = plain;
    if (i < end && (text[i] == u'e' || text[i] == u'E')) {
        plain.push_back('e');
        ++i;
        if (i < end && (text[i] == u'+' || text[i] == u'-')) {
            plain.push_back(char(text[i].unicode()));
            ++i;
        }
        if (digitsHere() == 0)
            return std::nullopt;
    }
    if (i != end)
        return std::nullopt;

    double value = 0;
    const auto [last, error] = std::from_chars(plain.data(), plain.data() + plain.size(), value);
    if (last != plain.data() + plain.size())
        return std::nullopt;
    if (error == std::errc::result_out_of_range) {
        // from_chars reports underflow like overflow; a tiny number is simply zero, but
        // only the magnitude tells which it is, not the exponent's sign ("1000e-1").
        if (DecimalOrder(mantissa, integerDigits, plain.substr(mantissa.size())) > 0)
            return std::nullopt;
        value = 0;
    } else if (error != std::errc()) {
        return std::nullopt;
    }
    return negative ? -value : value;
}

[[noreturn]] void ThrowNotANumber(const QString& text, const char* typeName)
{
    throw TConvertError(
        QStringLiteral("'%1' は %2 型の値として有効な浮動小数点値ではありません").arg(text, QLatin1String(typeName)));
}

} // namespace

QString NumberToText(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    if (value == 0)
        return QStringLiteral("0");

    char buffer[32];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer - 1, std::fabs(value),
                                       std::chars_format::scientific, 14);
    *written.ptr = '\0';
    // buffer: d.dddddddddddddde±x — the rounded 15 significant digits and their exponent
    std::string digits;
    const char* p = buffer;
    for (; *p != 'e'; ++p)
        if (*p != '.')
            digits.push_back(*p);
    const int exponent = std::atoi(p + 1);
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();

    std::string text(value < 0 ? 1 : 0, '-');
    if (exponent >= -4 && exponent < 15) {
        text.append(FixedText(digits, exponent));
    } else {
        text.append(1, digits[0]);
        if (digits.size() > 1)
            text.append(1, char(Separator)).append(digits, 1);
        text.append(1, 'E').append(std::to_string(exponent));
    }
    return QString::fromLatin1(text);
}

template <>
double TextToNumber<double>(const QString& text)
{
    const std::optional<double> value = ParseNumber(text);
    if (!value)
        ThrowNotANumber(text, "Double");
    return *value;
}

template <>
float TextToNumber<float>(const QString& text)
{
    const std::optional<double> value = ParseNumber(text);
    if (!value || std::fabs(*value) > double(FLT_MAX))
        ThrowNotANumber(text, "Single");
    return float(*value);
}

QString CoordinateText(double value)
{
    constexpr int Decimals = 6;
    // The exact decimal expansion of the magnitude (a double has at most 1074 binary, hence
    // decimal, places), rounded here by hand: the library would round a tie to even.
    std::array<char, 1500> buffer{};
    const auto [end, failed] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), std::fabs(value),
                                             std::chars_format::fixed, 1074);
    if (failed != std::errc())
        return NumberToText(value);
    std::string digits(buffer.data(), end);
    const std::size_t point = digits.find('.');
    bool up = digits[point + Decimals + 1] >= '5';
    digits.erase(point + Decimals + 1);
    digits.erase(point, 1);
    for (std::size_t i = digits.size(); up;) {
        if (i == 0) {
            digits.insert(0, 1, '1');
            break;
        }
        --i;
        up = digits[i] == '9';
        digits[i] = up ? '0' : char(digits[i] + 1);
    }
    digits.insert(digits.size() - Decimals, 1, '.');
    while (digits.back() == '0')
        digits.pop_back();
    if (digits.back() == '.')
        digits.pop_back();
    const bool zero = digits == "0";
    return QString::fromLatin1((value < 0 && !zero ? "-" : "") + digits);
}
