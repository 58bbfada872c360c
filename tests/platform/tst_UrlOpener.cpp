#include "platform/UrlOpener.h"
#include "support/TaskWait.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

namespace {

using namespace std::chrono_literals;

const QUrl page(QStringLiteral("https://kelvora.app/privacy?from=settings"));

// A folder of programs standing in for the desktop's: each records the address it was given and ends as told.
struct OpenerFolder
{
    QTemporaryDir dir;

    QString record() const { return dir.filePath(QStringLiteral("opened.txt")); }

    void addProgram(const QString& name, const QString& body, bool executable = true)
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(("#!/bin/sh\nprintf '%s' \"$1\" > '" + record() + "'\n" + body + "\n").toUtf8());
        file.close();
        QFileDevice::Permissions permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
        if (executable)
            permissions |= QFileDevice::ExeOwner;
        QVERIFY(file.setPermissions(permissions));
    }

    QString opened() const
    {
        QFile file(record());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
};

} // namespace

class TestUrlOpener : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init() { qunsetenv("BROWSER"); }
    void cleanup() { qunsetenv("BROWSER"); }

    // What the desktop has, and whether the page counts as opened.
    void theOpenersAnswerIsTheAnswer_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("body");
        QTest::addColumn<bool>("executable");
        QTest::addColumn<QString>("browserVariable");
        QTest::addColumn<bool>("opened");
        QTest::newRow("nothing to open with") << QString() << QString() << true << QString() << false;
        QTest::newRow("an opener with no browser behind it") << "xdg-open"
                                                             << "exit 3" << true << QString() << false;
        QTest::newRow("an opener whose browser refused") << "xdg-open"
                                                         << "exit 4" << true << QString() << false;
        QTest::newRow("an opener that opened") << "xdg-open"
                                               << "exit 0" << true << QString() << true;
        QTest::newRow("an opener that cannot run") << "xdg-open"
                                                   << "exit 0" << false << QString() << false;
        QTest::newRow("the browser the variable names") << "my-browser"
                                                        << "exit 0" << true << "my-browser" << true;
        QTest::newRow("a browser on the path") << "firefox"
                                               << "exit 0" << true << QString() << true;
        QTest::newRow("a browser on the path that fails") << "firefox"
                                                          << "exit 1" << true << QString() << false;
    }

    void theOpenersAnswerIsTheAnswer()
    {
        QFETCH(QString, program);
        QFETCH(QString, body);
        QFETCH(bool, executable);
        QFETCH(QString, browserVariable);
        QFETCH(bool, opened);
        OpenerFolder folder;
        if (!program.isEmpty())
            folder.addProgram(program, body, executable);
        if (!browserVariable.isEmpty())
            qputenv("BROWSER", browserVariable.toUtf8());
        // Each program here ends at once: the wait for its verdict only has to outlast a loaded machine.
        UrlOpener opener({ folder.dir.path() }, 60s);
        QCOMPARE(waitForTask(opener.open(page), 120000), opened);
        // The page reached the program whole, as one argument.
        if (opened)
            QCOMPARE(folder.opened(), page.toString(QUrl::FullyEncoded));
    }

    // An opener that starts a browser itself returns only when that browser closes: still running when the verdict
    // is due, it has taken the page, and it is left to run.
    void anOpenerStillRunningHasTakenThePage()
    {
        OpenerFolder folder;
        const QString finished = folder.dir.filePath(QStringLiteral("finished"));
        folder.addProgram(QStringLiteral("xdg-open"), QStringLiteral("sleep 1; touch '%1'").arg(finished));
        UrlOpener opener({ folder.dir.path() }, 50ms);
        QVERIFY(waitForTask(opener.open(page)));
        QCOMPARE(folder.opened(), page.toString(QUrl::FullyEncoded));
        // It was not stopped when the answer came: it ends by itself.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(finished), 60000);
        QTest::qWait(50);
    }
};

QTEST_GUILESS_MAIN(TestUrlOpener)
#include "tst_UrlOpener.moc"
