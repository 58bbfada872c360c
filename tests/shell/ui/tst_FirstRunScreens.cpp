/*
 * Checks the screen for adding a playlist and the disclaimer dialog over it, at a wide and a
 * narrow window size. Each test builds a fixture that puts the screen in a real window and hands
 * it callbacks in place of the account check, file picker and pairing pages. Keys go to the
 * focused widget, and results are read from the screen, its controller, the navigator's depth or
 * the fixture's own counters. The callbacks read the fixture's fields when they run, so a test can
 * change the answer after construction.
 */
#include "core/ui/AddPlaylistScreen.h"
#include "core/ui/AppStyles.h"
#include "core/ui/AppWindow.h"
#include "platform/AppException.h"
#include "platform/PreferenceStore.h"
#include "shell/ui/DisclaimerDialog.h"
#include "support/TaskWait.h"
#include "support/WidgetTestHelpers.h"

#include <QApplication>
#include <QCoroTimer>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

namespace {

const QSize wideSize(1280, 720);
const QSize narrowSize(800, 900);

// A window with the add-playlist screen as its base page, over a provider stand-in.
struct ScreenFixture
{
    // Declared before the window and therefore destroyed after it; the disclaimer callback reaches
    // it through the fixture.
    PreferenceStore preferences;
    AppWindow window;
    AddPlaylistScreen* screen = nullptr;
    QList<PlaylistConfig> added;
    QString failure;
    QString status = QStringLiteral("Active");
    int phonePairingOpened = 0;
    int remoteOpened = 0;
    // While true, the account check never finishes, which keeps a connection pending for as long
    // as a test needs.
    bool holdCheck = false;

    // By default the disclaimer counts as accepted, so tests that aren't about it start with no
    // dialog over the form. The preference is written before the screen exists, since the screen
    // may ask for it as soon as it is shown.
    explicit ScreenFixture(bool fromSettings = false, bool accepted = true)
    {
        if (accepted)
            preferences.setBool(QStringLiteral("disclaimer_accepted"), true);
        AddPlaylistScreen::Services services;
        services.showDisclaimer = [this](QWidget* screen) { return showDisclaimerIfNeeded(screen, preferences); };
        // The callbacks capture the fixture's address, so a fixture must stay where it was built
        // and outlive any check still running.
        services.accountCheck = [this](PlaylistConfig) -> QCoro::Task<QString> {
            // Polls every 2 ms instead of blocking: each co_await returns to the event loop, so
            // key presses and other callbacks are still handled while the check is held.
            while (holdCheck) {
                QTimer tick;
                tick.setSingleShot(true);
                tick.start(2);
                co_await tick;
            }
            if (!failure.isEmpty())
                throw AppException(failure);
            // The status is returned as plain text even for an inactive account; judging it is
            // left to the code that called the check.
            co_return QString(status);
        };
        services.openPhonePairing = [this]() -> QCoro::Task<> {
            ++phonePairingOpened;
            co_return;
        };
        services.openRemoteControl = [this](std::optional<PairingOffer>) -> QCoro::Task<> {
            ++remoteOpened;
            co_return;
        };
        services.filePicker = []() -> QCoro::Task<std::optional<QString>> {
            co_return QStringLiteral("/home/user/lists/My Channels.m3u");
        };
        // Created without a parent and handed to the navigator as its base page; the fixture keeps
        // a plain pointer and never deletes it.
        screen = new AddPlaylistScreen(
            services, [this](const PlaylistConfig& config) { added << config; }, fromSettings);
        window.navigator().replaceBase(screen);
    }

    bool show(QSize size) { return WidgetTest::showAndActivate(&window, size); }
    // Runs the event loop for 30 ms, before a screenshot or before checking that something did not
    // happen, where there is no condition to wait for.
    void settle() { QTest::qWait(30); }
};

} // namespace

