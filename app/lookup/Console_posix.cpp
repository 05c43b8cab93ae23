/*
 * POSIX forms of the console helpers: arguments decoded from the local 8-bit encoding, streams
 * left as they are, and the terminal test done by isatty.
 */
#include "Console.h"

#include <unistd.h>

QStringList CommandLineArguments(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    return arguments;
}

void UseBinaryStandardStreams()
{
    // Line ends pass unchanged on POSIX systems.
}

bool StandardErrorIsTerminal()
{
    return isatty(STDERR_FILENO) == 1;
}
