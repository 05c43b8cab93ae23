#include "app/WindowProcess.h"

#include "app/BrowserProxy.h"
#include "app/MapPageScheme.h"
#include "bridge/webengine/SG.ScriptGate.WebEngine.h"
#include "app/WebEngineEnvironment.h"

void PrepareWindowProcess()
{
    PrepareWebEngineEnvironment();
    UseSystemProxyInBrowser();
    RegisterMapPageScheme();
    RegisterScriptGateWebEngine(PageCallScheme);
}
