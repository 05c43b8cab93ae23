#include "core/jshis/MeshInfo.h"

#include "core/base/Exception.h"
#include "core/jshis/JshisApi.h"
#include "core/net/HttpsGet.h"
#include "core/system/ErrorLog.h"
#include "core/text/ControlCharacter.h"
#include "core/text/DecimalText.h"
#include "core/text/Utf8Lines.h"

#include <QStringView>

#include <optional>

namespace {

// The position goes out as the single-precision value's own digits (35.6895 as
// 35.6894989013672), as the window has always asked.
QString MeshInfoUrl(float latitude, float longitude, int version)
{
    const TJshisModel model{TJshisApi::ShallowStructure, QStringLiteral("V") + QString::number(version)};
    return JshisMeshInfoUrl(model, u"gml", JshisPositionQuery(latitude, longitude));
}

// The answer is taken as plain text, not parsed as XML: the first opening and the first
// closing tag decide, wherever they stand. Line ends inside the element are left as the
// service wrote them: a value that holds one is refused anyway, and its reason then names
// the character that is there. A closing tag before the opening one holds no value: it is
// an answer gone wrong, not an empty element, so it throws.
// Nothing when the answer lacks the element.
std::optional<QString> ArvOf(const QString& text)
{
    constexpr QStringView Open = u"<jshis:ARV>";
    constexpr QStringView Close = u"</jshis:ARV>";
    const qsizetype open = text.indexOf(Open);
    const qsizetype close = text.indexOf(Close);
    if (open < 0 || close < 0)
        return std::nullopt;
    if (close < open)
        throw TException(QStringLiteral("the answer closes jshis:ARV before it opens it"));
    const qsizetype start = open + Open.size();
    return text.mid(start, close - start);
}

constexpr qsizetype MaxArvLength = 32;

// The value goes into the grid and, unchanged, into the copy line, which a receiver splits
// at "," and "=" and reads as a number: only a plain decimal above 0 is taken, the one check
// of J-SHIS's measures. An empty element stays the empty text. Gives why, or the empty text
// for a usable value; the reason names a character that could forge a field or break the
// line, never quotes the text.
QString WhyArvIsUnusable(const QString& arv)
{
    if (arv.isEmpty())
        return {};
    if (arv.size() > MaxArvLength)
        return QStringLiteral("the jshis:ARV text is too long (%1 characters)").arg(arv.size());
    for (const QChar c : arv) {
        if (IsControlCharacter(c.unicode()))
            return QStringLiteral("the jshis:ARV text holds the control character U+%1")
                .arg(QString::number(c.unicode(), 16).toUpper().rightJustified(4, u'0'));
        if (c == u',' || c == u'=')
            return QStringLiteral("the jshis:ARV text holds \"%1\"").arg(c);
    }
    switch (CheckPositiveDecimal(arv)) {
    case TPositiveDecimal::Usable:
        break;
    case TPositiveDecimal::NotDecimal:
        return QStringLiteral("the jshis:ARV text is not a decimal number");
    case TPositiveDecimal::NotAboveZero:
        return QStringLiteral("the jshis:ARV text is not above 0");
    }
    return {};
}

} // namespace

bool IsInMeshInfoRange(float latitude, float longitude, int version)
{
    // Written so that NaN fails every test.
    const double lat = latitude;
    const double lon = longitude;
    return lat >= 20 && lat <= 46 && lon >= 122 && lon <= 154 && version >= 1 && version <= 3;
}

QString AskMeshInfo(THttpsGet& client, float latitude, float longitude, int version)
{
    const std::optional<QString> arv = ArvOf(DecodeUtf8(client.Get(MeshInfoUrl(latitude, longitude, version))));
    if (!arv)
        return QStringLiteral("error");
    if (const QString why = WhyArvIsUnusable(*arv); !why.isEmpty())
        throw TException(why);
    return *arv;
}

TMeshInfo FetchMeshInfo(float latitude, float longitude, int version, THttpsGet::TTimeouts timeouts)
{
    TMeshInfo info;
    if (!IsInMeshInfoRange(latitude, longitude, version))
        return info;
    info.Result = QStringLiteral("error");
    try {
        // Inside the guard: a client that cannot be made is one more way for a request to fail.
        THttpsGet client({timeouts, qEnvironmentVariable("SONDRAVA_CA_FILE")});
        info.Result = AskMeshInfo(client, latitude, longitude, version);
    } catch (const std::exception& failure) {
        info.Failure = MessageOf(failure);
    }
    return info;
}

void LogMeshInfoFailure(const TMeshInfo& info)
{
    if (!info.Failure.isEmpty())
        WriteErrorLog(QStringLiteral("GetMeshInfo"), info.Failure);
}

QString GetMeshInfo(float latitude, float longitude, int version, THttpsGet::TTimeouts timeouts)
{
    const TMeshInfo info = FetchMeshInfo(latitude, longitude, version, timeouts);
    LogMeshInfoFailure(info);
    return info.Result;
}
