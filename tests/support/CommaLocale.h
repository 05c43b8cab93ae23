#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

// A locale with "," as decimal point (de_DE.UTF-8), built with localedef into a temporary
// folder at test time, so that no test depends on the locales the machine has installed.
class TCommaLocale {
public:
    // False (with Error() set) when the locale could not be built.
    bool Build();
    QString Error() const { return FError; }

    // Switches this process's C locale to it; true when "," is then the decimal point.
    bool UseInThisProcess() const;
    // The environment under which a child process runs in this locale.
    QProcessEnvironment Environment(QProcessEnvironment base = QProcessEnvironment::systemEnvironment()) const;

    static constexpr char Name[] = "de_DE.UTF-8";

private:
    QTemporaryDir FDirectory;
    QString FError;
};
