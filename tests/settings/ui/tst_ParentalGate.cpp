/*
 * Checks when opening a category is allowed, refused or made to wait for a PIN. GateWindow puts a
 * plain widget in a real window, and its ask() runs the checkCategoryAccess() coroutine from that
 * widget until it answers, handing control to a callback once a PIN prompt is up. The tests set
 * the PIN, the lock and the locked ids through the same ParentalControls object that the gate
 * reads, then compare the answer, the snackbar text and whether a prompt is left. show() has to
 * come before ask(), because a screen that is not visible is refused outright.
 */
#include "core/i18n/UiLocale.h"
#include "core/ui/AppStyles.h"
#include "core/ui/controls/FocusableTile.h"
#include "core/ui/fields/TvTextField.h"
#include "core/ui/window/AppWindow.h"
#include "platform/PreferenceStore.h"
#include "settings/ParentalControls.h"
#include "settings/ui/ParentalGate.h"
#include "support/FakeClock.h"
#include "support/WidgetTestHelpers.h"

#include <QApplication>
#include <QTest>

namespace {

// The ways the prompt gets answered. Just rightPin opens the category; unlockShort types three
// characters and presses Unlock, which must count as a refusal.
enum class Entry { rightPin, wrongPin, cancel, back, unlockShort };

// A screen in a window, with the controls under test.
struct GateWindow
{
    // The order of these members matters: parental is constructed from preferences, and window,
    // which is handed the address of clock, is destroyed before it.
    FakeClock clock;
    PreferenceStore preferences;
    ParentalControls parental { preferences };
    AppWindow window;
    QWidget* screen = new QWidget;

    bool show()
    {
        window.setClock(&clock);
        window.navigator().replaceBase(screen);
        return WidgetTest::showAndActivate(&window, QSize(1280, 720));
    }

    // Runs the gate to its answer while driving the prompt, if one opens.
    std::optional<bool> ask(const QString& categoryId, bool kids, std::function<void()> whilePrompted = {})
    {
        // Stays empty until the coroutine finishes, so a gate that does not answer in time gives
        // std::nullopt, which equals neither true nor false and fails the caller's comparison.
        std::optional<bool> answer;
        // The coroutine reaches its captures through the lambda object, so the lambda needs a name
        // that lives on while the coroutine is suspended; calling a temporary lambda would leave
        // the captures dangling.
        auto run
            = [&]() -> QCoro::Task<> { answer = co_await checkCategoryAccess(screen, parental, categoryId, kids); };
        auto task = run();
        // Without a callback there is no wait for a prompt: an unexpected one then stays
        // unanswered and the answer is still empty after five seconds. With a callback but no
        // prompt, the callback is skipped after two seconds.
        if (whilePrompted && QTest::qWaitFor([&] { return window.findChild<ParentalPinPrompt*>() != nullptr; }, 2000))
            whilePrompted();
        (void)QTest::qWaitFor([&] { return answer.has_value(); }, 5000);
        return answer;
    }
    ParentalPinPrompt* prompt() const { return window.findChild<ParentalPinPrompt*>(); }
};

} // namespace

