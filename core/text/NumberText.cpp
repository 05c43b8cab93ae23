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
#include <string_view>
#include <system_error>

namespace {

// Neither formatting nor parsing may consult the C locale: the GUI process runs under the
// user's locale, and a "," there would corrupt the grid, the copy line and the query.
constexpr char16_t Separator = u'.';

// A number's text, built in place: written once for every site of a long list, it never
// needs more room than this.
class TNumberChars {
public:
    void Append(char c, std::size_t count = 1)
    {
        std::fill_n(FChars.begin() + std::ptrdiff_t(FSize), count, c);
        FSize += count;
    }
    void Append(std::string_view text)
    {
        std::copy(text.begin(), text.end(), FChars.begin() + std::ptrdiff_t(FSize));
        FSize += text.size();
    }
    QString Text() const { return QString::fromLatin1(FChars.data(), qsizetype(FSize)); }

private:
    // A sign, "0.", three zeros and 15 digits, or a sign, 15 digits, a separator, "E" and an
    // exponent of up to four characters.
    std::array<char, 40> FChars{};
    std::size_t FSize = 0;
};

void AppendFixed(TNumberChars& text, std::string_view digits, int exponent)
{
    // digits holds 1..15 significant digits without trailing zeros; value = 0.d1d2... * 10^(exponent+1)
    if (exponent < 0) {
        text.Append('0');
        text.Append(char(Separator));
        text.Append('0', std::size_t(-exponent - 1));
        text.Append(digits);
        return;
    }
    const auto integerDigits = std::size_t(exponent + 1);
    if (digits.size() <= integerDigits) {
        text.Append(digits);
        text.Append('0', integerDigits - digits.size());
        return;
    }
    text.Append(digits.substr(0, integerDigits));
    text.Append(char(Separator));
    text.Append(digits.substr(integerDigits));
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
    const std::size_t mantissaSize = plain.size();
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
        if (DecimalOrder(plain.substr(0, mantissaSize), integerDigits, plain.substr(mantissaSize)) > 0)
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
    std::array<char, 16> digitChars{};
    std::size_t digitCount = 0;
    const char* p = buffer;
    for (; *p != 'e'; ++p)
        if (*p != '.')
            digitChars[digitCount++] = *p;
    const int exponent = std::atoi(p + 1);
    while (digitCount > 1 && digitChars[digitCount - 1] == '0')
        --digitCount;
    const std::string_view digits(digitChars.data(), digitCount);

    TNumberChars text;
    if (value < 0)
        text.Append('-');
    if (exponent >= -4 && exponent < 15) {
        AppendFixed(text, digits, exponent);
    } else {
        text.Append(digits[0]);
        if (digits.size() > 1) {
            text.Append(char(Separator));
            text.Append(digits.substr(1));
        }
        text.Append('E');
        char exponentChars[8];
        text.Append(std::string_view(exponentChars, std::to_chars(exponentChars, exponentChars + sizeof exponentChars,
                                                                  exponent).ptr));
    }
    return text.Text();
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
