/*
 * Starts both fakes, exports the J-SHIS address and certificate through the environment, changes
 * to the test's folder and installs a redirect interceptor on the map browser's profile.
 */
#include "WindowStandIns.h"

#include "FakeGsi.h"
#include "FakeJshis.h"
#include "GsiRedirect.h"
#include "app/SondravaApplication.h"

#include <QDir>
#include <QWebEngineProfile>

bool StartWindowStandIns(TFakeGsi& gsi, TFakeJshis& jshis, const QString& workingDirectory)
{
    if (!gsi.Start() || !jshis.Start())
        return false;
    qputenv("SONDRAVA_JSHIS_URL", jshis.BaseUrl().toUtf8());
    qputenv("SONDRAVA_CA_FILE", jshis.CertificateFile().toUtf8());
    if (!QDir::setCurrent(workingDirectory))
        return false;
    QWebEngineProfile* profile = TSondravaApplication::MapBrowserProfile();
    // The profile is the interceptor's parent, so the interceptor lives as long as the profile
    // does.
    auto* redirect = new TGsiRedirect(profile);
    redirect->SetPort(gsi.Port());
    profile->setUrlRequestInterceptor(redirect);
    return true;
}