class TestFirstRunScreens : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { AppStyles::setAnimationScale(0); }

    void disclaimerShowsOnceAndOnlyEnterOnAgreeClosesIt()
    {
        ScreenFixture f(false, false);
        QVERIFY(f.show(wideSize));
        // Depth counts the base page too: 1 is the screen alone, 2 is the screen with the dialog
        // over it.
        QTRY_COMPARE(f.window.navigator().depth(), 2);
        auto* dialog = f.window.findChild<DisclaimerDialog*>();
        QVERIFY(dialog);
        QTRY_COMPARE(QApplication::focusWidget(), dialog->agreeButton());
        QVERIFY(dialog->width() <= 500);
        f.settle();
        WidgetTest::saveScreenshot(&f.window, QStringLiteral("disclaimer-wide"));

        // Neither Back nor a click beside it closes it.
        WidgetTest::sendKey(Qt::Key_Escape);
        QTest::mouseClick(&f.window, Qt::LeftButton, {}, QPoint(5, 5));
        f.settle();
        QCOMPARE(f.window.navigator().depth(), 2);
        // An empty optional means the preference was never written, which differs from a stored
        // false.
        QCOMPARE(f.preferences.getBool(QStringLiteral("disclaimer_accepted")), std::nullopt);

        WidgetTest::sendKey(Qt::Key_Return);
        QTRY_COMPARE(f.window.navigator().depth(), 1);
        // Compared without waiting, so the acceptance must already be stored when the dialog
        // leaves the stack.
        QCOMPARE(f.preferences.getBool(QStringLiteral("disclaimer_accepted")), true);
    }

    // The window is exactly 800 wide, the edge between the layouts: the dialog must keep to 380
    // here, against 500 in the wide test.
    void disclaimerIsNarrowAtExactly800()
    {
        ScreenFixture f(false, false);
        QVERIFY(f.show(narrowSize));
        // The dialog opens some time after the window is shown, so its pointer is fetched only
        // once it can be found.
        QTRY_VERIFY(f.window.findChild<DisclaimerDialog*>());
        auto* dialog = f.window.findChild<DisclaimerDialog*>();
        QTRY_VERIFY(dialog->isVisible());
        QVERIFY(dialog->width() <= 380);
        f.settle();
        WidgetTest::saveScreenshot(&f.window, QStringLiteral("disclaimer-narrow"));
    }

    // Each row has one reason alone to skip the dialog: the first comes from settings without
    // acceptance, the second has acceptance without settings.
    void noDisclaimerFromSettingsOrWhenAccepted_data()
    {
        QTest::addColumn<bool>("fromSettings");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("from settings") << true << false;
        QTest::newRow("accepted before") << false << true;
    }
    void noDisclaimerFromSettingsOrWhenAccepted()
    {
        QFETCH(bool, fromSettings);
        QFETCH(bool, accepted);
        ScreenFixture f(fromSettings, accepted);
        QVERIFY(f.show(narrowSize));
        // A dialog opening late must get its chance first; a retrying check for depth 1 would pass
        // at once and miss it.
        f.settle();
        QCOMPARE(f.window.navigator().depth(), 1);
        QCOMPARE(f.screen->subtitleShown(), fromSettings ? QStringLiteral("Add")
                                                         : QStringLiteral("Add your playlist to get started"));
    }

    void wideLayoutStartsOnThePhoneButton()
    {
        ScreenFixture f;
        QVERIFY(f.show(wideSize));
        QTRY_COMPARE(QApplication::focusWidget(), f.screen->phoneButton());
        // The wide layout has no remote button at all, so the accessor gives null; the narrow
        // layout is the reverse.
        QVERIFY(!f.screen->remoteButton());
        f.settle();
        WidgetTest::saveScreenshot(&f.window, QStringLiteral("add-playlist-wide"));
        WidgetTest::sendKey(Qt::Key_Return);
        QTRY_COMPARE(f.phonePairingOpened, 1);
    }

    void wideFieldsMoveUpAndDownAlongTheForm()
    {
        ScreenFixture f;
        QVERIFY(f.show(wideSize));
        f.screen->controller().setTab(AddPlaylistController::Tab::xtream);
        f.screen->serverField()->setFocus();
        WidgetTest::sendKey(Qt::Key_Down);
        QTRY_COMPARE(QApplication::focusWidget(), f.screen->usernameField());
        WidgetTest::sendKey(Qt::Key_Up);
        QTRY_COMPARE(QApplication::focusWidget(), f.screen->serverField());
        WidgetTest::sendKey(Qt::Key_Up);
        // Up from the first field leaves the form for the tab button at index 2, although the
        // selected tab is the one at index 1.
        QTRY_COMPARE(QApplication::focusWidget(), f.screen->tabButton(2));
    }

    void narrowLayoutAndTheUrlSurvivesTabSwitches()
    {
        ScreenFixture f;
        QVERIFY(f.show(narrowSize));
        QVERIFY(f.screen->remoteButton());
        QVERIFY(!f.screen->phoneButton());
        f.screen->urlField()->setFocus();
        QTest::keyClicks(f.screen->urlField(), QStringLiteral("http://x/a.m3u"));
        f.screen->tabButton(1)->setFocus();
        WidgetTest::sendKey(Qt::Key_Return);
        // No waiting here: the key press itself must switch the tab before sendKey returns.
        QCOMPARE(f.screen->controller().tab(), AddPlaylistController::Tab::xtream);
        f.screen->tabButton(0)->setFocus();
        WidgetTest::sendKey(Qt::Key_Return);
        // Read from the controller rather than the field, which shows that the typed text reached
        // it and outlived the trip to tab 1 and back.
        QCOMPARE(f.screen->controller().urlText(), QStringLiteral("http://x/a.m3u"));
        f.settle();
        WidgetTest::saveScreenshot(&f.window, QStringLiteral("add-playlist-narrow"));
    }

    void failureShowsUnderTheForm()
    {
        ScreenFixture f;
        // The check succeeds but answers with a status other than the default "Active", so the
        // error comes from judging the status, not from an exception.
        f.status = QStringLiteral("Expired");
        QVERIFY(f.show(wideSize));
        f.screen->controller().setTab(AddPlaylistController::Tab::xtream);
        f.screen->serverField()->setText(QStringLiteral("prov.example:8080"));
        f.screen->usernameField()->setText(QStringLiteral("alice"));
        f.screen->passwordField()->setText(QStringLiteral("secret"));
        f.screen->passwordField()->setFocus();
        WidgetTest::sendKey(Qt::Key_Return);
        QTRY_COMPARE(f.screen->errorShown(), QStringLiteral("Account is not active or expired."));
        // The busy state must already be over when the error appears, or the user could not try
        // again.
        QVERIFY(!f.screen->controller().busy());
        f.settle();
        WidgetTest::saveScreenshot(&f.window, QStringLiteral("add-playlist-failure"));
    }

    void busyScreenIgnoresConnectButStillOpensThePhonePairing()
    {
        ScreenFixture f;
        f.holdCheck = true;
        QVERIFY(f.show(wideSize));
        f.screen->controller().setUrlText(QStringLiteral("http://x/a.m3u"));
        f.screen->connectButton()->setFocus();
        WidgetTest::sendKey(Qt::Key_Return);
        QTRY_VERIFY(f.screen->controller().busy());
        // A second Return on the same button while the first connection is pending; it must not
        // add a second playlist.
        WidgetTest::sendKey(Qt::Key_Return);
        f.screen->phoneButton()->setFocus();
        WidgetTest::sendKey(Qt::Key_Return);
        QTRY_COMPARE(f.phonePairingOpened, 1);
        // Ends the polling loop at its next tick, and the pending connection can then finish with
        // a single playlist added.
        f.holdCheck = false;
        QTRY_COMPARE(f.added.size(), 1);
    }

    void pickedFileShowsItsBareName()
    {
        ScreenFixture f;
        QVERIFY(f.show(wideSize));
        f.screen->controller().setTab(AddPlaylistController::Tab::file);
        f.screen->browseBox()->setFocus();
        WidgetTest::sendKey(Qt::Key_Return);
        // The controller keeps the full path, which is needed to open the file, while the label
        // shows only the part after the last slash.
        QTRY_COMPARE(f.screen->controller().pickedFile(), QStringLiteral("/home/user/lists/My Channels.m3u"));
        auto* title = f.screen->findChild<QLabel*>(QStringLiteral("browseTitle"));
        QCOMPARE(title->text(), QStringLiteral("My Channels.m3u"));
    }
};

// Supplies main() with a QApplication. The .moc file has to be included after the class because a
// Q_OBJECT class defined in a .cpp has no header for moc to process.
QTEST_MAIN(TestFirstRunScreens)
#include "tst_FirstRunScreens.moc"
