#include "core/system/ErrorLog.h"

#include "core/system/AppState.h"
#include "core/system/Platform.h"
#include "core/text/LogMessageText.h"

#include <QDateTime>
#include <QDir>

#include <chrono>
#include <thread>

namespace {

// A writer that finds another one writing tries again for this long, so that entries
// are not lost under ordinary contention while a caller is never held up for long.
constexpr std::chrono::milliseconds LockWait(100);
constexpr std::chrono::milliseconds LockRetryPause(1);

} // namespace

void WriteErrorLog(const QString& context, const QString& message)
{
    // Before the directory is taken there is no log yet: the entry has no place to go, and
    // the separator alone would name the filesystem's root.
    if (AppDirectory.isEmpty())
        return;
    try {
        const QString timestamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss> "));
        const QString path = AppDirectory + QDir::separator() + QStringLiteral("HelperError.log");
        const QByteArray entry = (timestamp + context + u':' + LogMessageText(message)).toUtf8();
        const auto giveUp = std::chrono::steady_clock::now() + LockWait;
        while (AppendToRegularFile(path, entry) == TAppendResult::Locked && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(LockRetryPause);
    } catch (...) {
        // A log that cannot be written must never change what its caller does.
    }
}
