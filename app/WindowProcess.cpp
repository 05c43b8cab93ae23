/*
 * Calls the four browser setup steps in a fixed order, the bridge last, registered under
 * PageCallScheme.
 */
#include "app/WindowProcess.h"

#include "app/BrowserProxy.h"
#include "app/MapPageScheme.h"
#include "app/WebEngineEnvironment.h"
#include "bridge/webengine/SG.ScriptGate.WebEngine.h"

void PrepareWindowProcess()
{
    PrepareWebEngineEnvironment();
    UseSystemProxyInBrowser();
    RegisterMapPageScheme();
    RegisterScriptGateWebEngine(PageCallScheme);
}
