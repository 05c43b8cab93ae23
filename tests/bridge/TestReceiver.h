/*
 * A test receiver for the script gate. Its method table maps page names onto four methods, each of
 * which writes a text of the call under a mutex. It counts calls that arrive on a thread other
 * than the object's own, then runs OnCall. TPlainReceiver gives the page nothing to call.
 */
#pragma once

#include "bridge/ScriptMethodTable.h"
#include "core/text/NumberText.h"

#include <QObject>
#include <QStringList>
#include <QThread>

#include <functional>
#include <mutex>

// A receiver of page calls that writes down every call it gets, as "Name(arg,arg)".
class TTestReceiver : public QObject, public IScriptGateReceiver {
    Q_OBJECT
public:
    TTestReceiver()
    {
        FMethods.Add(QStringLiteral("SetLatLon"), this, &TTestReceiver::SetLatLon);
        FMethods.Add(QStringLiteral("SetAddress"), this, &TTestReceiver::SetAddress);
        FMethods.Add(QStringLiteral("SetCount"), this, &TTestReceiver::SetCount);
        FMethods.Add(QStringLiteral("SetFlag"), this, &TTestReceiver::SetFlag);
        // Found second: the first of two same names wins.
        FMethods.Add(QStringLiteral("SETADDRESS"), this, &TTestReceiver::SetCount);
    }

    const TScriptMethodTable& ScriptMethods() const override { return FMethods; }

    void SetLatLon(float Lat, float Lon)
    {
        Record(QStringLiteral("SetLatLon(%1,%2)").arg(NumberToText(Lat), NumberToText(Lon)));
    }
    void SetAddress(const QString& Address) { Record(QStringLiteral("SetAddress(%1)").arg(Address)); }
    void SetCount(qint32 Count) { Record(QStringLiteral("SetCount(%1)").arg(Count)); }
    void SetFlag(bool Flag) { Record(QStringLiteral("SetFlag(%1)").arg(Flag ? "true" : "false")); }

    QStringList Calls() const
    {
        std::lock_guard lock(FLock);
        return FCalls;
    }
    int CallsOffOwnThread() const
    {
        std::lock_guard lock(FLock);
        return FCallsOffOwnThread;
    }
    void Clear()
    {
        std::lock_guard lock(FLock);
        // Only the calls are cleared; the off-thread count goes on from where it was.
        FCalls.clear();
    }

    // Runs inside every call, after it was written down.
    std::function<void(const QString& iCall)> OnCall;

private:
    void Record(const QString& iCall)
    {
        {
            std::lock_guard lock(FLock);
            FCalls += iCall;
            // thread() is the thread the object belongs to, so a call made from any other thread
            // is counted.
            if (QThread::currentThread() != thread())
                ++FCallsOffOwnThread;
        }
        // OnCall runs after the lock is released, so it may call Calls or Clear without blocking
        // on the same non-recursive mutex.
        if (OnCall)
            OnCall(iCall);
    }

    TScriptMethodTable FMethods;
    mutable std::mutex FLock;
    QStringList FCalls;
    int FCallsOffOwnThread = 0;
};

// Its class offers the page nothing.
class TPlainReceiver : public QObject {
    Q_OBJECT
};
