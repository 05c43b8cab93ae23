#pragma once

#include "core/base/Exception.h"

#include <QString>

#include <system_error>
#include <thread>
#include <utility>

// A thread running work with its stop token. One that cannot be started (the system's limit
// of threads reached) is a failure of the run, not the end of the process.
template <typename Work>
std::jthread StartedThread(Work work)
{
    try {
        return std::jthread(std::move(work));
    } catch (const std::system_error& failure) {
        throw TException(QStringLiteral("cannot start a thread: %1").arg(QString::fromLocal8Bit(failure.what())));
    }
}
