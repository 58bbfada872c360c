/*
 * Starts the application once in a temporary folder and checks what that sets up: the log file,
 * the image cache limit, and the route by which failures reach the log. Errors come from a
 * detached coroutine, an event handler and Qt's own messages, and are looked for in the log's
 * memory text. The slots share this one start, so its handlers are removed only after the last of
 * them.
 */
#include "core/log/AppLog.h"
#include "platform/AppException.h"
#include "platform/Clock.h"
#include "platform/Spawn.h"
#include "shell/root/StartApp.h"
#include "shell/services/AppVersion.h"
#include "shell/ui/root/GuardedApplication.h"
#include "support/TempAppFolders.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QPixmapCache>
#include <QTest>
#include <QTimer>

namespace {
// Sleeps first, so the exception is thrown from the event loop after spawn() has returned, when no
// caller is left to catch it.
QCoro::Task<> failingStep()
{
    co_await Clock::system().sleep(std::chrono::milliseconds(1));
    // The two path segments after "live" must appear as *** in the log entry.
    throw AppException(QStringLiteral("recovery failed for http://h/live/alice/s3cret/1.ts"));
}

// Throws from inside event delivery, as a faulty slot or event handler would.
class ThrowingObject : public QObject
{
public:
    bool event(QEvent* event) override
    {
        // Events of other types go on to QObject, so the object otherwise behaves normally.
        if (event->type() == QEvent::User)
            throw AppException(QStringLiteral("boom"));
        return QObject::event(event);
    }
};
} // namespace

class TestStartApp : public QObject
{
    Q_OBJECT
private:
    // A member rather than a local, because the log file written by startApp() is still read by
    // later slots.
    TempAppFolders m_temp;

private Q_SLOTS:
    void initTestCase()
    {
        QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
        AppLog::reset();
        startApp(m_temp.folders().support);
    }

    void cleanupTestCase()
    {
        // The handlers are global and are taken down before the log is emptied for the last time.
        removeToolkitErrorHandler();
        setUncaughtErrorHandler({});
        AppLog::reset();
    }

    void versionText()
    {
        const QString text = appVersionText();
        QVERIFY(text.startsWith(QStringLiteral("Kelvora v1.4.0 (build 11) — Phone remote: pair a phone over Wi-Fi")));
        QCOMPARE(text.section(QStringLiteral(" — "), 1).split(QStringLiteral("; ")).size(), 8);
        QVERIFY(text.contains(QStringLiteral("thin data no longer reads as \"Family Safe\")")));
        QVERIFY(text.endsWith(QStringLiteral("resets a half-finished recording to 0%.")));
    }

    void logFileBeginsWithTheStartLine()
    {
        QFile file(QDir(m_temp.folders().support).filePath(QStringLiteral("kelvora.log")));
        // Waits, since the file may be filled only after startApp() has returned.
        QTRY_VERIFY(file.size() > 0);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // readLine() keeps the line break, which chopped(1) removes. The comparison below skips
        // the first eight characters of the line.
        const QString first = QString::fromUtf8(file.readLine()).chopped(1);
        QCOMPARE(first.mid(8), QStringLiteral(" [log] === app start: ") + appVersionText() + QStringLiteral(" ==="));
    }

    // Qt counts this limit in kilobytes: 48 * 1024 of them are 48 megabytes.
    void imageCacheLimit() { QCOMPARE(QPixmapCache::cacheLimit(), 48 * 1024); }

    void detachedFailureBecomesACrashEntry()
    {
        spawn(failingStep(), QStringLiteral("downloads"));
        QTRY_VERIFY(AppLog::memoryText().contains(QStringLiteral("[uncaught] CRASH: [downloads] Exception: recovery "
                                                                 "failed for http://h/live/***/***/1.ts")));
    }

    void exceptionInAnEventHandlerIsCaught()
    {
        ThrowingObject target;
        // Posted, so the delivery happens in the event loop that QTRY_VERIFY runs and the
        // exception passes through the application object. The queue takes ownership of the event,
        // hence the heap allocation.
        QCoreApplication::postEvent(&target, new QEvent(QEvent::User));
        QTRY_VERIFY(AppLog::memoryText().endsWith(QStringLiteral("[uncaught] CRASH: Exception: boom")));
    }

    void onlyToolkitErrorsBecomeCrashEntries()
    {
        AppLog::logLines().clear();
        // The expectation has to be in place before the message is sent, with exactly the same
        // text. Both messages below must reach the log, but only the second as a crash entry.
        QTest::ignoreMessage(QtWarningMsg, "QStandardPaths: XDG_RUNTIME_DIR not set, defaulting to '/tmp/runtime-u'");
        qWarning("QStandardPaths: XDG_RUNTIME_DIR not set, defaulting to '/tmp/runtime-u'");
        QTest::ignoreMessage(QtCriticalMsg, "QPainter::begin: Paint device returned engine == 0, type: 1");
        qCritical("QPainter::begin: Paint device returned engine == 0, type: 1");
        // Debug output is the console's only.
        qDebug("just chatter");
        const QString log = AppLog::memoryText();
        QVERIFY2(log.contains(QStringLiteral("[qt] QStandardPaths: XDG_RUNTIME_DIR not set")), qPrintable(log));
        QVERIFY2(!log.contains(QStringLiteral("CRASH: QStandardPaths")), qPrintable(log));
        QVERIFY(
            log.contains(QStringLiteral("[qt] CRASH: QPainter::begin: Paint device returned engine == 0, type: 1")));
        QVERIFY(!log.contains(QStringLiteral("just chatter")));
    }
};

// Written out because the test needs a GuardedApplication, while QTEST_MAIN would create a plain
// one.
int main(int argc, char** argv)
{
    // Must be set before the application object is built, since Qt chooses its platform plugin
    // there.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    GuardedApplication app(argc, argv);
    TestStartApp test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_StartApp.moc"
