// Appends many entries to the error log of a directory, for the test of two writers at once.
#include "AppState.h"
#include "ErrorLog.h"

#include <QCoreApplication>
#include <QStringList>

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.size() != 4)
        return 2;
    AppDirectory = arguments[1];
    const QString tag = arguments[2];
    const int count = arguments[3].toInt();
    // A long message makes a torn write visible.
    for (int i = 0; i < count; ++i)
        WriteErrorLog(QStringLiteral("w"), QStringLiteral("%1-%2-%3;").arg(tag).arg(i).arg(tag.repeated(60)));
    return 0;
}
