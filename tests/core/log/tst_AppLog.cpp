/*
 * Checks the application log from entry to disk: formatting, the bounded list in memory, the file
 * with its single old generation, and crash entries. AppLog is used through static calls, so its
 * state is shared by all tests and is reset before each one. A run configures a folder and then
 * opens the file; entries logged before the open stay in memory only. Later entries are buffered
 * until a flush or a turn of the event loop, so the tests either flush, spin the loop or check
 * that a write was immediate.
 */
#include "core/log/AppLog.h"
#include "platform/Clock.h"
#include "shell/services/AppVersion.h"
#include "support/TempAppFolders.h"

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QTest>

#include <thread>

namespace {
// A clock that stands still at one local time, so entries carry a known stamp.
class StillClock : public Clock
{
public:
    // The time is kept as milliseconds since the epoch; turning it back into local time gives the
    // same wall clock in whatever zone the test runs.
    explicit StillClock(QDateTime at)
        : m_ms(at.toMSecsSinceEpoch())
    {
    }
    qint64 nowMs() const override { return m_ms; }
    // This clock only tells the time, so code that needs a timer cannot be tested with it.
    std::unique_ptr<ClockTimer> createTimer() override { return nullptr; }

private:
    qint64 m_ms;
};

// Reads the disk directly, past the log's own buffer. A file that cannot be opened gives an empty
// array, the same as an empty file.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// Replaces whatever is there, which lets a test swap a finished run's log for a large one.
void writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(content), content.size());
}

// The version and build are spelled out, so this pattern has to change with them. The text after
// "Phone remote:" is left open.
const QRegularExpression kStartLine(QStringLiteral(
    "^\\d\\d:\\d\\d:\\d\\d \\[log\\] === app start: Kelvora v1\\.4\\.0 \\(build 11\\) — Phone remote: .* ===$"));
} // namespace

class TestAppLog : public QObject
{
    Q_OBJECT
private:
    // Opens the log in the folder as one start of the program would.
    static void startRun(const TempAppFolders& temp)
    {
        // Dropping the earlier state first lets one test call this twice and get two separate
        // starts over the same folder.
        AppLog::reset();
        AppLog::configure(temp.folders().support);
        // Runs the event loop until the open has finished, including any rotation, so callers can
        // look at the files right away.
        QCoro::waitFor(AppLog::openLogFile(appVersionText()));
        // The start line may still be buffered, and the tests read the file without going through
        // the log.
        AppLog::flush();
    }

    static QString logPath(const TempAppFolders& temp) { return QDir(temp.folders().support).filePath("kelvora.log"); }
    static QString oldPath(const TempAppFolders& temp)
    {
        return QDir(temp.folders().support).filePath("kelvora.log.1");
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Every entry is echoed to the console; a thousand of them would bury the test report.
        QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
    }

    // Runs before each test, so entries, folder and clock from one test do not reach the next.
    void init() { AppLog::reset(); }
    void cleanupTestCase() { AppLog::reset(); }

    void entryIsLocalTimeTagAndMessage()
    {
        // The 987 milliseconds must be cut off, not rounded, or the stamp would read 21:05:10.
        StillClock clock(QDateTime(QDate(2026, 3, 1), QTime(21, 5, 9, 987)));
        // With an empty folder only the entries in memory matter here. The clock is passed by
        // address and dies with this test, so the log must not consult it later.
        AppLog::configure(QString(), &clock);
        AppLog::log(QStringLiteral("player"), QStringLiteral("opening"));
        // A line break inside a message does not split it: the list gets one item, and only the
        // joined text shows two lines.
        AppLog::log(QStringLiteral("player"), QStringLiteral("two\nlines"));
        QCOMPARE(AppLog::logLines(),
            QStringList(
                { QStringLiteral("21:05:09 [player] opening"), QStringLiteral("21:05:09 [player] two\nlines") }));
        QCOMPARE(AppLog::memoryText(), QStringLiteral("21:05:09 [player] opening\n21:05:09 [player] two\nlines"));
    }

    void memoryKeepsTheNewest800()
    {
        // Entries 0 to 800 are 801 in all, one over the limit, so 0 is dropped and the list runs
        // from 1 to 800. The clock is the real one here, so only the ends of the entries are
        // compared.
        for (int i = 0; i < 801; ++i)
            AppLog::log(QStringLiteral("t"), QString::number(i));
        QCOMPARE(AppLog::logLines().size(), 800);
        QVERIFY(AppLog::logLines().first().endsWith(QStringLiteral("[t] 1")));
        QVERIFY(AppLog::logLines().last().endsWith(QStringLiteral("[t] 800")));
        // logLines() gives access to the live list, not a copy: clearing it empties the log's
        // memory.
        AppLog::logLines().clear();
        QCOMPARE(AppLog::memoryText(), QString());
    }

