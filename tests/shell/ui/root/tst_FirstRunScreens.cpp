/*
 * Drives the add-playlist screen and the disclaimer dialog in a real window with synthetic keys,
 * clicks and resizes, then checks focus, texts, geometry and painted pixels. Tests build a
 * ScreenFixture, which is both the window's owner and the host the screen calls for account
 * checks, pairing and file picking, so a test steers the outcome through the fixture's fields and
 * reads back what the screen asked for. The interface language is shared by the whole process and
 * has to be set before the fixture is built if the screen is to open in it. Screens react through
 * coroutines and the event loop, so results are waited for with QTRY macros, or with settle()
 * where there is no condition to wait on.
 */
#include "core/i18n/Translations.h"
#include "core/i18n/UiLocale.h"
#include "core/i18n/UiTexts.h"
#include "core/ui/AppStyles.h"
#include "core/ui/Theme.h"
#include "core/ui/controls/TvButton.h"
#include "core/ui/controls/TvScrollArea.h"
#include "core/ui/fields/TextField.h"
#include "core/ui/screens/AddPlaylistScreen.h"
#include "core/ui/window/AppWindow.h"
#include "core/ui/window/FileListView.h"
#include "core/ui/window/FileOpenPanel.h"
#include "core/ui/window/FilePicker.h"
#include "core/ui/window/WideLayout.h"
#include "platform/AppException.h"
#include "platform/PreferenceStore.h"
#include "shell/ui/root/DisclaimerDialog.h"
#include "support/FieldReading.h"
#include "support/TaskWait.h"
#include "support/WidgetTestHelpers.h"

#include <QApplication>
#include <QCoroTimer>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QTimer>

namespace {

// The tests take a width above 800 as wide, so 1280 gives the wide layout and narrowSize sits on
// the last narrow width.
const QSize wideSize(1280, 720);
const QSize narrowSize(800, 900);

// A window with the add-playlist screen as its base page, over a provider stand-in.
struct ScreenFixture : AddPlaylistHost
{
    // Declared before the window and so destroyed after it: a page or dialog being torn down with
    // the window still finds its store alive.
    PreferenceStore preferences;
    AppWindow window;
    AddPlaylistScreen* screen = nullptr;
    QList<PlaylistConfig> added;
    // When not empty, checkAccount() throws it as an AppException instead of returning a status.
    QString failure;
    // What a successful check returns. A value such as "Expired" comes back without an exception,
    // so it is the screen that has to turn it into an error.
    QString status = QStringLiteral("Active");
    int phonePairingOpened = 0;
    int remoteOpened = 0;
    // While true, checkAccount() does not finish, which keeps the controller busy for as long as a
    // test needs. Clearing it lets the pending check run on to its failure or status.
    bool holdCheck = false;
    // When set, the real file browser opens there.
    QString browserFolder;

    // The defaults give the common case: opened at first run with the disclaimer already accepted,
    // so no dialog covers the form. Tests of the disclaimer pass (false, false).
    explicit ScreenFixture(bool fromSettings = false, bool accepted = true)
    {
        // Stored before the screen exists, so the screen cannot ask for the disclaimer on an
        // outdated answer. Without acceptance the key is left unwritten rather than set to false,
        // and a test relies on telling the two apart.
        if (accepted)
            preferences.setBool(QStringLiteral("disclaimer_accepted"), true);
        // The fixture passes itself as the host, and configurations the screen hands over are
        // collected in added, where their number shows how many connects went through.
        screen = new AddPlaylistScreen(
            *this, [this](const PlaylistConfig& config) { added << config; }, fromSettings);
        // The screen is the base page, so a navigator depth of 1 means the screen alone and 2
        // means the disclaimer is open over it.
        window.navigator().replaceBase(screen);
    }

    // Runs the real disclaimer logic against the fixture's own store, so the dialog, its focus and
    // the saved answer are the genuine ones.
    QCoro::Task<> showDisclaimer(QWidget* over) override { return showDisclaimerIfNeeded(over, preferences); }
    // Outcome order: wait while held, then throw if a failure is set, else return the status. Both
    // fields are read after the wait, so a test may still change them while the check is pending.
    QCoro::Task<QString> checkAccount(PlaylistConfig) override
    {
        // Polls every 2 ms. Each pass suspends the coroutine and returns to the event loop, so the
        // test can go on sending keys and the window can repaint while the check is open; a
        // blocking wait here would freeze both.
        while (holdCheck) {
            QTimer tick;
            tick.setSingleShot(true);
            tick.start(2);
            co_await tick;
        }
        if (!failure.isEmpty())
            throw AppException(failure);
        co_return QString(status);
    }
    // Counts the call and finishes at once, so a test can see that the button reached the host
    // without any pairing page opening over the form.
    QCoro::Task<> openPhonePairing() override
    {
        ++phonePairingOpened;
        co_return;
    }
    QCoro::Task<> openRemoteControl(std::optional<PairingOffer>) override
    {
        ++remoteOpened;
        co_return;
    }
    // With a folder set this runs the real browser inside the fixture's window and passes on its
    // result, including nullopt for a cancelled pick. Without one it answers at once with a fixed
    // path, and no such file has to exist.
    QCoro::Task<std::optional<QString>> pickPlaylistFile() override
    {
        if (!browserFolder.isEmpty()) {
            auto picking = pickFileToOpen(window, browserFolder);
            co_return co_await std::move(picking);
        }
        // The folders and the space in the name matter: the test expects the title to show "My
        // Channels.m3u", the part after the last slash, unbroken.
        co_return QStringLiteral("/home/user/lists/My Channels.m3u");
    }

