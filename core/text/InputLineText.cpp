#include "core/text/InputLineText.h"

#include <QByteArray>
#include <QStringDecoder>

namespace {

// Stateless: a character cut off at the line's end is an error, not something to wait for.
// The byte order mark is kept as a character here; only the first line's is dropped.
constexpr QStringConverter::Flags LineFlags = QStringConverter::Flag::Stateless
    | QStringConverter::Flag::ConvertInitialBom;

const QByteArray Utf8ByteOrderMark("\xEF\xBB\xBF");

// Each line gets a decoder of its own, made where it is used and never moved: an ICU
// decoder that met an error keeps failing after resetState(), which would pass one bad
// line's fault on to the lines after it, and a moved one no longer counts its errors.
std::optional<QString> DecodeWith(QStringDecoder& decoder, QByteArrayView bytes)
{
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

} // namespace

std::optional<TInputEncoding> InputEncodingNamed(QStringView name)
{
    if (name.compare(u"utf-8", Qt::CaseInsensitive) == 0)
        return TInputEncoding::Utf8;
    if (name.compare(u"cp932", Qt::CaseInsensitive) == 0)
        return TInputEncoding::Cp932;
    return std::nullopt;
}

TInputLineDecoder::TInputLineDecoder(TInputEncoding encoding) : FEncoding(encoding)
{
}

std::optional<QString> TInputLineDecoder::Decode(QByteArrayView bytes)
{
    const bool firstLine = std::exchange(FFirstLine, false);
    if (FEncoding != TInputEncoding::Cp932) {
        // A line of valid UTF-8 is taken for UTF-8: CP932 text with Japanese in it is
        // hardly ever also valid UTF-8, while UTF-8 read as CP932 often passes.
        const QByteArrayView text = firstLine && bytes.startsWith(Utf8ByteOrderMark)
            ? bytes.sliced(Utf8ByteOrderMark.size())
            : bytes;
        QStringDecoder utf8(QStringConverter::Utf8, LineFlags);
        if (std::optional<QString> line = DecodeWith(utf8, text))
            return line;
        if (FEncoding == TInputEncoding::Utf8)
            return std::nullopt;
    }
    // Qt decodes CP932 with ICU's converter ("windows-31j"): the NEC and IBM extensions
    // (①, ㈱, 髙) that Japanese Windows writes are part of it, and a byte that is no character
    // there is an error rather than a guess. A Qt built without ICU has no such decoder, and
    // then no CP932 line can be read.
    QStringDecoder cp932("windows-31j", LineFlags);
    if (!cp932.isValid())
        return std::nullopt;
    return DecodeWith(cp932, bytes);
}

QString TInputLineDecoder::Expected() const
{
    switch (FEncoding) {
    case TInputEncoding::Utf8:
        return QStringLiteral("UTF-8 text");
    case TInputEncoding::Cp932:
        return QStringLiteral("CP932 text");
    case TInputEncoding::Detected:
        break;
    }
    return QStringLiteral("UTF-8 or CP932 text");
}
