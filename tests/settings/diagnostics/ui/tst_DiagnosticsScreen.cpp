/*
 * Operates the diagnostics page inside the application window by keys and checks what it shows,
 * copies and does on leaving. DiagnosticsWindow sets up the scripted provider, the services and
 * the screen factory; its open() shows the window, makes the page and pushes it, and the run then
 * begins without a key press. The provider holds back the account answer, which gives the tests a
 * stretch of time in which the fifth check is known to be running. They wait for that state first
 * and for the end of the run afterwards.
 */
#include "core/i18n/Translations.h"
#include "core/i18n/UiLocale.h"
#include "core/ui/AppStyles.h"
#include "core/ui/controls/TvButton.h"
#include "core/ui/window/AppWindow.h"
#include "core/ui/window/Navigator.h"
#include "platform/Spawn.h"
#include "settings/diagnostics/ui/DiagnosticsScreen.h"
#include "shell/services/AppServices.h"
#include "shell/ui/root/ScreenFactory.h"
#include "support/AppWalk.h"
#include "support/DiagnosticsRig.h"
#include "support/FakeClock.h"
#include "support/WidgetTestHelpers.h"

#include <QApplication>
#include <QClipboard>
#include <QSignalSpy>
#include <QTest>

namespace {

using std::chrono::milliseconds;

// The program's window over temporary folders with a plain base page; the diagnosis is made by the program's
// screen factory, looking at a provider on this computer whose account answers after a while.
struct DiagnosticsWindow
{
    // The order of the members matters: services uses the rig's folders and the clock, and pages
    // uses services and window. They are built from top to bottom and destroyed in reverse.
    DiagnosticsRig rig;
    FakeClock clock;
    AppServices services { rig.temp.folders(), &clock };
    AppWindow window;
    ScreenFactory pages { services, window };
    QWidget* base = new QWidget;
    // Turns null by itself when the page is deleted, which is how a test can tell that a closed
    // page is really gone.
    QPointer<DiagnosticsScreen> screen;
    // Declared last, so it is destroyed before the window that its coroutine works on.
    QCoro::Task<> pushing;

    explicit DiagnosticsWindow(int accountDelayMs = 1500)
    {
        window.setClock(&clock);
        window.navigator().replaceBase(base);
        DiagnosticsLimits limits = shortLimits();
        // Keeps the limit 5 seconds above the delay, 6500 ms for the default of 1500, so that the
        // late answer arrives as a 403 and not as a time-out.
        limits.accountAnswer = milliseconds(accountDelayMs + 5000);
        // Has to be set before open() has the factory make the page, or the page would not look at
        // the rig's provider.
        pages.setDiagnosticsEnvironment(rig.environment(limits));
        rig.provider.enqueue(QStringLiteral("/"), ScriptedAnswer::withStatus(404));
        // The 403 makes the account check fail, which is what brings up the hint at the end of the
        // run.
        rig.provider.enqueue(QStringLiteral("/player_api.php"),
            ScriptedAnswer { .status = 403, .body = "Forbidden", .headerDelayMs = accountDelayMs });
    }

    // Returns false if the window does not become active, since keys would then not reach the
    // page, or if the factory makes a page of another type.
    bool open(QSize size)
    {
        if (!WidgetTest::showAndActivate(&window, size))
            return false;
        screen = qobject_cast<DiagnosticsScreen*>(pages.createDiagnosticsPage(rig.xtream()));
        if (!screen)
            return false;
        // The coroutine gets its pointers as parameters, which are copied into its frame. Captures
        // would live in the temporary lambda and be gone after the first suspension.
        pushing = [](AppWindow* window, QWidget* page) -> QCoro::Task<> { co_await window->navigator().push(page); }(
                                                           &window, screen);
        return true;
    }

    QWidget* named(const QString& name) const { return window.findChild<QWidget*>(name); }
    TvButton* runAgain() const { return window.findChild<TvButton*>(QStringLiteral("diagnosticsRunAgain")); }
    // The list of results grows as checks start, so five entries with the last one running means
    // that the account check is waiting. After the page is closed the null pointer makes this
    // false.
    bool accountRunning() const
    {
        return screen && screen->results().size() == 5 && screen->results().last().state == CheckState::running;
    }
    bool hintShown() const
    {
        QWidget* hint = named(QStringLiteral("diagnosticsFailureHint"));
        return hint && hint->isVisible();
    }
};

} // namespace