    // Returns whether the window was shown and activated. Tests wrap it in QVERIFY because key and
    // focus checks mean nothing in a window that is not active.
    bool show(QSize size) { return WidgetTest::showAndActivate(&window, size); }
    void pickWithBrowser(const QString& folder) { browserFolder = folder; }
    // Runs the event loop for a fixed 30 ms. Used before pictures and measurements, and where a
    // test expects that nothing happens, since there is then no condition a QTRY macro could wait
    // for.
    void settle() { QTest::qWait(30); }
};

// The pixel a focus ring covers: the control's left edge, half-way down.
QColor ringPixel(QWidget& window, QWidget* control)
{
    // Grabs the whole window and maps the point into it, so the pixel includes whatever is painted
    // around or over the control. For a control 48 high at (100, 200) it reads (101, 224). Widget
    // coordinates are used directly as image pixels, which holds at a device pixel ratio of 1.
    const QImage shot = window.grab().toImage();
    return shot.pixelColor(control->mapTo(&window, QPoint(1, control->height() / 2)));
}

// Asks for more than 200 in each channel rather than pure white, which leaves room for blended
// edges: (230, 230, 230) passes, (255, 255, 180) does not.
bool isWhite(const QColor& color)
{
    return color.red() > 200 && color.green() > 200 && color.blue() > 200;
}

// The line of a multi-line field a cursor is on, counting wrapped lines.
int lineOf(const QPlainTextEdit* area, const QTextCursor& caret)
{
    // Counts from 0. The blocks before the caret's add their wrapped lines, then the caret's line
    // within its own block is added: if the first block wraps onto two lines and the caret is on
    // the first line of the second block, the result is 2 + 0 = 2. A block without a layout yet
    // counts as one line. The caret must belong to this field's document, or the loop never meets
    // its block.
    int line = 0;
    for (QTextBlock block = area->document()->begin(); block != caret.block(); block = block.next())
        line += std::max(1, block.layout()->lineCount());
    return line + caret.block().layout()->lineForTextPosition(caret.positionInBlock()).lineNumber();
}

// Where a field draws its label, as a share of its width: the mean x of the pixels the label changes.
double labelCentre(TextField* field)
{
    // Paints the field twice, with its label and without, and averages the x of the pixels that
    // differ. Text, icon and frame are the same in both pictures and cancel out. A mean of 80 in a
    // field 400 wide gives 0.2, so the label lies left of the middle. Returns -1 when the label
    // changes no pixel.
    const QString label = field->label();
    const QImage with = field->grab().toImage();
    field->setLabel(QString());
    const QImage without = field->grab().toImage();
    // The label goes back before anything is measured, so the caller's field is left as it was.
    field->setLabel(label);
    double sum = 0;
    int count = 0;
    // Stops at the smaller of the two pictures, because taking the label away may change the
    // field's size and pixel() must stay inside both images.
    for (int y = 0; y < std::min(with.height(), without.height()); ++y) {
        for (int x = 0; x < std::min(with.width(), without.width()); ++x) {
            if (with.pixel(x, y) != without.pixel(x, y)) {
                sum += x;
                ++count;
            }
        }
    }
    return count ? sum / count / with.width() : -1;
}

// Plays a walk written as "Key focusName[@caretLine]" steps ("'text" types into the focused control) and
// checks where each key left the focus.
void playWalk(const QStringList& steps)
{
    // Steps run in order and each starts from the focus the last one left. A failed check returns
    // from this function only: the failure is recorded, but the calling test goes on after the
    // walk. A key name that is not in this table fails the step's format check.
    static const QHash<QString, Qt::Key> keys = { { QStringLiteral("Up"), Qt::Key_Up },
        { QStringLiteral("Down"), Qt::Key_Down }, { QStringLiteral("Left"), Qt::Key_Left },
        { QStringLiteral("Right"), Qt::Key_Right }, { QStringLiteral("Return"), Qt::Key_Return } };
    // Collects the steps played so far, so a failure message shows the whole path to the wrong
    // focus and not just the last key.
    QString done;
    for (const QString& step : steps) {
        done += step + QStringLiteral(" | ");
        if (step.startsWith(QLatin1Char('\''))) {
            // mid(1) drops the leading quote. The text goes to whatever has the focus, which the
            // step before has just verified; the focus is not checked again afterwards.
            QTest::keyClicks(QApplication::focusWidget(), step.mid(1));
            continue;
        }
        const QStringList parts = step.split(QLatin1Char(' '));
        QVERIFY2(parts.size() == 2 && keys.contains(parts[0]), qPrintable(step));
        WidgetTest::sendKey(keys[parts[0]]);
        const QStringList target = parts[1].split(QLatin1Char('@'));
        // Waits, since the focus may move a moment after the key. A step that expects the focus to
        // stay, such as "Return tab1", passes at once and serves to press the button before the
        // next step.
        QTRY_VERIFY2(QApplication::focusWidget() && QApplication::focusWidget()->objectName() == target[0],
            qPrintable(done + QStringLiteral("focus on ")
                + (QApplication::focusWidget() ? QApplication::focusWidget()->objectName()
                                               : QStringLiteral("nothing"))));
        if (target.size() == 2) {
            // Caret lines exist only for the multi-line address box of the narrow layout. The wide
            // address field is a QLineEdit, so "@" targets in a wide walk would fail here.
            auto* area = qobject_cast<QPlainTextEdit*>(QApplication::focusWidget());
            QVERIFY2(area, qPrintable(done));
            // "last" and "last-N" count from the text's last line, wherever the wrapping puts it.
            const QString line = target[1];
            int expected = 0;
            if (line.startsWith(QLatin1String("last"))) {
                QTextCursor end(area->document());
                end.movePosition(QTextCursor::End);
                expected = lineOf(area, end) + line.mid(4).toInt();
            } else {
                expected = line.toInt();
            }
            // Read once without waiting, unlike the focus, so the caret must already be in place
            // when the focus check passes.
            const int caret = lineOf(area, area->textCursor());
            QVERIFY2(caret == expected, qPrintable(done + QStringLiteral("caret on line %1").arg(caret)));
        }
    }
}

} // namespace

