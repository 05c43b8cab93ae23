#include "WindowProcess.h"

#include "BrowserProxy.h"
#include "MapPageScheme.h"
#include "SG.ScriptGate.WebEngine.h"
#include "WebEngineEnvironment.h"

void PrepareWindowProcess()
{
    PrepareWebEngineEnvironment();
    UseSystemProxyInBrowser();
    RegisterMapPageScheme();
    RegisterScriptGateWebEngine(PageCallScheme);
}
