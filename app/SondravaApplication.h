#pragma once

#include <QApplication>

// The application object. A failure that escapes an event handler is shown to the user
// as a message and the event loop goes on: the handlers of the window rely on that.
class TSondravaApplication : public QApplication {
    Q_OBJECT
public:
    TSondravaApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

Q_SIGNALS:
    // Emitted before the message is shown, so that tests can see what was reported.
    void failureShown(const QString& message);
};
