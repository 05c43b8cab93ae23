#include "AppState.h"
#include "ErrorLog.h"

#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

const QRegularExpression EntryStart(QStringLiteral("\\d{8}-\\d{6}> "));

} // namespace

class TestErrorLog : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        QVERIFY(FDir.isValid());
        AppDirectory = FDir.path();
        QFile::remove(LogPath());
    }

    void firstEntryCreatesTheFileWithoutByteOrderMark()
    {
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
        WriteErrorLog(QStringLiteral("GetMeshInfo"), QStringLiteral("Connection refused"));
        const QDateTime after = QDateTime::currentDateTime().addSecs(1);

        const QByteArray bytes = ReadAll(LogPath());
        QVERIFY2(QRegularExpression(QStringLiteral("^\\d{8}-\\d{6}> GetMeshInfo:Connection refused$"))
                     .match(QString::fromUtf8(bytes))
                     .hasMatch(),
                 bytes.constData());
        const QDateTime stamp = QDateTime::fromString(QString::fromLatin1(bytes.left(15)),
                                                      QStringLiteral("yyyyMMdd-HHmmss"));
        QVERIFY(stamp >= before.addMSecs(-before.time().msec()) && stamp <= after);
    }

    void entriesRunTogetherOnOneLine()
    {
        WriteErrorLog(QStringLiteral("A"), QStringLiteral("first"));
        WriteErrorLog(QStringLiteral("B"), QString());
        WriteErrorLog(QStringLiteral("C"), QStringLiteral("line one\r\nline two"));
        const QString text = QString::fromUtf8(ReadAll(LogPath()));
        const QStringList entries = SplitEntries(text);
        QCOMPARE(entries, QStringList({QStringLiteral("A:first"), QStringLiteral("B:"),
                                       QStringLiteral("C:line one\r\nline two")}));
        QVERIFY(text.contains(QRegularExpression(QStringLiteral("first\\d{8}-"))));
    }

    void existingBytesStayUntouched()
    {
        const QByteArray existing = QByteArray("\xEF\xBB\xBF" "old\xff\xfe content\r\n", 18);
        {
            QFile file(LogPath());
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(existing);
        }
        WriteErrorLog(QStringLiteral("X"), QStringLiteral("y"));
        const QByteArray bytes = ReadAll(LogPath());
        QVERIFY(bytes.startsWith(existing));
        QVERIFY(bytes.endsWith("> X:y"));
        QCOMPARE(bytes.size(), existing.size() + 17 + 3);
    }

    void japaneseIsWrittenAsUtf8()
    {
        WriteErrorLog(QStringLiteral("TAreaCode.setAddress"), QStringLiteral("東京都"));
        const QByteArray bytes = ReadAll(LogPath());
        QVERIFY(bytes.endsWith(":\xE6\x9D\xB1\xE4\xBA\xAC\xE9\x83\xBD"));
        QCOMPARE(bytes.size(), 17 + qsizetype(sizeof "TAreaCode.setAddress:") - 1 + 9);
    }

    void missingDirectoryLosesTheEntryQuietly()
    {
        AppDirectory = FDir.filePath(QStringLiteral("gone"));
        WriteErrorLog(QStringLiteral("A"), QStringLiteral("b"));
        QVERIFY(!QFile::exists(AppDirectory));
        QVERIFY(!QFile::exists(LogPath()));
    }

    void twoProcessesNeverInterleaveAnEntry()
    {
        const QString writer = QCoreApplication::applicationDirPath() + QStringLiteral("/errorlog_writer");
        QProcess first, second;
        first.start(writer, {FDir.path(), QStringLiteral("A"), QStringLiteral("400")});
        second.start(writer, {FDir.path(), QStringLiteral("B"), QStringLiteral("400")});
        QVERIFY(first.waitForFinished(30000) && first.exitCode() == 0);
        QVERIFY(second.waitForFinished(30000) && second.exitCode() == 0);

        const QString text = QString::fromUtf8(ReadAll(LogPath()));
        const QStringList entries = SplitEntries(text);
        QVERIFY(entries.size() > 400); // a writer that finds the file locked loses its entry
        const QRegularExpression whole(QStringLiteral("^w:[AB]-\\d{1,3}-[AB]{60};$"));
        for (const QString& entry : entries)
            QVERIFY2(whole.match(entry).hasMatch(), qPrintable(entry));
    }

private:
    QString LogPath() const { return FDir.filePath(QStringLiteral("HelperError.log")); }

    // The entries of a log, each without its timestamp; asserts that the log starts with one.
    static QStringList SplitEntries(const QString& text)
    {
        QStringList entries;
        qsizetype position = 0;
        QRegularExpressionMatch match = EntryStart.match(text, position);
        if (!match.hasMatch() || match.capturedStart() != 0)
            return {QStringLiteral("<no entry at start>")};
        while (match.hasMatch()) {
            const qsizetype bodyStart = match.capturedEnd();
            match = EntryStart.match(text, bodyStart);
            const qsizetype bodyEnd = match.hasMatch() ? match.capturedStart() : text.size();
            entries << text.mid(bodyStart, bodyEnd - bodyStart);
        }
        return entries;
    }

    QTemporaryDir FDir;
};

QTEST_GUILESS_MAIN(TestErrorLog)
#include "tst_ErrorLog.moc"
