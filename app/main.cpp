#include "GoogleMapsUnit.h"
#include "MapPageScheme.h"
#include "SG.ScriptGate.WebEngine.h"
#include "SondravaApplication.h"
#include "WebEngineEnvironment.h"

int main(int argc, char** argv)
{
    PrepareWebEngineEnvironment();
    RegisterMapPageScheme();
    RegisterScriptGateWebEngine("tarvek");
    TSondravaApplication application(argc, argv);
    TGoogleMapsForm form;
    GoogleMapsForm = &form;
    form.show();
    const int result = application.exec();
    GoogleMapsForm = nullptr;
    return result;
}
