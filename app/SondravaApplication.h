#pragma once

#include <QApplication>

#include <memory>

class QWebEngineProfile;

// The application object. A failure that escapes an event handler is shown to the user
// as a message and the event loop goes on: the handlers of the window rely on that.
class TSondravaApplication : public QApplication {
    Q_OBJECT
public:
    TSondravaApplication(int& argc, char** argv);
    ~TSondravaApplication() override;

    // The map's browser profile (MakeMapBrowserProfile), made on first use. It lives as long
    // as the application object: after every window, before the browser engine itself.
    static QWebEngineProfile* MapBrowserProfile();

    bool notify(QObject* receiver, QEvent* event) override;

Q_SIGNALS:
    // Emitted before the message is shown, so that tests can see what was reported.
    void failureShown(const QString& message);

private:
    std::unique_ptr<QWebEngineProfile> FMapBrowserProfile;
};
