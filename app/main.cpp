#include "GoogleMapsUnit.h"
#include "SondravaApplication.h"
#include "WindowProcess.h"

int main(int argc, char** argv)
{
    PrepareWindowProcess();
    TSondravaApplication application(argc, argv);
    TGoogleMapsForm form;
    GoogleMapsForm = &form;
    form.show();
    const int result = application.exec();
    GoogleMapsForm = nullptr;
    return result;
}
