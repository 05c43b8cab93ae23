#include "GoogleMapsUnit.h"
#include "MapPageScheme.h"
#include "SondravaApplication.h"
#include "WebEngineEnvironment.h"

int main(int argc, char** argv)
{
    PrepareWebEngineEnvironment();
    RegisterMapPageScheme();
    TSondravaApplication application(argc, argv);
    TGoogleMapsForm form;
    GoogleMapsForm = &form;
    form.show();
    const int result = application.exec();
    GoogleMapsForm = nullptr;
    return result;
}
