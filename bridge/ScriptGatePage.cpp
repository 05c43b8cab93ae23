#include "ScriptGatePage.h"

#include <algorithm>

namespace {

bool IsHexDigit(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// The engine hands the URL over as a QUrl, which escapes a "%" that does not start a
// two-digit escape as "%25". A "%uXXXX" escape of the page thus arrives as "%25uXXXX":
// give it back its form.
QString UrlAsSent(const QUrl& iUrl)
{
    QString url = QString::fromLatin1(iUrl.toEncoded());
    qsizetype at = 0;
    while ((at = url.indexOf(QLatin1String("%25"), at)) >= 0) {
        const qsizetype next = at + 3;
        const bool codeUnit = url.size() - next >= 5 && (url[next] == u'u' || url[next] == u'U')
            && std::all_of(url.begin() + next + 1, url.begin() + next + 5, IsHexDigit);
        if (codeUnit)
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
