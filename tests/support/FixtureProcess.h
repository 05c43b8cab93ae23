#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

// A Python fixture from tests/fixtures that tells its port in a first line {"port": N}, then
// answers one line per command line, and ends when its input closes.
class TFixtureProcess {
public:
    TFixtureProcess() = default;
    ~TFixtureProcess();
    TFixtureProcess(const TFixtureProcess&) = delete;
    TFixtureProcess& operator=(const TFixtureProcess&) = delete;

    // Runs the script with the arguments; false (with Error() set) when it does not tell its port.
    bool Start(const QString& script, const QStringList& arguments);
    QString Error() const { return FError; }
    int Port() const { return FPort; }

    // Sends one command and returns the fixture's one-line answer ("" on time-out).
    QByteArray Command(const QByteArray& line);

private:
    QByteArray ReadLine();

    QProcess FProcess;
    int FPort = 0;
    QString FError;
};
