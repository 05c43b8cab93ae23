#include "WindowProcess.h"

#include "MapPageScheme.h"
#include "SG.ScriptGate.WebEngine.h"
#include "WebEngineEnvironment.h"

void PrepareWindowProcess()
{
    PrepareWebEngineEnvironment();
    RegisterMapPageScheme();
    RegisterScriptGateWebEngine(PageCallScheme);
}
