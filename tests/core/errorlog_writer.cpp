// Appends many entries to the error log of a directory, for the tests of several writers
// at once and of logs that must not be written: errorlog_writer DIR TAG COUNT [THREADS].
// With THREADS, each thread k writes COUNT entries of its own tag TAG followed by k.
#include "core/system/AppState.h"
#include "core/system/ErrorLog.h"

#include <QCoreApplication>
#include <QStringList>

#include <thread>
#include <vector>

namespace {

void WriteEntries(const QString& tag, int count)
{
    // A long message makes a torn write visible.
    for (int i = 0; i < count; ++i)
        WriteErrorLog(QStringLiteral("w"), QStringLiteral("%1-%2-%3;").arg(tag).arg(i).arg(tag.repeated(60)));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.size() != 4 && arguments.size() != 5)
        return 2;
    AppDirectory = arguments[1];
    const QString tag = arguments[2];
    const int count = arguments[3].toInt();
    if (arguments.size() == 4) {
        WriteEntries(tag, count);
        return 0;
    }
    std::vector<std::thread> threads;
    for (int k = 0; k < arguments[4].toInt(); ++k)
        threads.emplace_back(WriteEntries, tag + QString::number(k), count);
    for (std::thread& thread : threads)
        thread.join();
    return 0;
}
