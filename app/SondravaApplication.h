#pragma once

#include <QApplication>

#include <exception>
#include <memory>

class QWebEngineProfile;

// The application object. A window handler without a guard of its own shows its failure to
// the user (RunShowingFailure) and returns: no failure travels on through Qt's event
// dispatch, which Qt does not allow. notify only catches what escapes all the same, as the
// last net, and shows it the same way.
class TSondravaApplication : public QApplication {
    Q_OBJECT
public:
    TSondravaApplication(int& argc, char** argv);
    ~TSondravaApplication() override;

    // The map's browser profile (MakeMapBrowserProfile), made on first use. It lives as long
    // as the application object: after every window, before the browser engine itself.
    static QWebEngineProfile* MapBrowserProfile();

    // Shows the failure's message in a message box over the active window, and goes on
    // when the user has closed it.
    static void ShowFailure(const std::exception& error);

    bool notify(QObject* receiver, QEvent* event) override;

Q_SIGNALS:
    // Emitted before the message is shown, so that tests can see what was reported.
    void failureShown(const QString& message);

private:
    std::unique_ptr<QWebEngineProfile> FMapBrowserProfile;
};

// Runs a handler's body; a failure it throws is shown (ShowFailure) at the handler's own
// boundary.
template <typename Body>
void RunShowingFailure(Body&& body)
{
    try {
        body();
    } catch (const std::exception& error) {
        TSondravaApplication::ShowFailure(error);
    }
}
