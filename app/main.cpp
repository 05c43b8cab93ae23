#include "GoogleMapsUnit.h"
#include "SondravaApplication.h"
#include "WindowProcess.h"

int main(int argc, char** argv)
{
    PrepareWindowProcess();
    TSondravaApplication application(argc, argv);
    TGoogleMapsForm form;
    GoogleMapsForm = &form;
    // Qt ends the loop through a posted quit once the last window has closed, and any nested
    // loop entered after the close (a script call of a polling tick) discards that quit: the
    // program then idles on without a window. Told from inside the close, exec() cannot miss
    // it, and the waits still running end at once.
    application.setQuitOnLastWindowClosed(false);
    QObject::connect(&form, &TGoogleMapsForm::Closed, &application, [] { QCoreApplication::exit(0); });
    form.show();
    const int result = application.exec();
    GoogleMapsForm = nullptr;
    return result;
}
