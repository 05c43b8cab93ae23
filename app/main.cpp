#include "app/GoogleMapsUnit.h"
#include "app/SondravaApplication.h"
#include "app/WindowCommandLine.h"
#include "app/WindowProcess.h"
#include "app/support/MeshInfoRequest.h"

#include <cstdio>
#include <cstdlib>

namespace {

int RunWindow(int argc, char** argv)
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

} // namespace

int main(int argc, char** argv)
{
    AnswerInformationOptions(argc, argv);
    const int result = RunWindow(argc, argv);
    // A J-SHIS request abandoned by the close may still be inside the TLS library, whose
    // clean-up at exit would pull its state away under it: such a process ends without the
    // libraries' clean-up. Everything of ours has been released by now.
    if (TMeshInfoRequest::AnyTalking()) {
        std::fflush(nullptr);
        std::_Exit(result);
    }
    return result;
}
