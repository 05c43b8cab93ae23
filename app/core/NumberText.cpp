/*
 * Converts between doubles and text in a general format that uses one process-wide decimal
 * separator, which is cached in an atomic and read from the locale on first use. NumberToText
 * rounds through snprintf to 15 significant digits, trims trailing zeros and lays them out in
 * plain or exponent form. ParseNumber checks the grammar by hand while copying the number into a
 * '.'-separated string for from_chars, and TextToNumber turns its empty result into TConvertError.
 */
#include "NumberText.h"

#include <QLocale>

#include <atomic>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>

namespace {

// Zero means not chosen yet; DecimalSeparator fills it on first use and SetDecimalSeparator
// overwrites it.
std::atomic<char16_t> gSeparator{0};

QString FixedText(const std::string& digits, int exponent)
{
    // digits holds 1..15 significant digits without trailing zeros; value = 0.d1d2... * 10^(exponent+1)
    QString text;
    // Example: digits "5" with exponent -4 give "0" + separator + "000" + "5", that is 0.0005.
    if (exponent < 0) {
        text = QStringLiteral("0") + DecimalSeparator() + QString(-exponent - 1, u'0')
            + QString::fromLatin1(digits);
        return text;
    }
    const int integerDigits = exponent + 1;
    // Digits that fit in the integer part are padded: "12" with exponent 4 gives "12000", while
    // "12345" with exponent 2 gives "123.45" below.
    if (int(digits.size()) <= integerDigits)
        return QString::fromLatin1(digits) + QString(integerDigits - int(digits.size()), u'0');
    return QString::fromLatin1(digits.substr(0, integerDigits)) + DecimalSeparator()
        + QString::fromLatin1(digits.substr(integerDigits));
}

// Parses the grammar and returns the value in double precision, or nothing.
std::optional<double> ParseNumber(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    // Only U+0020 is trimmed; a tab or any other blank makes the text invalid.
    while (begin < end && text[begin] == u' ')
        ++begin;
    while (end > begin && text[end - 1] == u' ')
        --end;

    const QChar separator = DecimalSeparator();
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
    // The sign stays out of plain and is applied at the end, because from_chars does not take a
    // leading plus.
    if (i < end && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    int mantissaDigits = digitsHere();
    if (i < end && text[i] == separator) {
        plain.push_back('.');
        ++i;
        mantissaDigits += digitsHere();
    }
    // Digits on either side of the separator are enough, so "5." and ".5" pass here, while "." or
    // "-" alone does not.
    if (mantissaDigits == 0)
        return std::nullopt;
    bool negativeExponent = false;
    if (i < end && (text[i] == u'e' || text[i] == u'E')) {
        plain.push_back('e');
        ++i;
        if (i < end && (text[i] == u'+' || text[i] == u'-')) {
            negativeExponent = text[i] == u'-';
            plain.push_back(char(text[i].unicode()));
            ++i;
        }
        if (digitsHere() == 0)
            return std::nullopt;
    }
    // Anything left over, such as a second separator, a thousands separator or a letter, refuses
    // the text.
    if (i != end)
        return std::nullopt;

    double value = 0;
    const auto [last, error] = std::from_chars(plain.data(), plain.data() + plain.size(), value);
    if (last != plain.data() + plain.size())
        return std::nullopt;
    // So "1e-400" reads as 0, while "1e400" is refused.
    if (error == std::errc::result_out_of_range) {
        // from_chars reports underflow like overflow; a tiny number is simply zero.
        if (!negativeExponent)
            return std::nullopt;
        value = 0;
    } else if (error != std::errc()) {
        return std::nullopt;
    }
    return negative ? -value : value;
}

[[noreturn]] void ThrowNotANumber(const QString& text, const char* typeName)
{
    throw TConvertError(QStringLiteral("'%1' は %2 型の値として有効な浮動小数点値ではありません")
                            .arg(text, QLatin1String(typeName)));
}

} // namespace

QChar DecimalSeparator()
{
    char16_t separator = gSeparator.load();
    if (separator == 0) {
        const QString systemSeparator = QLocale::system().decimalPoint();
        char16_t expected = 0;
        // A locale whose decimal point is not a single UTF-16 unit falls back to '.'.
        separator = systemSeparator.size() == 1 ? systemSeparator[0].unicode() : u'.';
        // If another thread or SetDecimalSeparator stored a value first, that value is returned
        // instead of this one.
        if (!gSeparator.compare_exchange_strong(expected, separator))
            separator = expected;
    }
    return QChar(separator);
}

void SetDecimalSeparator(QChar separator)
{
    gSeparator.store(separator.unicode());
}

QString NumberToText(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    if (value == 0)
        return QStringLiteral("0");

    char buffer[32];
    // Rounding happens here, so 999999999999999.9 comes out as 1.00000000000000e+15 and takes the
    // exponent 15.
    std::snprintf(buffer, sizeof buffer, "%.14e", std::fabs(value));
    // buffer: d.dddddddddddddde±x — the rounded 15 significant digits and their exponent
    std::string digits;
    const char* p = buffer;
    for (; *p != 'e'; ++p)
        if (*p != '.')
            digits.push_back(*p);
    const int exponent = std::atoi(p + 1);
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();

    QString text;
    // Example: 123.45 gives digits "12345" with exponent 2 and prints as "123.45"; 1e15 prints as
    // "1E15", with no plus and no leading zeros in the exponent.
    if (exponent >= -4 && exponent < 15) {
        text = FixedText(digits, exponent);
    } else {
        text = QString(QChar(digits[0]));
        if (digits.size() > 1)
            text += DecimalSeparator() + QString::fromLatin1(digits.substr(1));
        text += QStringLiteral("E") + QString::number(exponent);
    }
    return value < 0 ? QStringLiteral("-") + text : text;
}

template <> double TextToNumber<double>(const QString& text)
{
    const std::optional<double> value = ParseNumber(text);
    if (!value)
        ThrowNotANumber(text, "Double");
    return *value;
}

template <> float TextToNumber<float>(const QString& text)
{
    const std::optional<double> value = ParseNumber(text);
    // The range is checked in double before narrowing, so "1e39" throws while "1e-50" narrows to
    // zero.
    if (!value || std::fabs(*value) > double(FLT_MAX))
        ThrowNotANumber(text, "Single");
    return float(*value);
}
