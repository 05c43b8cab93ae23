#include "core/system/AppState.h"
#include "core/system/ErrorLog.h"

#include "core/text/LogMessageText.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <thread>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#endif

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
        // A test may have put anything in the log's place.
        if (QFileInfo(LogPath()).isDir() && !QFileInfo(LogPath()).isSymLink())
            QVERIFY(QDir(FDir.path()).rmdir(QStringLiteral("HelperError.log")));
        else
            QFile::remove(LogPath());
        QFile::remove(TargetPath());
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
        // Line breaks are escaped, so an entry stays on its line.
        QCOMPARE(entries,
                 QStringList({QStringLiteral("A:first"), QStringLiteral("B:"),
                              QStringLiteral("C:line one\\x0D\\x0Aline two")}));
        QVERIFY(text.contains(QRegularExpression(QStringLiteral("first\\d{8}-"))));
    }

    void existingBytesStayUntouched()
    {
        const QByteArray existing = QByteArray("\xEF\xBB\xBF"
                                               "old\xff\xfe content\r\n",
                                               18);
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

    void noDirectoryYetLosesTheEntryQuietly()
    {
        const QString root = QDir::rootPath() + QStringLiteral("HelperError.log");
        const bool rootHadALog = QFile::exists(root);
        const QString previous = QDir::currentPath();
        QVERIFY(QDir::setCurrent(FDir.path()));
        AppDirectory.clear();
        WriteErrorLog(QStringLiteral("A"), QStringLiteral("before the window"));
        QDir::setCurrent(previous);
        QVERIFY(!QFile::exists(LogPath())); // nor in the current directory
        QCOMPARE(QFile::exists(root), rootHadALog);
        QVERIFY(!ReadAll(root).contains("before the window"));
    }

    void outsideTextStaysOneReadableEntry_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("written");
        const QString cut = QString::fromUtf16(LogMessageCutMark);
        const QString full(MaxLogMessageLength, u'a');
        QTest::newRow("escape sequence") << QStringLiteral("HTTP/1.1 500 \x1b[31mred") << "HTTP/1.1 500 \\x1B[31mred";
        QTest::newRow("line breaks and tab") << "a\r\nb\tc"
                                             << "a\\x0D\\x0Ab\\x09c";
        QTest::newRow("NUL, DEL and C1") << QStringLiteral("a%1\x7f\u0085b").arg(QChar(0)) << "a\\x00\\x7F\\x85b";
        QTest::newRow("C1 CSI and NEL") << QStringLiteral("a\u009b2Jb\u0085c") << "a\\x9B2Jb\\x85c";
        QTest::newRow("last C1 control, and the first character after the range kept")
            << QStringLiteral("a\u009Fb\u00A0c") << QStringLiteral("a\\x9Fb\u00A0c");
        QTest::newRow("Unicode line and paragraph separators")
            << QStringLiteral("a\u2028b\u2029c") << "a\\u2028b\\u2029c";
        QTest::newRow("bidirectional override, isolate, invisible joiner, byte order mark")
            << QStringLiteral("\u202Eab\u2066c\u200Dd\uFEFF") << "\\u202Eab\\u2066c\\u200Dd\\uFEFF";
        QTest::newRow("format character beyond the basic plane") << QStringLiteral("a\U000E0041b") << "a\\U000E0041b";
        QTest::newRow("forged entry") << "x20261212-101010> GetMeshInfo:forged"
                                      << "x20261212-101010\\x3E GetMeshInfo:forged";
        QTest::newRow("forged entry at the very start") << "20261212-101010> GetMeshInfo:forged"
                                                        << "20261212-101010\\x3E GetMeshInfo:forged";
        QTest::newRow("forged entry after a line break") << "x\n20261212-101010>"
                                                         << "x\\x0A20261212-101010\\x3E";
        QTest::newRow("other greater-than signs kept") << "a > b, 1234567-123456> c, 12345678_123456>"
                                                       << "a > b, 1234567-123456> c, 12345678_123456>";
        QTest::newRow("Japanese and emoji kept") << QStringLiteral("東京都 😀 ｜") << QStringLiteral("東京都 😀 ｜");
        QTest::newRow("at the limit") << full << full;
        QTest::newRow("over the limit") << full + u'b' << full + cut;
        QTest::newRow("a long status line") << QString(97 * 1024, u'x') << QString(MaxLogMessageLength, u'x') + cut;
        QTest::newRow("escape not split at the limit")
            << full.left(MaxLogMessageLength - 2) + u'\x1b' << full.left(MaxLogMessageLength - 2) + cut;
        QTest::newRow("surrogate pair not split at the limit")
            << full.left(MaxLogMessageLength - 1) + QStringLiteral("😀") << full.left(MaxLogMessageLength - 1) + cut;
    }
    void outsideTextStaysOneReadableEntry()
    {
        QFETCH(QString, message);
        QFETCH(QString, written);
        WriteErrorLog(QStringLiteral("GetMeshInfo"), message);
        QCOMPARE(SplitEntries(QString::fromUtf8(ReadAll(LogPath()))),
                 QStringList(QStringLiteral("GetMeshInfo:") + written));
    }

    // Whatever stands in the log's place, the writer returns at once and writes nothing
    // through it. The writer runs as a process of its own, so that a hang fails the test.
    void logThatIsNotARegularFileIsNeverWritten_data()
    {
        QTest::addColumn<QString>("kind");
        for (const char* kind : {"symlink to a file", "dangling symlink", "FIFO without a reader", "FIFO with a reader",
                                 "directory", "device", "directory nobody may write"})
            QTest::newRow(kind) << QString::fromLatin1(kind);
    }
    void logThatIsNotARegularFileIsNeverWritten()
    {
#ifndef Q_OS_UNIX
        QSKIP("links, FIFOs and device nodes are made with POSIX calls");
#else
        QFETCH(QString, kind);
        const QByteArray log = QFile::encodeName(LogPath());
        QString directory = FDir.path();
        int reader = -1;
        if (kind == u"symlink to a file") {
            QFile target(TargetPath());
            QVERIFY(target.open(QIODevice::WriteOnly) && target.write("kept") == 4);
            target.close();
            QVERIFY(QFile::link(TargetPath(), LogPath()));
        } else if (kind == u"dangling symlink") {
            QVERIFY(QFile::link(TargetPath(), LogPath()));
        } else if (kind.startsWith(u"FIFO")) {
            QCOMPARE(::mkfifo(log.constData(), 0600), 0);
            if (kind == u"FIFO with a reader")
                QVERIFY((reader = ::open(log.constData(), O_RDONLY | O_NONBLOCK)) >= 0);
        } else if (kind == u"directory") {
            QVERIFY(QDir(FDir.path()).mkdir(QStringLiteral("HelperError.log")));
        } else if (kind == u"device") {
            if (::mknod(log.constData(), S_IFCHR | 0666, makedev(1, 7)) != 0) // what /dev/full is
                QSKIP("cannot make a device node here");
        } else {
            directory = QStringLiteral("/proc"); // not even root may create a file there
        }

        QProcess writer;
        writer.start(WriterPath(), {directory, QStringLiteral("A"), QStringLiteral("1")});
        const bool finished = writer.waitForFinished(15000);
        if (reader >= 0) {
            char byte = 0;
            QVERIFY(::read(reader, &byte, 1) <= 0); // nothing arrived
            ::close(reader);
        }
        QVERIFY2(finished, "the writer hangs");
        QCOMPARE(writer.exitCode(), 0);
        QVERIFY(!QFile::exists(QStringLiteral("/proc/HelperError.log")));
        if (kind == u"symlink to a file") {
            QCOMPARE(ReadAll(TargetPath()), QByteArray("kept"));
            QVERIFY(QFileInfo(LogPath()).isSymLink());
        } else if (kind == u"dangling symlink") {
            QVERIFY(!QFileInfo::exists(TargetPath()));
        } else if (kind == u"directory") {
            QVERIFY(QDir(LogPath()).isEmpty());
        }
#endif
    }

    // The lock is held by this process through a descriptor of its own, as another
    // writer would hold it.
    void writerWaitsBrieflyForALockedLog_data()
    {
        QTest::addColumn<int>("holdMs"); // -1: longer than the writer waits
        QTest::addColumn<bool>("written");
        QTest::newRow("released within the wait") << 10 << true;
        QTest::newRow("held throughout") << -1 << false;
    }
    void writerWaitsBrieflyForALockedLog()
    {
#ifndef Q_OS_UNIX
        QSKIP("the lock is taken with a POSIX call");
#else
        QFETCH(int, holdMs);
        QFETCH(bool, written);
        {
            QFile file(LogPath());
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write("x") == 1);
        }
        const int holder = ::open(QFile::encodeName(LogPath()).constData(), O_WRONLY | O_CLOEXEC);
        QVERIFY(holder >= 0);
        QCOMPARE(::flock(holder, LOCK_EX), 0);
        std::thread releaser;
        if (holdMs >= 0)
            releaser = std::thread([holder, holdMs] {
                std::this_thread::sleep_for(std::chrono::milliseconds(holdMs));
                ::flock(holder, LOCK_UN);
            });
        WriteErrorLog(QStringLiteral("A"), QStringLiteral("b"));
        if (releaser.joinable())
            releaser.join();
        ::close(holder);
        const QByteArray bytes = ReadAll(LogPath());
        QVERIFY(bytes.startsWith("x"));
        QCOMPARE(bytes.endsWith("> A:b"), written);
        QCOMPARE(bytes.size(), written ? 1 + 17 + 3 : 1);