class TestDiagnosticsScreen : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { AppStyles::setAnimationScale(0); }
    // The language is set for the whole process, so it goes back to English even after a failed
    // test. The short wait lets pending events run before the next test.
    void cleanup()
    {
        UiLocale::instance().set(QLocale(QLocale::English));
        QTest::qWait(10);
    }

    void showsTheChecksAsTheyRunAndTheHintAfterAFailure_data()
    {
        WidgetTest::addLanguageAndSizeRows(
            { QStringLiteral("en"), QStringLiteral("ar") }, { QSize(1280, 720), QSize(800, 600) });
    }

    void showsTheChecksAsTheyRunAndTheHintAfterAFailure()
    {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        UiLocale::instance().set(QLocale(language));
        DiagnosticsWindow w;
        QVERIFY(w.open(size));
        const QString tag = language + QLatin1Char('-') + QString::number(size.width());

        // Running: the account check turns, "Run again" waits, and no hint shows yet.
        QTRY_VERIFY(w.accountRunning());
        QVERIFY(w.screen->isRunning());
        // The names count from 0, so this is the fifth check, the account's.
        QVERIFY(w.named(QStringLiteral("diagnosticsCheck_4"))->findChild<QWidget*>(QStringLiteral("checkSpinner")));
        // The screen's own texts in the interface language, the checks' lines as the report spells them.
        const auto text = [&language](const char* key) { return Translations::lookup(language, QLatin1String(key)); };
        QCOMPARE(w.runAgain()->text(), text("diagnostics.running"));
        QVERIFY(w.runAgain()->isDimmed());
        QVERIFY(!w.hintShown());
        const QStringList running = WidgetTest::shownTexts(w.screen);
        QVERIFY(running.contains(text("diagnostics.title")));
        // The time differs from run to run, so the expected text is built from the value the check
        // itself recorded.
        QVERIFY(running.contains(QStringLiteral("Online (%1ms)").arg(*w.screen->results().first().elapsedMs)));
        QVERIFY(running.contains(QStringLiteral("Account / login")));
        WidgetTest::saveScreenshot(&w.window, QStringLiteral("diagnostics-running-") + tag);

        // Finished: the 403 fails in red, the hint tells what to do, "Run again" can act.
        QTRY_VERIFY_WITH_TIMEOUT(!w.screen->isRunning(), 15000);
        QCOMPARE(w.screen->results().size(), 6);
        QCOMPARE(w.screen->results().at(4).state, CheckState::fail);
        QTRY_VERIFY(w.hintShown());
        const QStringList finished = WidgetTest::shownTexts(w.screen);
        QVERIFY(finished.contains(text("diagnostics.failureHint")));
        QVERIFY(finished.contains(QStringLiteral("Provider blocked the request (they filter unknown players / too "
                                                 "many connections). HTTP 403")));
        QCOMPARE(w.runAgain()->text(), text("diagnostics.runAgain"));
        QVERIFY(!w.runAgain()->isDimmed());
        // Every check is on screen or reachable by keys; the last one is the database's.
        w.named(QStringLiteral("diagnosticsCheck_5"))->setFocus();
        // In the small window the last check may lie outside the visible part; focus has to scroll
        // it into view, and its visible area then has some height.
        QTRY_VERIFY(w.named(QStringLiteral("diagnosticsCheck_5"))->visibleRegion().boundingRect().height() > 0);
        w.named(QStringLiteral("diagnosticsCopy"))->setFocus();
        WidgetTest::saveScreenshot(&w.window, QStringLiteral("diagnostics-finished-") + tag);
        QCOMPARE(w.named(QStringLiteral("diagnosticsCopy"))->toolTip(), text("diagnostics.copyReport"));
        // The copied report is for support: in English whatever the interface's language.
        WidgetTest::sendKey(Qt::Key_Select);
        // The message on screen follows the interface language, while the copied text below is
        // compared in English in both languages.
        QTRY_COMPARE(w.window.snackbarText(), text("diagnostics.reportCopied"));
        const QString report = QApplication::clipboard()->text();
        QVERIFY2(report.startsWith(QStringLiteral("Kelvora diagnostics\n")), qPrintable(report));
        QVERIFY2(report.contains(QStringLiteral("\n[FAIL] Account / login — Provider blocked the request")),
            qPrintable(report));
    }

    void keysCopyTheReportRunAgainAndLeave()
    {
        DiagnosticsWindow w;
        QVERIFY(w.open(QSize(1280, 720)));
        // It opens on "Copy report", which copies on the first Select even while a check is still running.
        QTRY_COMPARE(AppWalk::focusedName(), QStringLiteral("diagnosticsCopy"));
        QTRY_VERIFY(w.accountRunning());
        QCOMPARE(w.named(QStringLiteral("diagnosticsCopy"))->toolTip(), QStringLiteral("Copy report"));
        WidgetTest::sendKey(Qt::Key_Select);
        // Read right after the key without waiting, so the copy has to be made while the key is
        // being handled.
        const QString duringRun = QApplication::clipboard()->text();
        QVERIFY2(duringRun.startsWith(QStringLiteral("Kelvora diagnostics\n")), qPrintable(duringRun));
        QVERIFY2(duringRun.contains(QStringLiteral("\nProvider: 127.0.0.1\n\n[PASS] Internet connection — Online (")),
            qPrintable(duringRun));
        // The running check is the last line, with an empty detail; the database check has not
        // started and is not listed yet.
        QVERIFY2(duringRun.endsWith(QStringLiteral("[…] Account / login — \n")), qPrintable(duringRun));
        QTRY_COMPARE(w.window.snackbarText(), QStringLiteral("Report copied — paste it to support."));

        // Down through the checks to "Run again", which does nothing while the run goes on.
        QStringList reached;
        // Stops after 10 steps in case the focus never gets to the button. Six are expected: five
        // checks and then the button.
        for (int i = 0; i < 10 && AppWalk::focusedName() != QLatin1String("diagnosticsRunAgain"); ++i) {
            WidgetTest::sendKey(Qt::Key_Down);
            reached << AppWalk::focusedName();
        }
        QCOMPARE(reached,
            (QStringList { QStringLiteral("diagnosticsCheck_0"), QStringLiteral("diagnosticsCheck_1"),
                QStringLiteral("diagnosticsCheck_2"), QStringLiteral("diagnosticsCheck_3"),
                QStringLiteral("diagnosticsCheck_4"), QStringLiteral("diagnosticsRunAgain") }));
        WidgetTest::sendKey(Qt::Key_Select);
        QVERIFY(w.accountRunning());
        QTRY_VERIFY_WITH_TIMEOUT(!w.screen->isRunning(), 15000);
        QCOMPARE(AppWalk::focusedName(), QStringLiteral("diagnosticsRunAgain"));
        // Taken after the first run, so that the second one can be shown to ask for the account
        // exactly once more.
        const int accountAsked = w.rig.provider.requestCount(QStringLiteral("/player_api.php"));

        // Once the run is over, the first Select runs it again from the start.
        QSignalSpy finished(w.screen.data(), &DiagnosticsScreen::runFinished);
        WidgetTest::sendKey(Qt::Key_Select);
        // Checked without waiting: the key press itself has to start the run and change the
        // button's text.
        QVERIFY(w.screen->isRunning());
        QCOMPARE(w.runAgain()->text(), QStringLiteral("Running…"));
        QTRY_VERIFY_WITH_TIMEOUT(finished.size() == 1, 15000);
        QCOMPARE(w.rig.provider.requestCount(QStringLiteral("/player_api.php")), accountAsked + 1);
        QCOMPARE(AppWalk::focusedName(), QStringLiteral("diagnosticsRunAgain"));

        // Up to the bar, across it both ways; Back leaves from anywhere.
        for (int i = 0; i < 10 && !AppWalk::focusedName().startsWith(QLatin1String("diagnosticsBack")); ++i)
            WidgetTest::sendKey(Qt::Key_Up);
        QCOMPARE(AppWalk::focusedName(), QStringLiteral("diagnosticsBack"));
        WidgetTest::sendKey(Qt::Key_Right);
        QCOMPARE(AppWalk::focusedName(), QStringLiteral("diagnosticsCopy"));
        WidgetTest::sendKey(Qt::Key_Left);
        QCOMPARE(AppWalk::focusedName(), QStringLiteral("diagnosticsBack"));
        // Moves the focus off the bar first, so that Escape is tried from somewhere other than the
        // back button.
        WidgetTest::sendKey(Qt::Key_Down);
        WidgetTest::sendKey(Qt::Key_Escape);
        QTRY_COMPARE(w.window.navigator().topPage(), w.base);
    }

    void closingDuringARunDropsItsUpdates()
    {
        DiagnosticsWindow w;
        // Counted before the page opens, so that tasks already waiting do not disturb the
        // comparison at the end.
        const std::size_t waitingBefore = detachedTasksWaiting();
        QVERIFY(w.open(QSize(1280, 720)));
        QTRY_VERIFY(w.accountRunning());
        WidgetTest::sendKey(Qt::Key_Escape);
        QTRY_COMPARE(w.window.navigator().topPage(), w.base);
        QTRY_VERIFY(!w.screen);
        // The run goes on in the background to its end, touching nothing of the closed screen.
        QTRY_VERIFY_WITH_TIMEOUT(detachedTasksWaiting() == waitingBefore, 15000);
        // The request sent before closing is the only one: leaving the page starts no second run.
        QCOMPARE(w.rig.provider.requestCount(QStringLiteral("/player_api.php")), 1);
    }
};

// Widgets and the clipboard need a full QApplication, unlike the tests of the diagnosis alone.
QTEST_MAIN(TestDiagnosticsScreen)
#include "tst_DiagnosticsScreen.moc"