    void freshStartBeginsWithTheStartLine()
    {
        TempAppFolders temp;
        QDir(temp.folders().support).removeRecursively(); // first run: not even the folder exists
        startRun(temp);
        const QString text = QString::fromUtf8(readAll(logPath(temp)));
        // The closing line break makes the next run's start line begin on a line of its own.
        QVERIFY(text.endsWith(QLatin1Char('\n')));
        const QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 1);
        QVERIFY2(kStartLine.match(lines.first()).hasMatch(), qPrintable(lines.first()));
        QVERIFY(lines.first().contains(QStringLiteral("=== app start: ") + appVersionText() + QStringLiteral(" ===")));
        QCOMPARE(AppLog::logFilePath(), logPath(temp));
    }

    void entriesReachTheFileOnlyAfterTheOpen()
    {
        TempAppFolders temp;
        AppLog::configure(temp.folders().support);
        AppLog::log(QStringLiteral("early"), QStringLiteral("before the file"));
        // Reading before the open yields an empty string rather than an error.
        QCOMPARE(QCoro::waitFor(AppLog::readLogFile()), QString());
        QCoro::waitFor(AppLog::openLogFile(appVersionText()));
        AppLog::log(QStringLiteral("late"), QStringLiteral("after the file"));
        // There is no flush() before this, so reading must include an entry logged just now.
        const QString text = QCoro::waitFor(AppLog::readLogFile());
        // Opening the file does not write earlier entries into it; they remain in memory only.
        QVERIFY(!text.contains(QStringLiteral("before the file")));
        QVERIFY(text.contains(QStringLiteral("[late] after the file\n")));
        QVERIFY(AppLog::memoryText().contains(QStringLiteral("[early] before the file")));
    }

    void bufferedEntriesReachTheDiskWhenTheLoopComesRound()
    {
        TempAppFolders temp;
        startRun(temp);
        AppLog::log(QStringLiteral("t"), QStringLiteral("queued"));
        // The macro keeps running the event loop and rereading the file until the entry shows up
        // or time runs out; a plain QVERIFY would look before the loop had a turn.
        QTRY_VERIFY(readAll(logPath(temp)).contains("[t] queued\n"));
    }

    void rotation_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("rotates");
        // 512 * 1024 = 524,288. The log rotates only when it is larger than this, so the limit
        // itself still gets appended to.
        QTest::newRow("exactly 512 KiB stays") << qint64(524'288) << false;
        QTest::newRow("one byte more rotates") << qint64(524'289) << true;
        QTest::newRow("small file stays") << qint64(10) << false;
    }

    void rotation()
    {
        QFETCH(qint64, size);
        QFETCH(bool, rotates);
        TempAppFolders temp;
        // The line break is counted in the size: for 10 this makes nine "x" and one break. Ending
        // on a break keeps the appended start line separate.
        const QByteArray old = QByteArray(size - 1, 'x') + '\n';
        writeFile(logPath(temp), old);

        startRun(temp);
        const QByteArray current = readAll(logPath(temp));
        if (rotates) {
            // The old log must move over byte for byte, leaving the new file with the start line
            // alone.
            QCOMPARE(readAll(oldPath(temp)), old);
            QVERIFY(kStartLine.match(QString::fromUtf8(current).trimmed()).hasMatch());
        } else {
            QVERIFY(!QFile::exists(oldPath(temp)));
            QVERIFY(current.startsWith(old));
            // Skips the old bytes, so that just what this run appended is matched.
            QVERIFY(kStartLine.match(QString::fromUtf8(current.mid(old.size())).trimmed()).hasMatch());
        }
    }

    void twoRotationsKeepOnlyTheNewerOldGeneration()
    {
        TempAppFolders temp;
        // Well over 524,288 bytes, so the first start rotates and these bytes become the old
        // generation.
        writeFile(logPath(temp), QByteArray(600'000, 'a'));
        startRun(temp);
        QCOMPARE(readAll(oldPath(temp)), QByteArray(600'000, 'a'));

        // The second run finds a large file again.
        writeFile(logPath(temp), QByteArray(700'000, 'b'));
        startRun(temp);
        // The second rotation overwrites the first old file, so the "a" bytes are gone.
        QCOMPARE(readAll(oldPath(temp)), QByteArray(700'000, 'b'));
        QVERIFY(readAll(logPath(temp)).size() < 10'000);
        // The old file is replaced and not shifted on to a further name.
        QVERIFY(!QFile::exists(oldPath(temp) + QStringLiteral(".1")));
    }

    void anUnopenableFileLeavesConsoleAndMemory()
    {
        TempAppFolders temp;
        // The log's own name is taken by a folder.
        QVERIFY(QDir().mkpath(logPath(temp)));
        // The open cannot succeed on a folder, but it must still finish without throwing, and
        // logging must go on in memory.
        startRun(temp);
        AppLog::log(QStringLiteral("t"), QStringLiteral("still here"));
        QVERIFY(AppLog::memoryText().endsWith(QStringLiteral("[t] still here")));
        QCOMPARE(QCoro::waitFor(AppLog::readLogFile()), QString());
    }

    void crashEntries_data()
    {
        QTest::addColumn<std::optional<QString>>("stack");
        QTest::addColumn<QStringList>("expectedEntries");

        QStringList fifty;
        for (int i = 0; i < 50; ++i)
            fifty.append(QStringLiteral("#%1 frame").arg(i));
        // Written without the time stamp, which the test cuts off because it runs on the real
        // clock.
        const QString crash = QStringLiteral("[uncaught] CRASH: Exception: boom");
        QTest::newRow("without a stack") << std::optional<QString>() << QStringList { crash };
        // The first 20 lines are kept, #0 to #19, and the rest is dropped without a note.
        QTest::newRow("a 50-line stack keeps 20 lines")
            << std::optional<QString>(fifty.join('\n')) << QStringList { crash, fifty.first(20).join('\n') };
        QTest::newRow("a short stack is kept whole") << std::optional<QString>(QStringLiteral("#0 a\n#1 b"))
                                                     << QStringList { crash, QStringLiteral("#0 a\n#1 b") };
    }

    void crashEntries()
    {
        QFETCH(std::optional<QString>, stack);
        QFETCH(QStringList, expectedEntries);
        TempAppFolders temp;
        startRun(temp);
        // The start line is already in memory, so the new entries are counted from here.
        const qsizetype before = AppLog::logLines().size();
        AppLog::logCrash(QStringLiteral("uncaught"), QStringLiteral("Exception: boom"), stack);

        const QStringList added = AppLog::logLines().mid(before);
        // A stack adds one entry however many lines it has, so the count is 1 without a stack and
        // 2 with one.
        QCOMPARE(added.size(), expectedEntries.size());
        for (qsizetype i = 0; i < added.size(); ++i) {
            // Only the first line of an entry carries the time and the tag.
            if (i == 0)
                QCOMPARE(added[i].mid(9), expectedEntries[i]);
            else
                QCOMPARE(added[i].mid(9), QStringLiteral("[uncaught] ") + expectedEntries[i]);
        }
        // The crash entry is flushed at once, without waiting for the event loop.
        const QByteArray file = readAll(logPath(temp));
        QVERIFY(file.endsWith((added.join('\n') + '\n').toUtf8()));
    }

    void crashEntriesAreRedacted()
    {
        // The same user name and password appear as path segments in the message and as query
        // values in the stack, so both forms and both arguments are covered. No file is open;
        // memory alone is checked.
        AppLog::logCrash(QStringLiteral("uncaught"),
            QStringLiteral("GET http://tv.example:8080/live/alice/s3cret/42.ts failed"),
            QStringLiteral("#0 open(http://tv.example/get.php?username=alice&password=s3cret)"));
        const QString text = AppLog::memoryText();
        QVERIFY(!text.contains(QStringLiteral("alice")));
        QVERIFY(!text.contains(QStringLiteral("s3cret")));
        // Only the two credentials are masked; host, port and stream name stay readable for
        // diagnosis.
        QVERIFY(text.contains(QStringLiteral("CRASH: GET http://tv.example:8080/live/***/***/42.ts failed")));
        QVERIFY(text.contains(QStringLiteral("username=***&password=***")));
    }

    void crashOfACaughtException()
    {
        try {
            throw std::runtime_error("disk full");
        } catch (...) {
            // Has to be called inside the handler, where the current exception is still set. The
            // text comes from what(), and since the log ends with it, no stack entry follows.
            AppLog::logCrash(QStringLiteral("uncaught"), std::current_exception());
        }
        QVERIFY(AppLog::memoryText().endsWith(QStringLiteral("[uncaught] CRASH: disk full")));
    }

    void entriesFromOtherThreadsArriveOnTheLoop()
    {
        std::thread worker([] { AppLog::log(QStringLiteral("worker"), QStringLiteral("hello")); });
        // The thread is over before the check, so its entry must survive it while waiting for the
        // main thread.
        worker.join();
        // The entry may not be in memory yet when the thread ends, so the loop has to run while
        // this waits.
        QTRY_VERIFY(AppLog::memoryText().endsWith(QStringLiteral("[worker] hello")));
    }
};

// Creates a QCoreApplication without a GUI; the waiting calls above depend on the event handling
// it provides.
QTEST_GUILESS_MAIN(TestAppLog)
#include "tst_AppLog.moc"
