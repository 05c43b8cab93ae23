#include "bridge/webengine/ScriptGatePage.h"

#include "core/text/AsciiText.h"

#include <algorithm>

namespace {

bool IsHexDigit(QChar c)
{
    return HexDigitValue(c) >= 0;
}

bool IsLowerCaseHexLetter(QChar c)
{
    return c >= u'a' && c <= u'f';
}

// Whether count hexadecimal digits follow at position from.
bool HexDigitsAt(const QString& iText, qsizetype iFrom, qsizetype iCount)
{
    return iText.size() - iFrom >= iCount
        && std::all_of(iText.begin() + iFrom, iText.begin() + iFrom + iCount, IsHexDigit);
}

// The engine hands the URL over as a QUrl, which keeps a two-digit escape only in upper
// case and escapes every other "%" as "%25". A "%uXXXX" escape of the page thus arrives
// as "%25uXXXX" and a lower-case "%e6" as "%25e6": give them back their form. A page's
// own encoded percent before such text ("%25e6") arrives the same way and is read as the
// escape too; one before upper-case hex or digits ("%2541") stays a percent.
QString UrlAsSent(const QUrl& iUrl)
{
    QString url = QString::fromLatin1(iUrl.toEncoded());
    qsizetype at = 0;
    while ((at = url.indexOf(QLatin1String("%25"), at)) >= 0) {
        const qsizetype next = at + 3;
        const bool codeUnit = url.size() > next && (url[next] == u'u' || url[next] == u'U')
            && HexDigitsAt(url, next + 1, 4);
        const bool lowerCaseByte = HexDigitsAt(url, next, 2)
            && (IsLowerCaseHexLetter(url[next]) || IsLowerCaseHexLetter(url[next + 1]));
        if (codeUnit || lowerCaseByte)
            url.remove(at + 1, 2);
        at += 1;
    }
    return url;
}

} // namespace

bool TScriptGatePage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame)
{
    if (!FBeforeNavigate)
        return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
    bool cancel = false;
    FBeforeNavigate(UrlAsSent(url), cancel);
    return !cancel && QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
}