class TestParentalGate : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { AppStyles::setAnimationScale(0); }
    // Runs the event loop for a moment so that deferred deletions of one test's widgets are done
    // before the next test begins.
    void cleanup() { QTest::qWait(10); }

    void pseudoCategoriesAlwaysPass()
    {
        GateWindow w;
        QVERIFY(w.show());
        w.parental.setPin(QStringLiteral("1234"));
        // Both ids are put on the locked list on purpose: they must pass for kids and for other
        // profiles although they are listed and a PIN is set.
        w.parental.saveLockedCategories({ QStringLiteral("__all__"), QStringLiteral("__favorites__") });
        for (const QString& id : { QStringLiteral("__all__"), QStringLiteral("__favorites__") }) {
            QCOMPARE(w.ask(id, true), std::optional<bool>(true));
            QCOMPARE(w.ask(id, false), std::optional<bool>(true));
        }
        QVERIFY(w.window.snackbarText().isEmpty());
        QVERIFY(!w.prompt());
    }

    void kidsProfilesAreRefusedLockedCategoriesLockOnOrOff_data()
    {
        QTest::addColumn<bool>("lockOn");
        QTest::newRow("lock on") << true;
        QTest::newRow("lock off") << false;
    }

    void kidsProfilesAreRefusedLockedCategoriesLockOnOrOff()
    {
        QFETCH(bool, lockOn);
        GateWindow w;
        QVERIFY(w.show());
        w.parental.setPin(QStringLiteral("1234"));
        // Has to follow setPin(), which turns the lock on by itself; in the other order the "lock
        // off" case would run with the lock on.
        w.parental.setEnabled(lockOn);
        w.parental.lockCategory(QStringLiteral("7"));
        // The unlocked category goes first, while the snackbar is still empty, to show that
        // passing says nothing. The refusal after it is what brings the message.
        QCOMPARE(w.ask(QStringLiteral("8"), true), std::optional<bool>(true));
        QVERIFY(w.window.snackbarText().isEmpty());
        QCOMPARE(w.ask(QStringLiteral("7"), true), std::optional<bool>(false));
        QCOMPARE(w.window.snackbarText(), QStringLiteral("This content is not available for kids profiles."));
        QVERIFY(!w.prompt());
    }

    void otherProfilesPassUnlessTheLockIsOnForTheCategory()
    {
        GateWindow w;
        QVERIFY(w.show());
        w.parental.lockCategory(QStringLiteral("7"));
        // The lock is off: no prompt.
        QCOMPARE(w.ask(QStringLiteral("7"), false), std::optional<bool>(true));
        // Setting the PIN turns the lock on, so from here category 8 passes because it is not
        // listed, not because the lock is off.
        w.parental.setPin(QStringLiteral("1234"));
        QCOMPARE(w.ask(QStringLiteral("8"), false), std::optional<bool>(true));
        QVERIFY(!w.prompt());
    }

    void thePinPromptAnswers_data()
    {
        QTest::addColumn<Entry>("entry");
        QTest::addColumn<bool>("opens");
        QTest::addColumn<QString>("language");
        QTest::newRow("right PIN") << Entry::rightPin << true << QStringLiteral("en");
        QTest::newRow("right PIN, Arabic") << Entry::rightPin << true << QStringLiteral("ar");
        QTest::newRow("wrong PIN closes at the fourth character") << Entry::wrongPin << false << QStringLiteral("en");
        QTest::newRow("Cancel") << Entry::cancel << false << QStringLiteral("en");
        QTest::newRow("Back") << Entry::back << false << QStringLiteral("en");
        QTest::newRow("Unlock with three characters") << Entry::unlockShort << false << QStringLiteral("en");
    }

    void thePinPromptAnswers()
    {
        QFETCH(Entry, entry);
        QFETCH(bool, opens);
        QFETCH(QString, language);
        UiLocale::instance().set(QLocale(language));
        GateWindow w;
        QVERIFY(w.show());
        w.parental.setPin(QStringLiteral("2468"));
        w.parental.lockCategory(QStringLiteral("7"));
        const auto answer = w.ask(QStringLiteral("7"), false, [&] {
            ParentalPinPrompt* prompt = w.prompt();
            // A failure here returns from the callback alone. The prompt then stays unanswered,
            // and the comparison of the answer below fails the test.
            QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(prompt->field()));
            switch (entry) {
            case Entry::rightPin:
                // Three digits leave the prompt open for the screenshot; the fourth answers it
                // without Enter or Unlock.
                QTest::keyClicks(prompt->field(), QStringLiteral("246"));
                WidgetTest::saveScreenshot(&w.window, QStringLiteral("parental-pin-prompt-") + language);
                QTest::keyClick(prompt->field(), Qt::Key_8);
                break;
            case Entry::wrongPin:
                QTest::keyClicks(prompt->field(), QStringLiteral("1357"));
                break;
            case Entry::cancel:
                prompt->findChild<FocusableTile*>(QStringLiteral("parentalPinCancel"))->activate();
                break;
            case Entry::back:
                WidgetTest::sendKey(Qt::Key_Escape);
                break;
            case Entry::unlockShort:
                QTest::keyClicks(prompt->field(), QStringLiteral("246"));
                prompt->findChild<FocusableTile*>(QStringLiteral("parentalPinUnlock"))->activate();
                break;
            }
        });
        // Restored before the checks, because a failing QCOMPARE returns at once and would leave
        // Arabic set for the tests that follow.
        UiLocale::instance().set(QLocale(QStringLiteral("en")));
        QCOMPARE(answer, std::optional<bool>(opens));
        QTRY_VERIFY(!w.prompt());
        QVERIFY(w.window.snackbarText().isEmpty());
        // A right PIN is not remembered: the next opening asks again.
        if (opens) {
            bool promptedAgain = false;
            w.ask(QStringLiteral("7"), false, [&] {
                promptedAgain = true;
                w.prompt()->findChild<FocusableTile*>(QStringLiteral("parentalPinCancel"))->activate();
            });
            QVERIFY(promptedAgain);
        }
    }

    void theLockOnWithoutAPinRefusesEveryEntry()
    {
        GateWindow w;
        QVERIFY(w.show());
        // The lock is switched on directly, with no PIN stored. The prompt still opens, and the
        // four digits typed into it must not match the absent PIN.
        w.parental.setEnabled(true);
        w.parental.lockCategory(QStringLiteral("7"));
        const auto answer
            = w.ask(QStringLiteral("7"), false, [&] { QTest::keyClicks(w.prompt()->field(), QStringLiteral("0000")); });
        QCOMPARE(answer, std::optional<bool>(false));
    }

    void aClosedScreenIsRefusedWithoutAPrompt()
    {
        GateWindow w;
        QVERIFY(w.show());
        w.parental.setPin(QStringLiteral("2468"));
        w.parental.lockCategory(QStringLiteral("7"));
        // The window stays open and just the screen is hidden. The refusal is then silent for both
        // kinds of profile, without even the kids message.
        w.screen->hide();
        QCOMPARE(w.ask(QStringLiteral("7"), false), std::optional<bool>(false));
        QCOMPARE(w.ask(QStringLiteral("7"), true), std::optional<bool>(false));
        QVERIFY(!w.prompt());
        QVERIFY(w.window.snackbarText().isEmpty());
    }
};

QTEST_MAIN(TestParentalGate)
#include "tst_ParentalGate.moc"
