/*
 * Handles events, sleeps 10 ms and checks AppClosing in turn, so a wait may run past its length by
 * up to one such pass.
 */
#include "app/support/WaitWithMessages.h"

#include "core/system/AppState.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

void WaitWithMessages(quint32 milliseconds)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < qint64(milliseconds)) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QThread::msleep(10);
        if (AppClosing)
            break;
    }
}