#endif
    }

    // Writers in several processes, and several threads in each, append at once: every
    // entry arrives whole, none is lost.
    void severalWritersLoseNothing_data()
    {
        QTest::addColumn<QStringList>("tags"); // one process each
        QTest::addColumn<int>("count");        // entries per writer
        QTest::addColumn<int>("threads");      // per process; 0: the main thread writes
        QTest::newRow("two processes") << QStringList{"A", "B"} << 400 << 0;
        QTest::newRow("eight processes") << QStringList{"A", "B", "C", "D", "E", "F", "G", "H"} << 150 << 0;
        QTest::newRow("two processes of four threads") << QStringList{"A", "B"} << 100 << 4;
    }
    void severalWritersLoseNothing()
    {
        QFETCH(QStringList, tags);
        QFETCH(int, count);
        QFETCH(int, threads);
        std::vector<std::unique_ptr<QProcess>> writers;
        QStringList expected;
        for (const QString& tag : tags) {
            QStringList arguments{FDir.path(), tag, QString::number(count)};
            if (threads > 0)
                arguments << QString::number(threads);
            writers.push_back(std::make_unique<QProcess>());
            writers.back()->setProcessChannelMode(QProcess::ForwardedErrorChannel);
            writers.back()->start(WriterPath(), arguments);
            for (int k = 0; k < qMax(threads, 1); ++k) {
                const QString writerTag = threads > 0 ? tag + QString::number(k) : tag;
                for (int i = 0; i < count; ++i)
                    expected << QStringLiteral("w:%1-%2-%3;").arg(writerTag).arg(i).arg(writerTag.repeated(60));
            }
        }
        for (const auto& writer : writers) {
            QVERIFY(writer->waitForFinished(60000));
            QCOMPARE(writer->exitCode(), 0);
        }
        QStringList entries = SplitEntries(QString::fromUtf8(ReadAll(LogPath())));
        QCOMPARE(entries.size(), expected.size());
        entries.sort();
        expected.sort();
        QCOMPARE(entries, expected);
    }

private:
    QString LogPath() const
    {
        return FDir.filePath(QStringLiteral("HelperError.log"));
    }
    QString TargetPath() const
    {
        return FDir.filePath(QStringLiteral("target"));
    }
    static QString WriterPath()
    {
        return QCoreApplication::applicationDirPath() + QStringLiteral("/errorlog_writer");
    }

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