// Qt Test runs the private slots as tests. A slot ending in _data fills the rows for the test of
// the same name, which then runs once for each row, with a fresh fixture each time.
class TestFirstRunScreens : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Set once for the whole run, since no test changes it.
    void initTestCase() { AppStyles::setAnimationScale(0); }
    // Runs after each test and each row, also after a failed one. The locale is a shared
    // singleton, so without this an Arabic row would leave later tests, which compare English
    // texts, in Arabic.
    void cleanup() { UiLocale::instance().set(QLocale(QLocale::English)); }

    void disclaimerShowsOnceAndOnlyEnterOnAgreeClosesIt()
    {
        ScreenFixture f(false, false);
        QVERIFY(f.show(wideSize));
        // The dialog is opened by a coroutine after the window shows, so the depth goes from 1 to
        // 2 some time later and has to be waited for.
        QTRY_COMPARE(f.window.navigator().depth(), 2);
        auto* dialog = f.window.findChild<DisclaimerDialog*>();
        QVERIFY(dialog);
        QTRY_COMPARE(QApplication::focusWidget(), dialog->agreeButton());
        // 500 is the width limit in a wide window; the narrow one is 380.
        QVERIFY(dialog->width() <= 500);
        f.settle();
        WidgetTest::saveScreenshot(&f.window, QStringLiteral("disclaimer-wide"));

        // Neither Back nor a click beside it closes it.
        WidgetTest::sendKey(Qt::Key_Escape);
        QTest::mouseClick(&f.window, Qt::LeftButton, {}, QPoint(5, 5));
        // A wrongly accepted close would need the event loop to show itself. Checking the depth
        // straight after the click could pass before the dialog had gone.
        f.settle();
        QCOMPARE(f.window.navigator().depth(), 2);
        // nullopt means the key was never written, which is stricter than reading false: the
        // refused keys and clicks must leave no answer behind.
        QCOMPARE(f.preferences.getBool(QStringLiteral("disclaimer_accepted")), std::nullopt);

        // The focus is still on the agree button, so Return presses it. The dialog has to close
        // and the acceptance has to be stored as well, or the question would come back at the next
        // start.
        WidgetTest::sendKey(Qt::Key_Return);
        QTRY_COMPARE(f.window.navigator().depth(), 1);
        QCOMPARE(f.preferences.getBool(QStringLiteral("disclaimer_accepted")), true);
    }

    void disclaimerIsNarrowAtExactly800()
    {
        // Guards the boundary: a window exactly 800 wide must count as narrow, so the dialog gets
        // the 380 limit and not 500. A comparison that took 800 as wide would fail the width check
        // below.
        ScreenFixture f(false, false);
        QVERIFY(f.show(narrowSize));
        QTRY_VERIFY(f.window.findChild<DisclaimerDialog*>());
        auto* dialog = f.window.findChild<DisclaimerDialog*>();
        // The dialog can be found among the window's children before it is shown, so visibility is
        // waited for before its width is read.
        QTRY_VERIFY(dialog->isVisible());
        QVERIFY(dialog->width() <= 380);
        f.settle();
        WidgetTest::saveScreenshot(&f.window, QStringLiteral("disclaimer-narrow"));
    }

    // Each row leaves one reason to skip the dialog: opened from settings although nothing was
    // accepted, or opened at first run with the acceptance stored. Either must be enough by
    // itself.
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
        // Gives an unwanted disclaimer time to open before the depth is checked.
        f.settle();
        QCOMPARE(f.window.navigator().depth(), 1);
        QCOMPARE(f.screen->subtitleShown(),
            fromSettings ? QStringLiteral("Add") : QStringLiteral("Add your playlist to get started"));
    }

    void wideLayoutStartsOnThePhoneButton()
    {
        ScreenFixture f;
        QVERIFY(f.show(wideSize));
        QTRY_COMPARE(QApplication::focusWidget(), f.screen->phoneButton());
        // The layouts own different buttons: the accessor of the one that is absent returns null,
        // here remoteButton() and in the narrow layout phoneButton(). Code that uses either must
        // know which layout is up.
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
        // The server field belongs to the Xtream page, so that tab is chosen first; the fixture
        // opens on the address tab.
        f.screen->controller().setTab(AddPlaylistController::Tab::xtream);
        f.screen->serverField()->setFocus();
        WidgetTest::sendKey(Qt::Key_Down);
        QTRY_COMPARE(QApplication::focusWidget(), f.screen->usernameField());
        WidgetTest::sendKey(Qt::Key_Up);
        QTRY_COMPARE(QApplication::focusWidget(), f.screen->serverField());
        // Going up from the form lands on the last tab, number 2, and not on the selected one,
        // which is number 1 here. The walks below expect the same.
        WidgetTest::sendKey(Qt::Key_Up);
        QTRY_COMPARE(QApplication::focusWidget(), f.screen->tabButton(2));
    }

    void arrowsWalkInAndOutOfEveryField_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QStringList>("walk");
        // Starts from tab0, where a narrow screen puts the focus. Moving to a tab does not select
        // it, so "Return tab1" is needed before Down can reach the Xtream fields.
        const QStringList narrowXtream
            = { "Right tab1", "Return tab1", "Down serverField", "Down usernameField", "Down passwordField",
                  "Down connectButton", "Up passwordField", "Up usernameField", "Up serverField", "Up tab2" };
        QTest::newRow("narrow url, empty") << QSize(800, 600) << "en"
                                           << QStringList { "Down urlField@0", "Down connectButton", "Down useAsRemote",
                                                  "Up connectButton", "Up urlField@0", "Up tab2" };
        // Enter starts a second line; the arrows cross it inside the field before they leave it.
        QTest::newRow("narrow url, two lines")
            << QSize(800, 600) << "en"
            << QStringList { "Down urlField@0", "'http://a.example/one", "Return urlField@1", "'two", "Up urlField@0",
                   "Up tab2", "Down urlField@0", "Down urlField@1", "Down connectButton", "Up urlField@1",
                   "Up urlField@0", "Up tab2" };
        // A long link wraps: its wrapped lines count as lines.
        QTest::newRow("narrow url, wrapped")
            << QSize(800, 600) << "en"
            << QStringList { "Down urlField@0",
                   "'http://provider.example:8080/get.php?username=someone&password=secret&type=m3u_plus",
                   "Down connectButton", "Up urlField@last", "Up urlField@last-1" };
        QTest::newRow("narrow xtream") << QSize(800, 600) << "en" << narrowXtream;
        // The tab bar is mirrored in Arabic, so Left is the key that leads from tab0 to tab1. The
        // vertical part is the same as in English.
        QTest::newRow("narrow xtream, arabic")
            << QSize(800, 600) << "ar"
            << QStringList { "Left tab1", "Return tab1", "Down serverField", "Down usernameField", "Down passwordField",
                   "Down connectButton", "Up passwordField", "Up usernameField", "Up serverField", "Up tab2" };
        // A wide walk starts on the phone button, and Down leads to the middle tab. Since that
        // only moves the focus, the address page is still open and the next Down reaches urlField;
        // the Xtream row presses Return first. Going up from the tabs ends at addFromPhone.
        QTest::newRow("wide url") << wideSize << "en"
                                  << QStringList { "Down tab1", "Down urlField", "Down connectButton", "Up urlField",
                                         "Up tab2", "Up addFromPhone" };
        QTest::newRow("wide xtream") << wideSize << "en"
                                     << QStringList { "Down tab1", "Return tab1", "Down serverField",
                                            "Down usernameField", "Down passwordField", "Down connectButton",
                                            "Up passwordField", "Up usernameField", "Up serverField", "Up tab2" };
    }
    // The arrows alone reach every field of the form and leave it again, in both layouts.
    void arrowsWalkInAndOutOfEveryField()
    {
        QFETCH(QSize, size);
        QFETCH(QString, language);
        QFETCH(QStringList, walk);
        // Set before the fixture, so the screen is built in this language rather than switched to
        // it.
        UiLocale::instance().set(QLocale(language));
        ScreenFixture f;
        QVERIFY(f.show(size));
        QTRY_COMPARE(
            QApplication::focusWidget(), size.width() > 800 ? f.screen->phoneButton() : f.screen->tabButton(0));
        // Waiting for the first focus above is what makes the walks repeatable: their first step
        // assumes the phone button when wide and tab0 when narrow.
        playWalk(walk);
        f.settle();
        QString name = QString::fromLatin1(QTest::currentDataTag());
        // The comma is replaced first: "narrow url, empty" becomes "narrow url-empty" and then
        // "narrow-url-empty". Replacing the spaces first would leave the comma in the file name.
        name.replace(QLatin1String(", "), QLatin1String("-")).replace(QLatin1Char(' '), QLatin1Char('-'));
        WidgetTest::saveScreenshot(&f.window, QStringLiteral("add-playlist-walk-") + name);
    }

    void screenTextsFollowTheLanguage_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("fromSettings");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QStringList>("english");
        // Texts that read the same in every language ("URL", "Xtream", the product's name) are left out.
        const QStringList common = { "Add Playlist", "Paste your M3U or Xtream URL", "Playlist URL", "File",
            "Server URL", "Username", "Password", "Import a local M3U playlist file", "Browse for M3U file",
            "Supports .m3u and .m3u8 files", "Connect" };
        // Each list has to match what its layout shows exactly, because the English run expects to
        // find the whole list. Texts that belong to one layout stay out of common.
        const QStringList wide = common
            + QStringList { "Stream Your Media",
                  "Typing a URL with the remote is painful — pair your phone and send it across instead.",
                  "Add from your phone", "Show a QR code, scan it with your phone, and send the playlist over",
                  "or enter manually" };
        // "Add" is the subtitle when the screen is opened from settings, which is why the narrow
        // rows pass true for fromSettings.
        const QStringList narrow = common + QStringList { "Add", "Use this phone as a remote instead" };
        for (const QString language : { "fr", "ar" }) {
            QTest::newRow(qPrintable("wide " + language)) << wideSize << false << language << wide;
            QTest::newRow(qPrintable("narrow, from settings, " + language))
                << QSize(800, 600) << true << language << narrow;
        }
    }
    // Every text of the form is the table's: the English ones as written, none left over in another language,
    // both when the screen opens in that language and when the language changes under it.
    void screenTextsFollowTheLanguage()
    {
        QFETCH(QSize, size);
        QFETCH(bool, fromSettings);
        QFETCH(QString, language);
        QFETCH(QStringList, english);
        // findChildren also returns hidden widgets, so the pages of unselected tabs are read too,
        // for example the file page's "Browse for M3U file" while the address tab is open. Field
        // labels are asked for separately through fieldLabel().
        auto shownTexts = [](AddPlaylistScreen* screen) {
            QStringList texts;
            for (auto* label : screen->findChildren<QLabel*>())
                texts << label->text();
            for (auto* button : screen->findChildren<TvButton*>())
                texts << button->text();
            // The casts give the list's elements one common type; the braces could not deduce it
            // from the different field classes.
            for (QWidget* field : { screen->urlField(), static_cast<QWidget*>(screen->serverField()),
                     static_cast<QWidget*>(screen->usernameField()), static_cast<QWidget*>(screen->passwordField()) })
                texts << AddPlaylistScreen::fieldLabel(field);
            return texts;
        };
        // Keeps the order of the expected list, so in English the result can be compared with that
        // list directly: a missing text makes it shorter. In another language it has to be empty.
        auto englishLeft = [&](AddPlaylistScreen* screen) {
            QStringList left;
            const QStringList shown = shownTexts(screen);
            for (const QString& text : english) {
                if (shown.contains(text))
                    left << text;
            }
            return left;
        };
        // Compares the first and last tab's left edges: the first tab lies right of the last one
        // only when the bar runs from right to left.
        auto mirrored = [](AddPlaylistScreen* screen) {
            return screen->tabButton(0)->mapTo(screen, QPoint(0, 0)).x()
                > screen->tabButton(2)->mapTo(screen, QPoint(0, 0)).x();
        };
        const QString layout = size.width() > 800 ? QStringLiteral("wide") : QStringLiteral("narrow");
        {
            // In a block of its own, so this window is gone before the second fixture opens its
            // own in the new language.
            ScreenFixture f(fromSettings);
            QVERIFY(f.show(size));
            QCOMPARE(englishLeft(f.screen), english);
            QVERIFY(!mirrored(f.screen));
            f.settle();
            WidgetTest::saveScreenshot(&f.window, QStringLiteral("add-playlist-texts-%1-en").arg(layout));
            // Switches while the screen is open. The texts are compared at once, so they must
            // follow within this call, while the mirrored positions may need a layout pass and are
            // waited for.
            UiLocale::instance().set(QLocale(language));
            QCOMPARE(englishLeft(f.screen), QStringList());
            QTRY_COMPARE(mirrored(f.screen), language == QLatin1String("ar"));
        }
        // The second half opens the screen with the language already set, which takes the path of
        // building the form rather than updating it.
        ScreenFixture f(fromSettings);
        QVERIFY(f.show(size));
        QCOMPARE(englishLeft(f.screen), QStringList());
        QTRY_COMPARE(mirrored(f.screen), language == QLatin1String("ar"));
        f.settle();
        WidgetTest::saveScreenshot(&f.window, QStringLiteral("add-playlist-texts-%1-%2").arg(layout, language));
        f.screen->controller().setTab(AddPlaylistController::Tab::xtream);
        f.settle();
        // A field's label starts at the side of its icon: on the right in Arabic.
        const double labelAt = labelCentre(static_cast<TextField*>(f.screen->usernameField()));
        QVERIFY2(language == QLatin1String("ar") ? labelAt > 0.5 : labelAt < 0.5, qPrintable(QString::number(labelAt)));
        WidgetTest::saveScreenshot(&f.window, QStringLiteral("add-playlist-texts-%1-xtream-%2").arg(layout, language));
        f.screen->controller().setTab(AddPlaylistController::Tab::file);
        f.settle();
        WidgetTest::saveScreenshot(&f.window, QStringLiteral("add-playlist-texts-%1-file-%2").arg(layout, language));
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
        // Pressed on the button rather than set through the controller, so the link from tab
        // button to controller is tested as well.
        WidgetTest::sendKey(Qt::Key_Return);
        QCOMPARE(f.screen->controller().tab(), AddPlaylistController::Tab::xtream);
        f.screen->tabButton(0)->setFocus();
        WidgetTest::sendKey(Qt::Key_Return);
        // The typed address has to survive both switches, to Xtream and back; a page that cleared
        // or rebuilt its field without the controller's text would lose it.
        QCOMPARE(f.screen->controller().urlText(), QStringLiteral("http://x/a.m3u"));
        f.settle();
        WidgetTest::saveScreenshot(&f.window, QStringLiteral("add-playlist-narrow"));
    }

    // Each tab's page stands right under the tab bar and Connect right under the page: from the tab bar down to
    // Connect every element is as tall as it needs and the next follows at the form's spacing, no more. The
    // wrapped texts are whole. Wide, the centred form stays where it is when the tab changes.
    void theTabsPageFollowsTheTabBarWithoutAGap_data()
    {
        // The helper supplies the language and size columns fetched by the test. The sizes cover
        // one narrow and one wide window.
        WidgetTest::addLanguageAndSizeRows(
            { QStringLiteral("en"), QStringLiteral("ar") }, { QSize(800, 600), QSize(1920, 1080) });
    }

    void theTabsPageFollowsTheTabBarWithoutAGap()
    {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        UiLocale::instance().set(QLocale(language));
        ScreenFixture f;
        QVERIFY(f.show(size));
        f.settle();
        const bool wide = size.width() > 800;
        // Measured in window coordinates, so that widgets with different parents can be compared
        // with each other.
        auto top = [&](const QWidget* w) { return w->mapTo(&f.window, QPoint(0, 0)).y(); };
        // One past the last row, so two widgets that touch have a distance of 0.
        auto bottom = [&](const QWidget* w) { return top(w) + w->height(); };
        // The larger of the minimum height and the natural height. Wrapping texts are asked for
        // their height at the current width, as their size hint would not fit the way they are
        // wrapped now. A minimum of 56 with a hint of 48 gives 56.
        auto needs = [](const QWidget* w) {
            return std::max(
                w->minimumHeight(), w->hasHeightForWidth() ? w->heightForWidth(w->width()) : w->sizeHint().height());
        };
        QWidget* tabBar = f.screen->tabButton(0)->parentWidget();
        // Taken once, before any tab is pressed, as the reference the wide layout is compared with
        // after each change.
        const int tabBarTop = top(tabBar);
        const int spacing = theme().space.m;

        // The position in this list is also the tab number used below: 0 is the address page, 1
        // the Xtream page.
        const QList<QList<QWidget*>> pages {
            { f.screen->findChild<QWidget*>(QStringLiteral("pasteUrlLine")), f.screen->urlField() },
            { f.screen->serverField(), f.screen->usernameField(), f.screen->passwordField() },
        };
        for (int tab = 0; tab < pages.size(); ++tab) {
            f.screen->tabButton(tab)->setFocus();
            WidgetTest::sendKey(Qt::Key_Return);
            f.settle();
            WidgetTest::saveScreenshot(
                &f.window, QStringLiteral("add-playlist-tab%1-%2-%3").arg(tab).arg(language).arg(size.width()));
            const QList<QWidget*> column
                = QList<QWidget*> { tabBar } + pages[tab] + QList<QWidget*> { f.screen->connectButton() };
            for (int i = 0; i < column.size(); ++i) {
                const QWidget* w = column[i];
                const QString where = QStringLiteral("tab %1, %2: %3-%4, needs %5")
                                          .arg(tab)
                                          .arg(w->objectName())
                                          .arg(top(w))
                                          .arg(bottom(w))
                                          .arg(needs(w));
                // The extra pixel allows for rounding in the layout. With a spacing of 16, a gap
                // of 17 still passes below and 18 fails. The first element, the tab bar, has
                // nothing above it and is checked for height only.
                QVERIFY2(w->height() <= needs(w) + 1, qPrintable(where));
                if (i > 0)
                    QVERIFY2(top(w) - bottom(column[i - 1]) <= spacing + 1, qPrintable(where));
            }
            if (wide)
                QCOMPARE(top(tabBar), tabBarTop);
            // The wrapped texts stand as tall as their lines need.
            for (const QLabel* label : f.screen->findChildren<QLabel*>()) {
                // isVisibleTo() leaves out labels on the pages of other tabs, whose sizes need not
                // be up to date while they are hidden.
                if (label->isVisibleTo(f.screen) && label->wordWrap())
                    QVERIFY2(label->height() >= label->heightForWidth(label->width()), qPrintable(label->text()));
            }
            QVERIFY(f.screen->connectButton()->height() >= f.screen->connectButton()->sizeHint().height());
        }
    }

    void failureShowsUnderTheForm()
    {
        ScreenFixture f;
        // The check itself succeeds here, and it is the returned status that makes the screen show
        // an error instead of adding the playlist.
        f.status = QStringLiteral("Expired");
        QVERIFY(f.show(wideSize));
        f.screen->controller().setTab(AddPlaylistController::Tab::xtream);
        f.screen->serverField()->setText(QStringLiteral("prov.example:8080"));
        f.screen->usernameField()->setText(QStringLiteral("alice"));
        f.screen->passwordField()->setText(QStringLiteral("secret"));
        f.screen->passwordField()->setFocus();
        // Return in the last field submits the form, without going to Connect first.
        WidgetTest::sendKey(Qt::Key_Return);
        QTRY_COMPARE(f.screen->errorShown(), QStringLiteral("Account is not active or expired."));
        // The controller must be free again after a failure, or the user could not correct the
        // entry and try again.
        QVERIFY(!f.screen->controller().busy());
        f.settle();
        WidgetTest::saveScreenshot(&f.window, QStringLiteral("add-playlist-failure"));
    }

    void busyScreenIgnoresConnectButStillOpensThePhonePairing()
    {
        ScreenFixture f;
        // Must be set before the first Return: otherwise the check would finish at once and the
        // busy state could pass unseen.
        f.holdCheck = true;
        QVERIFY(f.show(wideSize));
        f.screen->controller().setUrlText(QStringLiteral("http://x/a.m3u"));
        f.screen->connectButton()->setFocus();
        WidgetTest::sendKey(Qt::Key_Return);
        QTRY_VERIFY(f.screen->controller().busy());
        // This second press falls while the first check is still held and has to be dropped. The
        // count of one added playlist at the end covers both presses.
        WidgetTest::sendKey(Qt::Key_Return);
        f.screen->phoneButton()->setFocus();
        WidgetTest::sendKey(Qt::Key_Return);
        // The pairing opens while the account check is still held, so being busy blocks Connect
        // but not this button.
        QTRY_COMPARE(f.phonePairingOpened, 1);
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
        // The controller keeps the full path, since that is needed to read the file; the
        // shortening happens only in the title.
        QTRY_COMPARE(f.screen->controller().pickedFile(), QStringLiteral("/home/user/lists/My Channels.m3u"));
        auto* title = f.screen->findChild<QLabel*>(QStringLiteral("browseTitle"));
        QCOMPARE(title->text(), QStringLiteral("My Channels.m3u"));
    }

    void focusedButtonsShowAWhiteRing()
    {
        // The accent buttons ("I Agree", "Connect") show their focus as a white ring around the fill.
        ScreenFixture f(false, false);
        QVERIFY(f.show(wideSize));
        auto* dialog = f.window.findChild<DisclaimerDialog*>();
        // Looks the dialog up again on each try and keeps the result, because the first lookup can
        // come before the dialog exists.
        QTRY_VERIFY(dialog = f.window.findChild<DisclaimerDialog*>());
        QTRY_COMPARE(QApplication::focusWidget(), dialog->agreeButton());
        f.settle();
        QVERIFY2(isWhite(ringPixel(f.window, dialog->agreeButton())), "I Agree");
        // The dialog has to be closed first, as it covers the form and holds the focus.
        WidgetTest::sendKey(Qt::Key_Return);
        QTRY_COMPARE(f.window.navigator().depth(), 1);

        f.screen->connectButton()->setFocus();
        f.settle();
        QVERIFY2(isWhite(ringPixel(f.window, f.screen->connectButton())), "Connect");
        WidgetTest::saveScreenshot(&f.window, QStringLiteral("add-playlist-connect-focused"));
        f.screen->phoneButton()->setFocus();
        f.settle();
        // The counter-check: the same pixel must stop being white once the focus has moved on.
        // Without it a button with a white edge at all times would pass.
        QVERIFY(!isWhite(ringPixel(f.window, f.screen->connectButton())));
    }

    void disclaimerFitsOrScrollsByKeys_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("language");
        QTest::newRow("1920x1080 english") << QSize(1920, 1080) << "en";
        QTest::newRow("1920x1080 arabic") << QSize(1920, 1080) << "ar";
        QTest::newRow("1280x720 english") << QSize(1280, 720) << "en";
        QTest::newRow("1280x720 arabic") << QSize(1280, 720) << "ar";
        // The two last rows are lower than 720, so they skip the demand that the text shows in
        // full; at 420 it is even required to scroll.
        QTest::newRow("1280x420") << QSize(1280, 420) << "en";
        QTest::newRow("800x600") << QSize(800, 600) << "en";
    }
    void disclaimerFitsOrScrollsByKeys()
    {
        QFETCH(QSize, size);
        QFETCH(QString, language);
        UiLocale::instance().set(QLocale(language));
        ScreenFixture f(false, false);
        QVERIFY(f.show(size));
        QTRY_VERIFY(f.window.findChild<DisclaimerDialog*>());
        auto* dialog = f.window.findChild<DisclaimerDialog*>();
        QTRY_COMPARE(QApplication::focusWidget(), dialog->agreeButton());
        f.settle();
        // The panel the user sees, frame included, keeps the table's limits, grown with the window as its text is.
        auto* panel = dialog->parentWidget();
        // The limits grow with the window's scale: were it 1.5, the wide limit of 500 would become
        // 750. The height may take at most 85% of the window, which is 612 of 720.
        const qreal scale = Theme::scaleFor(size);
        const int widest = qRound((size.width() > 800 ? 500 : 380) * scale);
        QVERIFY2(panel->width() <= widest, qPrintable(QString::number(panel->width())));
        QVERIFY(panel->height() <= qRound(size.height() * 0.85));
        // Where a window is as tall as a TV's or a plain one, the whole text shows without scrolling.
        if (size.height() >= 720) {
            // Together with the check above this pins the width to within 2 pixels below its
            // limit, so the panel uses the room it is given where the window is tall enough.
            QVERIFY2(panel->width() >= widest - 2, qPrintable(QString::number(panel->width())));
            QCOMPARE(dialog->bodyArea()->verticalScrollBar()->maximum(), 0);
        }
        // Down reaches the end of the text (at once when it fits); the focus stays on the button.
        QScrollBar* bar = dialog->bodyArea()->verticalScrollBar();
        // Ends at the bottom of the text or after 40 presses, so a bar that does not move fails
        // the comparison below instead of looping forever. When the text fits, both values are 0
        // and no key is sent.
        for (int i = 0; i < 40 && bar->value() < bar->maximum(); ++i)
            WidgetTest::sendKey(Qt::Key_Down);
        QCOMPARE(bar->value(), bar->maximum());
        QCOMPARE(QApplication::focusWidget(), dialog->agreeButton());
        auto* body = dialog->findChild<QLabel*>(QStringLiteral("disclaimerBody"));
        // The part of the text that is really in view. A body 600 high at y = -200 in a viewport
        // 400 high ends at row 399, and the check asks for at least 600 - 200 - 2 = 398. The 2
        // covers QRect::bottom() being the last row inside the rectangle, plus one pixel of
        // rounding.
        const QRect shown = QRect(body->mapTo(dialog->bodyArea()->viewport(), QPoint(0, 0)), body->size())
                                .intersected(dialog->bodyArea()->viewport()->rect());
        // The last line is in view.
        QVERIFY(shown.bottom() >= body->height() + body->mapTo(dialog->bodyArea()->viewport(), QPoint(0, 0)).y() - 2);
        f.settle();
        WidgetTest::saveScreenshot(
            &f.window, QStringLiteral("disclaimer-end-%1x%2-%3").arg(size.width()).arg(size.height()).arg(language));
        if (size.height() < 500)
            QVERIFY(bar->maximum() > 0); // too low to fit: it scrolled
        WidgetTest::sendKey(Qt::Key_Up);
        // When there was something to scroll, one Up must leave the end again; when the text fits
        // there is nowhere to go.
        QVERIFY(bar->maximum() == 0 || bar->value() < bar->maximum());
    }

    void resizingKeepsTheFocusedControlAndThemedScrollBars()
    {
        ScreenFixture f;
        QVERIFY(f.show(wideSize));
        f.screen->connectButton()->setFocus();
        // Crosses from wide to narrow with a control focused. The comparison below asks the screen
        // for its button again, so it holds whether the layout moved the old button or made a new
        // one.
        f.window.resize(800, 600);
        QTRY_VERIFY(!WideLayout::isWide(f.screen));
        QTRY_COMPARE(QApplication::focusWidget(), f.screen->connectButton());
        QVERIFY(f.screen->remoteButton());
        f.settle();
        WidgetTest::saveScreenshot(&f.window, QStringLiteral("add-playlist-800x600"));
        // The scroll bar of the narrow form is the theme's.
        auto* scroll = f.screen->findChild<TvScrollArea*>();
        QVERIFY(scroll);
        QCOMPARE(scroll->verticalScrollBar()->sizeHint().width(), theme().scrollBar.thickness);
        // The last control keeps a margin above the window's bottom edge when scrolled into view.
        f.screen->remoteButton()->setFocus();
        f.settle();
        // The point just below the button, so the distance is the free strip under it: a button
        // ending at 588 in a window 600 high leaves 12, and at least 8 is required.
        const QPoint bottom = f.screen->remoteButton()->mapTo(&f.window, QPoint(0, f.screen->remoteButton()->height()));
        QVERIFY2(f.window.height() - bottom.y() >= 8, qPrintable(QString::number(f.window.height() - bottom.y())));

        // The way back, from narrow to wide, is tried with a field on another tab, so both the
        // chosen tab and the focus inside its page have to survive the change.
        f.screen->controller().setTab(AddPlaylistController::Tab::xtream);
        f.screen->usernameField()->setFocus();
        f.window.resize(wideSize);
        QTRY_VERIFY(WideLayout::isWide(f.screen));
        QTRY_COMPARE(QApplication::focusWidget(), f.screen->usernameField());
    }

    void fieldsTakeNoEditsWhileConnecting()
    {
        ScreenFixture f;
        f.holdCheck = true;
        // Used only once the hold is released, so this one check gives first the busy phase and
        // then the failed one.
        f.failure = QStringLiteral("HTTP 401 from provider: Unauthorized");
        QVERIFY(f.show(wideSize));
        f.screen->urlField()->setFocus();
        QTest::keyClicks(f.screen->urlField(), QStringLiteral("http://first/a.m3u"));
        WidgetTest::sendKey(Qt::Key_Return);
        QTRY_VERIFY(f.screen->controller().busy());
        QTest::keyClicks(f.screen->urlField(), QStringLiteral("xyz"));
        WidgetTest::sendKey(Qt::Key_Backspace);
        // The cast works because the wide layout uses a single-line address field. Neither the
        // typed letters nor Backspace may change the text being checked.
        QCOMPARE(qobject_cast<QLineEdit*>(f.screen->urlField())->text(), QStringLiteral("http://first/a.m3u"));
        // Qt takes the focus away from a widget that is disabled, so the edits have to be refused
        // in a way that leaves the field enabled.
        QCOMPARE(QApplication::focusWidget(), f.screen->urlField());
        f.holdCheck = false;
        // Released, the check throws, and the controller has to leave its busy state on that path
        // too, not just after a success.
        QTRY_VERIFY(!f.screen->controller().busy());
        QVERIFY(!f.screen->errorShown().isEmpty());
        // Editable again once the check is over.
        QTest::keyClicks(f.screen->urlField(), QStringLiteral("x"));
        QCOMPARE(qobject_cast<QLineEdit*>(f.screen->urlField())->text(), QStringLiteral("http://first/a.m3ux"));
    }

    void typedFieldsKeepTheirLabels_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("language");
        QTest::newRow("wide english") << wideSize << "en";
        QTest::newRow("wide arabic") << wideSize << "ar";
        QTest::newRow("narrow english") << narrowSize << "en";
        QTest::newRow("narrow arabic") << narrowSize << "ar";
    }
    void typedFieldsKeepTheirLabels()
    {
        QFETCH(QSize, size);
        QFETCH(QString, language);
        UiLocale::instance().set(QLocale(language));
        ScreenFixture f;
        QVERIFY(f.show(size));
        f.screen->controller().setTab(AddPlaylistController::Tab::xtream);
        // The expected labels are looked up after the language is set, so each row compares with
        // the texts of its own language.
        const QList<QPair<QLineEdit*, QString>> fields = {
            { f.screen->serverField(), translate(QStringLiteral("login.server")) },
            { f.screen->usernameField(), translate(QStringLiteral("login.username")) },
            { f.screen->passwordField(), translate(QStringLiteral("login.password")) },
        };
        for (const auto& [field, label] : fields) {
            field->setFocus();
            QTest::keyClicks(field,
                field == f.screen->serverField() ? QStringLiteral("prov.example:8080") : QStringLiteral("alice"));
            QCOMPARE(AddPlaylistScreen::fieldLabel(field), label);
        }
        // The password field was given "alice", so five bullets must show: the length is visible,
        // the letters are not.
        QCOMPARE(f.screen->passwordField()->displayText(), QString(5, QChar(0x2022)));
        f.screen->usernameField()->setFocus();
        f.settle();
        // Every field has the height its text and label need (none squeezed, its text cut at the bottom), and the
        // button below stays below them.
        for (const auto& [field, label] : fields)
            QCOMPARE(field->height(), field->sizeHint().height());
        auto* connect = f.screen->findChild<QWidget*>(QStringLiteral("connectButton"));
        QVERIFY(connect);
        // Compares Connect's top with the row just below the password field, both in window
        // coordinates, and fails if they touch or overlap.
        QVERIFY(connect->mapTo(&f.window, QPoint(0, 0)).y()
            > f.screen->passwordField()->mapTo(&f.window, QPoint(0, f.screen->passwordField()->height())).y());
        const QString layout = size.width() > 800 ? QStringLiteral("wide") : QStringLiteral("narrow");
        WidgetTest::saveScreenshot(&f.window, QStringLiteral("add-playlist-%1-xtream-typed-%2").arg(layout, language));
        f.screen->controller().setTab(AddPlaylistController::Tab::url);
        f.screen->urlField()->setFocus();
        QTest::keyClicks(f.screen->urlField(), QStringLiteral("http://prov.example/get.php?username=a&password=b"));
        QCOMPARE(AddPlaylistScreen::fieldLabel(f.screen->urlField()), translate(QStringLiteral("login.playlistUrl")));
        f.settle();
        WidgetTest::saveScreenshot(&f.window, QStringLiteral("add-playlist-%1-url-typed-%2").arg(layout, language));
    }

    // The narrow address box's example address breaks onto its lines where the address itself would when typed,
    // and so shows whole, at the edge the typed address keeps, instead of breaking only between words, which it
    // has none of, and running past the box's edge.
    void theUrlHintShowsWholeInItsBox_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("English") << QStringLiteral("en");
        QTest::newRow("Arabic") << QStringLiteral("ar");
    }
    void theUrlHintShowsWholeInItsBox()
    {
        QFETCH(QString, language);
        UiLocale::instance().set(QLocale(language));
        ScreenFixture f;
        // Needs the narrow layout: only there is the address field a QPlainTextEdit, which the
        // cast below depends on.
        QVERIFY(f.show(QSize(800, 600)));
        auto* area = qobject_cast<QPlainTextEdit*>(f.screen->urlField());
        QVERIFY(area);
        // No caret in the box while it is read.
        f.screen->tabButton(0)->setFocus();
        f.settle();
        QCOMPARE(area->placeholderText(), UiTexts::playlistUrlHint());
        WidgetTest::saveScreenshot(&f.window, QStringLiteral("add-playlist-url-hint-800x600-") + language);
        // Only the viewport is grabbed, so the frame and the icon beside it stay out of the
        // picture. The same area is taken with the hint and without it, and what differs is the
        // hint's own ink.
        const QRect box = area->viewport()->geometry();
        const QImage hint = area->grab(box).toImage();
        area->setPlaceholderText(QString());
        const QImage empty = area->grab(box).toImage();
        // Adds up the differences of the three channels. A change of 30 in each makes 90 and does
        // not count, 31 in each makes 93 and does, so faint edge smoothing is ignored.
        const auto inkAt = [&](int x, int y) {
            const QColor a = hint.pixelColor(x, y);
            const QColor b = empty.pixelColor(x, y);
            return qAbs(a.red() - b.red()) + qAbs(a.green() - b.green()) + qAbs(a.blue() - b.blue()) > 90;
        };
        // Each line's ink: the columns and rows it spans, top to bottom.
        QList<QRect> lines;
        // Groups rows of ink into lines of text: a row without ink ends a line and the next row
        // with ink starts a new one. Ink in rows 10 to 20 and 30 to 40 gives two rectangles.
        bool inLine = false;
        for (int y = 0; y < hint.height(); ++y) {
            // Starting with left past the end and right at -1 lets min and max find the span;
            // right is still negative if the row had no ink.
            int left = hint.width();
            int right = -1;
            for (int x = 0; x < hint.width(); ++x) {
                if (inkAt(x, y)) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
            }
            if (right < 0) {
                inLine = false;
                continue;
            }
            if (!inLine)
                lines.append(QRect(QPoint(left, y), QPoint(right, y)));
            // Widens the line's rectangle to take in this row, so at the end it spans the
            // outermost ink in both directions.
            lines.last() |= QRect(QPoint(left, y), QPoint(right, y));
            inLine = true;
        }
        QStringList parts;
        for (const QRect& line : std::as_const(lines))
            parts << QStringLiteral("x %1-%2 y %3-%4")
                         .arg(line.left())
                         .arg(line.right())
                         .arg(line.top())
                         .arg(line.bottom());
        const QString seen = QStringLiteral("in %1x%2: %3").arg(hint.width()).arg(hint.height()).arg(parts.join(", "));
        // The hint has to break onto at least two lines, otherwise it would prove nothing about
        // wrapping. This also makes sure that lines.first() exists below.
        QVERIFY2(lines.size() > 1, qPrintable(seen));
        // Inside the text's margins on both sides, and above the box's bottom: no line cut at an edge.
        const int margin = int(area->document()->documentMargin());
        const bool arabic = language == QLatin1String("ar");
        for (const QRect& line : std::as_const(lines)) {
            QVERIFY2(line.left() >= margin - 1 && line.right() <= hint.width() - margin, qPrintable(seen));
            // Ink on the very last row would suggest a line cut off by the bottom edge, so the
            // last row must stay empty.
            QVERIFY2(line.bottom() < hint.height() - 1, qPrintable(seen));
            // Every line starts at the edge the typed address starts at: the right one on an Arabic page.
            const int start = arabic ? lines.first().right() - line.right() : line.left() - lines.first().left();
            // The difference from the first line's starting edge. Two pixels are allowed because
            // letters leave differing amounts of space beside their ink.
            QVERIFY2(qAbs(start) <= 2, qPrintable(seen));
        }
        // The address itself, typed, takes as many lines and fits the box as whole: it needs no scrolling.
        area->setPlainText(UiTexts::playlistUrlHint());
        f.settle();
        WidgetTest::saveScreenshot(&f.window, QStringLiteral("add-playlist-url-typed-800x600-") + language);
        // The address has no line break, so it is a single block and its layout's line count is
        // the number of wrapped lines. It must equal the number of ink lines found in the hint.
        QCOMPARE(area->document()->firstBlock().layout()->lineCount(), lines.size());
        QVERIFY(!area->verticalScrollBar()->isVisible());
    }

    // Addresses, user names and passwords read left to right in Arabic too ("?", "&", "/" and ":" where they were
    // typed), standing at the right edge under their label, as the Arabic texts around them do.
    void addressFieldsReadLeftToRight_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("field");
        // Two sizes, two languages and four fields make 16 rows. The English ones confirm that the
        // same checks hold when nothing is mirrored.
        for (const auto& [size, layout] :
            { std::pair { QSize(800, 600), "800x600" }, std::pair { wideSize, "1280x720" } })
            for (const char* language : { "ar", "en" })
                for (const char* field : { "urlField", "serverField", "usernameField", "passwordField" })
                    QTest::newRow(qPrintable(QStringLiteral("%1 %2 %3").arg(language, layout, field)))
                        << size << language << field;
    }
    void addressFieldsReadLeftToRight()
    {
        QFETCH(QSize, size);
        QFETCH(QString, language);
        QFETCH(QString, field);
        UiLocale::instance().set(QLocale(language));
        ScreenFixture f;
        QVERIFY(f.show(size));
        const bool url = field == QLatin1String("urlField");
        // A field is visible only on its own tab, and it is found below by its object name, which
        // is what the rows carry.
        f.screen->controller().setTab(url ? AddPlaylistController::Tab::url : AddPlaylistController::Tab::xtream);
        auto* editor = f.screen->findChild<QWidget*>(field);
        QVERIFY(editor);
        QTRY_VERIFY(editor->isVisible());
        editor->setFocus();
        // The signs in this text have no strong direction of their own, so in a right-to-left
        // paragraph they would be placed on the wrong side of their neighbours; the slash at the
        // end would jump to the front.
        QTest::keyClicks(editor, QStringLiteral("http://127.0.0.1:8080/get.php?username=a&password=b/"));
        f.settle();
        const bool arabic = language == QLatin1String("ar");
        QCOMPARE(f.screen->layoutDirection(), arabic ? Qt::RightToLeft : Qt::LeftToRight);
        // The page is mirrored in Arabic but the editor keeps its own direction, so a change that
        // lets the field inherit the page's direction breaks this.
        QCOMPARE(editor->layoutDirection(), Qt::LeftToRight);
        const FieldReading::Reading reading = FieldReading::of(editor);
        QVERIFY2(
            reading.start < reading.end, qPrintable(QStringLiteral("%1 .. %2").arg(reading.start).arg(reading.end)));
        // The outer edge of the text: its end in Arabic, its start in English. Comparing the
        // result with arabic tests both cases in one line, as the edge must be in the right half
        // for Arabic and must not be for English.
        const qreal edge = arabic ? reading.end : reading.start;
        QCOMPARE(edge > editor->width() / 2.0, arabic);
        // The icon, and the label with it, keep their mirrored place.
        const QMargins room = FieldReading::textRoom(editor);
        // The side with the larger margin is the one that holds the icon, so it has to be the
        // right in Arabic and must not be in English.
        QCOMPARE(room.right() > room.left(), arabic);
        if (url || field == QLatin1String("passwordField"))
            WidgetTest::saveScreenshot(&f.window,
                QStringLiteral("add-playlist-address-%1-%2-%3").arg(language, QString::number(size.width()), field));
    }

    void languageChangeRebuildsTheOpenPageAndOverlay()
    {
        // The root's add-playlist screen with the disclaimer over it; the language goes EN -> AR -> FR.
        ScreenFixture f(false, false);
        QVERIFY(f.show(wideSize));
        QTRY_VERIFY(f.window.findChild<DisclaimerDialog*>());
        auto* dialog = f.window.findChild<DisclaimerDialog*>();
        QTRY_COMPARE(QApplication::focusWidget(), dialog->agreeButton());
        // Asks the screen for its button at each call instead of keeping a pointer, so it stays
        // valid if the language change replaces the button.
        auto connectText = [&] { return static_cast<TvButton*>(f.screen->connectButton())->text(); };
        auto fileTab = [&] { return f.screen->tabButton(2)->findChild<QLabel*>()->text(); };
        QCOMPARE(connectText(), QStringLiteral("Connect"));

        struct Step
        {
            QString code;
            QString connect;
            QString file;
            Qt::LayoutDirection direction;
        };
        const QList<Step> steps = {
            { QStringLiteral("ar"), QStringLiteral("اتصال"), QStringLiteral("ملف"), Qt::RightToLeft },
            { QStringLiteral("fr"), QStringLiteral("Se connecter"), QStringLiteral("Fichier"), Qt::LeftToRight },
        };
        // The second step starts from Arabic, so it also shows that the mirrored direction is
        // undone and not only applied.
        for (const Step& step : steps) {
            UiLocale::instance().set(QLocale(step.code));
            QCOMPARE(connectText(), step.connect);
            QCOMPARE(fileTab(), step.file);
            QCOMPARE(
                AddPlaylistScreen::fieldLabel(f.screen->urlField()), translate(QStringLiteral("login.playlistUrl")));
            QCOMPARE(f.screen->layoutDirection(), step.direction);
            // Uses the pointer taken before the first change: the open dialog has to be updated in
            // place, not closed and opened again.
            QCOMPARE(dialog->layoutDirection(), step.direction);
            // Both stay open where they were.
            QCOMPARE(f.window.navigator().depth(), 2);
            QCOMPARE(QApplication::focusWidget(), dialog->agreeButton());
            f.settle();
            WidgetTest::saveScreenshot(&f.window, QStringLiteral("language-") + step.code);
        }
    }

    void fileBrowserOpensInTheWindowAndGivesTheFocusBack()
    {
        // Declared before the fixture, so the folder is removed only after the window and any
        // browser reading it are gone.
        QTemporaryDir folder;
        QFile list(folder.filePath(QStringLiteral("list.m3u")));
        QVERIFY(list.open(QIODevice::WriteOnly));
        list.write("#EXTM3U\n");
        // Closing writes the buffered bytes out, so the file is complete on disk before the
        // browser lists the folder.
        list.close();
        ScreenFixture f;
        f.pickWithBrowser(folder.path());
        QVERIFY(f.show(wideSize));
        f.screen->controller().setTab(AddPlaylistController::Tab::file);
        f.screen->browseBox()->setFocus();

        // Back climbs to the top of the file system and closes: nothing picked, the focus back on the box.
        WidgetTest::sendKey(Qt::Key_Return);
        QTRY_VERIFY(f.window.findChild<FilePicker*>());
        auto* browser = f.window.findChild<FilePicker*>();
        QTRY_VERIFY(browser->isVisible());
        // Compared in canonical form, because the system's temporary folder may be reached through
        // a symbolic link.
        QCOMPARE(browser->folder(), QDir(folder.path()).canonicalPath());
        // The browser has to be a child inside the fixture's window and not a window of its own.
        QCOMPARE(browser->window(), &f.window);
        QTRY_COMPARE(QApplication::focusWidget(), browser->list());
        f.settle();
        WidgetTest::saveScreenshot(&f.window, QStringLiteral("file-browser"));
        // Each Escape goes up one folder, and the one at the top closes the browser. The limit of
        // 64 keeps a browser that never closes from hanging the test; the check after the loop
        // then fails.
        for (int i = 0; i < 64 && f.window.findChild<FilePicker*>(); ++i)
            WidgetTest::sendKey(Qt::Key_Escape);
        QTRY_VERIFY(!f.window.findChild<FilePicker*>());
        QTRY_COMPARE(QApplication::focusWidget(), f.screen->browseBox());
        // A cancelled pick has to leave the controller as it was, with no file, rather than with
        // an empty path.
        QCOMPARE(f.screen->controller().pickedFile(), std::nullopt);

        // Picked by Select on the focused row: the file's name shows and the focus is back on the box.
        WidgetTest::sendKey(Qt::Key_Return);
        // The old browser is gone, so its pointer must not be used any more; it is replaced here
        // as soon as the new one is found.
        QTRY_VERIFY(browser = f.window.findChild<FilePicker*>());
        QTRY_COMPARE(QApplication::focusWidget(), browser->list());
        // The one file in the folder is already the current row, so a single Return is enough to
        // pick it.
        QCOMPARE(browser->list()->currentEntry()->name, QStringLiteral("list.m3u"));
        WidgetTest::sendKey(Qt::Key_Return);
        QTRY_COMPARE(f.screen->controller().pickedFile(), QFileInfo(list.fileName()).canonicalFilePath());
        QTRY_COMPARE(QApplication::focusWidget(), f.screen->browseBox());
        QCOMPARE(f.screen->findChild<QLabel*>(QStringLiteral("browseTitle"))->text(), QStringLiteral("list.m3u"));
    }
};

QTEST_MAIN(TestFirstRunScreens)
#include "tst_FirstRunScreens.moc"
