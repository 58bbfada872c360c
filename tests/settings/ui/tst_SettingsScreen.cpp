/*
 * Drives the settings screen, mostly by key presses, in a real window over temporary folders.
 * SettingsWindow stores two playlists, shows the home and opens the settings from it; the tests
 * then find rows and dialogs by object name or type, press keys, and compare focus, shown texts,
 * snackbars and stored preferences. What would leave the screen, such as opening a browser or
 * switching a playlist, goes to a recording host whose fields the tests read and set. Rows are
 * rebuilt when a value changes, so widgets are looked up again after a change, and the tests wait
 * for the focus to return before sending the next key.
 */
#include "core/i18n/Translations.h"
#include "core/i18n/UiLocale.h"
#include "core/log/AppLog.h"
#include "core/records/CatalogLanguageFilter.h"
#include "core/stores/PlaylistStore.h"
#include "core/ui/AppStyles.h"
#include "core/ui/controls/FocusableTile.h"
#include "core/ui/controls/TvButton.h"
#include "core/ui/fields/TvTextField.h"
#include "core/ui/window/AppWindow.h"
#include "core/ui/window/Navigator.h"
#include "platform/PreferenceKeys.h"
#include "platform/PreferenceStore.h"
#include "settings/ParentalControls.h"
#include "settings/ProfileStore.h"
#include "settings/SettingsTexts.h"
#include "settings/ui/SettingsDialogs.h"
#include "settings/ui/SettingsRows.h"
#include "settings/ui/SettingsScreen.h"
#include "shell/home/HomeScreenState.h"
#include "shell/services/AppServices.h"
#include "shell/services/AppVersion.h"
#include "shell/ui/home/HomeScreen.h"
#include "shell/ui/root/ScreenFactory.h"
#include "support/AppWalk.h"
#include "support/FakeClock.h"
#include "support/RecordingSettingsHost.h"
#include "support/TempAppFolders.h"
#include "support/TextInk.h"
#include "support/WidgetTestHelpers.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#define ZX_USE_UTF8
#include <ZXing/ReadBarcode.h>

namespace {

// The configuration the home runs with. Both stored playlists are copies of it that differ in
// name, and the first keeps this very name; the tests treat that one as the active playlist. The
// server address ends in a slash, and the sharing test expects it not to be doubled in the joined
// address.
const PlaylistConfig homeConfig { QStringLiteral("Living Room"), QStringLiteral("http://tv.example.test:8080/"),
    QStringLiteral("alice"), QStringLiteral("s3cret") };

// The home in the program's window over temporary folders, with two stored playlists, opening its pages with the
// program's opener; the settings reach a recording host in place of the root.
struct SettingsWindow
{
    // Declared in the order they are needed: services is built from the folders of temp and the
    // address of clock, and pages from services and window. Moving a member above one it uses
    // would hand out something not yet constructed.
    TempAppFolders temp;
    FakeClock clock;
    AppServices services { temp.folders(), &clock };
    AppWindow window;
    RecordingSettingsHost host;
    ScreenFactory pages { services, window };
    // Null until show() creates it. openSettings() uses it without a check, so show() must have
    // run first.
    HomeScreen* home = nullptr;

    // Stores the playlists before any screen exists, so the home and the settings find them at
    // their first load.
    SettingsWindow()
    {
        PlaylistStore playlists(services.preferences(), clock);
        for (const QString& name : { QStringLiteral("Living Room"), QStringLiteral("Kitchen") }) {
            // The fake clock moves when told to. Without this step both ids would be requested at
            // the same instant; one millisecond sets the two playlists apart in time.
            clock.advance(std::chrono::milliseconds(1));
            Playlist playlist;
            playlist.id = playlists.newPlaylistId();
            playlist.name = name;
            playlist.config = homeConfig;
            // The name is kept twice, in the playlist and inside its configuration, and both have
            // to agree.
            playlist.config.name = name;
            playlists.add(playlist);
        }
    }

    // Builds the home over the stored playlists and returns whether the window was shown and
    // became active. The size decides the layout: the tests use 800 pixels as the narrow case,
    // which has an extra row.
    bool show(QSize size)
    {
        window.setClock(&clock);
        auto* state = new HomeScreenState(services, nullptr, homeConfig, homeConfig.name);
        // Installed before the opener is given to the home, so that the settings opened from there
        // report to the recorder. A test that wants another host has to set it after show(), which
        // would otherwise overwrite it.
        pages.setSettingsHost(host);
        state->setOpener(pages);
        home = new HomeScreen(state);
        window.navigator().replaceBase(home);
        return WidgetTest::showAndActivate(&window, size);
    }

    // Null whenever the top page is of another kind, for instance the home or the add-playlist
    // page. The tests therefore also use it to ask whether the settings are in front; check it
    // before going through it to state().
    SettingsScreen* settings() { return qobject_cast<SettingsScreen*>(window.navigator().topPage()); }

    // From the home's settings button, by keys.
    bool openSettings()
    {
        auto* button = home->findChild<QWidget*>(QStringLiteral("homeSettings"));
        if (!button)
            return false;
        button->setFocus();
        WidgetTest::sendKey(Qt::Key_Return);
        // Waits for the page and for one of its rows. The page alone is not enough, because a test
        // that goes on at once looks up rows by name and uses them without a null check.
        return QTest::qWaitFor(
            [&] { return settings() && settings()->findChild<QWidget*>(QStringLiteral("playlistAdd")); });
    }

    // Searches the whole window, so it also finds widgets on pages lying under the top one, and
    // gives null when nothing has the name. A result should not be kept across a change of value,
    // since the row behind it may be replaced.
    QWidget* named(const QString& name) const { return window.findChild<QWidget*>(name); }

    // Moves the focus by keys until the control of that name has it; false when it never does.
    bool walkTo(const QString& name, Qt::Key key = Qt::Key_Down, int steps = 40)
    {
        // Looks at the focus before each press, so a control that already has it costs no key. At
        // most steps keys are sent, and the last one is judged by the comparison after the loop.
        // The default of 40 covers the longest list walked here: 32 rows need 31 presses from top
        // to bottom.
        for (int i = 0; i < steps && AppWalk::focusedName() != name; ++i)
            WidgetTest::sendKey(key);
        return AppWalk::focusedName() == name;
    }

    // Finds an open dialog by its panel type, or gives null. The tests use both answers: not null
    // means the dialog came up, null that it has gone.
    template <typename Panel> Panel* dialog() const { return window.findChild<Panel*>(); }
};

QString playlistId(SettingsWindow& w, int index)
{
    // Reads the id from the screen's own state, so the settings must be the top page and index
    // must be within the list; at() does not accept an index past the end.
    return w.settings()->state().playlists().at(index).id;
}

} // namespace

class TestSettingsScreen : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { AppStyles::setAnimationScale(0); }
    // Runs after a failed test as well, so a test may return early without undoing its language or
    // filter. Both are set through process-wide calls and would otherwise carry over into the next
    // test.
    void cleanup()
    {
        UiLocale::instance().set(QLocale(QLocale::English));
        CatalogLanguageFilter::setSetting(QString());
        QTest::qWait(10);
    }

    void keysAloneReachEveryRowAndBackGoesHome_data()
    {
        WidgetTest::addLanguageAndSizeRows(
            { QStringLiteral("en"), QStringLiteral("ar") }, { QSize(1920, 1080), QSize(800, 600) });
    }

    // Walks the whole page from the first row to the last with one Down per row, then tries the
    // sideways keys, and leaves through the header. The names reached are collected and compared
    // as one list, so a row that is skipped, visited twice or out of order shows up in the failure
    // message.
    void keysAloneReachEveryRowAndBackGoesHome()
    {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        UiLocale::instance().set(QLocale(language));
        SettingsWindow w;
        QVERIFY(w.show(size));
        QVERIFY(w.openSettings());
        // It opens on its first row.
        QTRY_COMPARE(AppWalk::focusedName(), QStringLiteral("appLanguageRow"));
        // Keeps the screenshots of the data rows apart, for example "en-1920" and "ar-800".
        const QString tag = language + QLatin1Char('-') + QString::number(size.width());
        WidgetTest::saveScreenshot(&w.window, QStringLiteral("settings-top-") + tag);
        // The header: the back button, the settings icon and the title, in reading order.
        auto* icon = qobject_cast<IconView*>(w.named(QStringLiteral("settingsIcon")));
        QVERIFY(icon && icon->isVisible());
        QCOMPARE(icon->icon(), AppIcon::settings);
        // Gives a position that grows in reading order. In Arabic the sign is turned: a centre at
        // x 760 becomes -760 and one at 700 becomes -700, so the one further right still counts as
        // earlier and the same comparisons serve both directions.
        const auto across = [&](const QString& name) {
            QWidget* widget = w.named(name);
            const int x = widget->mapTo(&w.window, widget->rect().center()).x();
            return language == QLatin1String("ar") ? -x : x;
        };
        QVERIFY(across(QStringLiteral("settingsBack")) < across(QStringLiteral("settingsIcon")));
        QVERIFY(across(QStringLiteral("settingsIcon")) < across(QStringLiteral("settingsTitle")));

        const QString first = playlistId(w, 0);
        const QString second = playlistId(w, 1);
        // The full order of the rows, top to bottom. A row added to the screen has to be added
        // here at its place. The playlist rows carry their ids in their names, which is why the
        // ids are read first.
        QStringList expected { QStringLiteral("appLanguageRow"), QStringLiteral("playlistRow_") + first,
            QStringLiteral("playlistRow_") + second, QStringLiteral("playlistAdd"),
            QStringLiteral("profileRow_default"), QStringLiteral("profileAdd"), QStringLiteral("pinRow"),
            QStringLiteral("showWarningsRow"), QStringLiteral("synopsisLanguageRow"), QStringLiteral("filterModeRow"),
            QStringLiteral("bufferRow"), QStringLiteral("tmdbRow"), QStringLiteral("skipRow"),
            QStringLiteral("autoplayRow"), QStringLiteral("resumeRow"), QStringLiteral("formatRow"),
            QStringLiteral("epgIntervalRow"), QStringLiteral("epgPastDaysRow"), QStringLiteral("clearEpgRow"),
            QStringLiteral("pairPhoneRow"), QStringLiteral("shareRow"), QStringLiteral("backupCreateRow"),
            QStringLiteral("backupRestoreRow"), QStringLiteral("englishOnlyRow"), QStringLiteral("confirmExitRow"),
            QStringLiteral("aboutRow"), QStringLiteral("connectionDiagnosticsRow"), QStringLiteral("debugLogsRow"),
            QStringLiteral("privacyRow"), QStringLiteral("termsRow"), QStringLiteral("logoutButton") };
        // Only a narrow window offers to play the phone's part.
        if (size.width() <= 800)
            expected.insert(expected.indexOf(QStringLiteral("shareRow")), QStringLiteral("controlScreenRow"));
        // The first name is the row already focused, so the loop starts at 1 and sends one key
        // fewer than there are rows: 30 for the 31 names above, 31 when the narrow window adds
        // one.
        QStringList reached { AppWalk::focusedName() };
        for (int i = 1; i < expected.size(); ++i) {
            WidgetTest::sendKey(Qt::Key_Down);
            reached << AppWalk::focusedName();
            // The focused row shows it, and is scrolled into view.
            auto* tile = qobject_cast<FocusableTile*>(AppWalk::focused());
            // The name is passed as the message because the cast gives null when the focus has
            // landed on something that is not a tile, and the name then says where.
            QVERIFY2(tile && tile->isFocused(), qPrintable(reached.last()));
            // The visible region is clipped by the scroll area, so it would be empty for a row
            // that has the focus but lies outside the part scrolled into view.
            QVERIFY(tile->visibleRegion().boundingRect().height() > 0);
            if (reached.last() == QLatin1String("profileAdd") || reached.last() == QLatin1String("filterModeRow")
                || reached.last() == QLatin1String("formatRow") || reached.last() == QLatin1String("shareRow")
                || reached.last() == QLatin1String("backupRestoreRow")
                || reached.last() == QLatin1String("debugLogsRow") || reached.last() == QLatin1String("logoutButton"))
                WidgetTest::saveScreenshot(
                    &w.window, QStringLiteral("settings-") + reached.last() + QLatin1Char('-') + tag);
        }
        QCOMPARE(reached, expected);

        // Sideways from a playlist row: its switch and its menu.
        QVERIFY(w.walkTo(QStringLiteral("playlistRow_") + second, Qt::Key_Up));
        // Sideways keys follow the reading direction, so the end of a row is to the left in
        // Arabic.
        const Qt::Key towardsEnd = language == QLatin1String("ar") ? Qt::Key_Left : Qt::Key_Right;
        WidgetTest::sendKey(towardsEnd);
        QCOMPARE(AppWalk::focusedName(), QStringLiteral("playlistEnabled_") + second);
        WidgetTest::sendKey(towardsEnd);
        QCOMPARE(AppWalk::focusedName(), QStringLiteral("playlistMenu_") + second);

        // Sideways where nothing stands beside the row: the focus stays, rather than jump to the back button or to
        // a playlist's switch rows away.
        const Qt::Key towardsStart = towardsEnd == Qt::Key_Left ? Qt::Key_Right : Qt::Key_Left;
        // Two presses undo the two above, from the menu over the switch to the row. The third,
        // sent after the check, is the one that has nowhere to go.
        WidgetTest::sendKey(towardsStart);
        WidgetTest::sendKey(towardsStart);
        QCOMPARE(AppWalk::focusedName(), QStringLiteral("playlistRow_") + second);
        WidgetTest::sendKey(towardsStart);
        QCOMPARE(AppWalk::focusedName(), QStringLiteral("playlistRow_") + second);
        for (const QString& row : { QStringLiteral("pinRow"), QStringLiteral("showWarningsRow") }) {
            QVERIFY(w.walkTo(row));
            // Both directions are tried one after the other on the same row. If the first moved
            // the focus, the check right after it fails before the second key can bring it back.
            for (const Qt::Key key : { towardsEnd, towardsStart }) {
                WidgetTest::sendKey(key);
                QCOMPARE(AppWalk::focusedName(), row);
            }
        }

        // Up to the header's back button; Back leaves for the home, on the settings button.
        QVERIFY(w.walkTo(QStringLiteral("settingsBack"), Qt::Key_Up));
        WidgetTest::sendKey(Qt::Key_Escape);
        QTRY_COMPARE(w.window.navigator().topPage(), static_cast<QWidget*>(w.home));
        QTRY_COMPARE(AppWalk::focusedName(), QStringLiteral("homeSettings"));
    }

    // The About row's English release notes keep their own left-to-right reading on an Arabic page: the full stop
    // that ends them stays after their last word instead of jumping to the start of the last line, while the row
    // itself stays mirrored, its lines standing at the right. Every line ends at that edge: none is set off by
    // the blank it was broken at (which ran a full line past the label's other edge).
    void englishReleaseNotesReadLeftToRightOnAnArabicPage_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("800x600") << QSize(800, 600);
        QTest::newRow("1280x720") << QSize(1280, 720);
    }

    // Judges the drawn text by its pixels, since the label's string is the same whether or not it
    // is laid out correctly. The label is grabbed as an image, and TextInk reports where the ink
    // of its lines lies.
    void englishReleaseNotesReadLeftToRightOnAnArabicPage()
    {
        QFETCH(QSize, size);
        UiLocale::instance().set(QLocale(QStringLiteral("ar")));
        SettingsWindow w;
        QVERIFY(w.show(size));
        QVERIFY(w.openSettings());
        QVERIFY(w.walkTo(QStringLiteral("aboutRow")));
        auto* notes = w.named(QStringLiteral("aboutRow"))->findChild<QLabel*>(QStringLiteral("rowSubtitle"));
        QVERIFY(notes);
        // The check on the last line relies on the notes ending in a full stop; without one there
        // would be nothing that could jump to the wrong side, and the test would prove nothing.
        QVERIFY(appVersionChanges().endsWith(QLatin1Char('.')));
        // The row's subtitle may hold more than the notes, so it is asked whether it contains
        // them.
        QVERIFY(
            qobject_cast<SettingsRow*>(w.named(QStringLiteral("aboutRow")))->subtitle().contains(appVersionChanges()));
        QTRY_VERIFY(!notes->visibleRegion().isEmpty());
        WidgetTest::saveScreenshot(&w.window, QStringLiteral("settings-about-ar-") + QString::number(size.width()));
        // The pixel in the top left corner serves as the background colour for telling ink from
        // empty space, so that corner must be free of text.
        const QImage shot = notes->grab().toImage();
        // The last line, its rightmost ink, and how tall its leftmost glyph stands: a letter, not a full stop.
        const TextInk::LastLine line = TextInk::lastLine(shot, shot.rect(), shot.pixelColor(0, 0));
        QVERIFY(line.found);
        // A full stop that had jumped to the left would be the leftmost glyph of the line and only
        // a few pixels tall. Four pixels is the least height accepted as a letter.
        QVERIFY2(line.leftGlyphHeight() >= 4,
            qPrintable(QStringLiteral("%1..%2").arg(line.leftGlyphTop).arg(line.leftGlyphBottom)));
        // The last line has to reach the right edge inside the margin, give or take three pixels.
        // In a label 600 pixels wide without a right margin the last column is 599, so ink at 596
        // or beyond passes.
        QVERIFY2(line.rightmostInk >= shot.width() - 1 - notes->contentsMargins().right() - 3,
            qPrintable(QStringLiteral("%1 of %2").arg(line.rightmostInk).arg(shot.width())));
        const QList<QRect> lines = TextInk::lines(shot, shot.rect(), shot.pixelColor(0, 0));
        // At least three lines are needed, so that several of them end where the text was broken
        // and not where it stops.
        QVERIFY(lines.size() > 2);
        const double blank = QFontMetricsF(notes->font()).horizontalAdvance(QLatin1Char(' '));
        for (const QRect& each : lines) {
            // A line that kept its blank at the right would end a whole blank short of the last
            // line. With a blank 5 pixels wide, a gap under 4 pixels passes and a gap of 5 fails;
            // the pixel taken off leaves room for rounding.
            QVERIFY2(line.rightmostInk - each.right() < blank - 1,
                qPrintable(
                    QStringLiteral("a line ends at %1, the last at %2").arg(each.right()).arg(line.rightmostInk)));
        }
    }

    // The pairing row opens the real pairing screen (named for this computer) on the first Select; Back returns
    // to the row.
    void pairingAPhoneOpensItsScreenAndBackReturns_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QSize>("size");
        QTest::newRow("English 1280x720") << "en" << QSize(1280, 720);
        QTest::newRow("Arabic 800x600") << "ar" << QSize(800, 600);
    }

    // Opens the pairing page through the program's own opener instead of the recorder, checks that
    // one Select is enough and that something on the page takes the focus, and then returns by
    // Back.
    void pairingAPhoneOpensItsScreenAndBackReturns()
    {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        UiLocale::instance().set(QLocale(language));
        SettingsWindow w;
        QVERIFY(w.show(size));
        // Comes after show(), which installs the recording host; the other way round show() would
        // put the recorder back and the real page would not open.
        w.pages.setSettingsHost(w.pages);
        QVERIFY(w.openSettings());
        QVERIFY(w.walkTo(QStringLiteral("pairPhoneRow")));
        const QString tag = language + QLatin1Char('-') + QString::number(size.width());
        WidgetTest::saveScreenshot(&w.window, QStringLiteral("settings-phone-remote-") + tag);
        WidgetTest::sendKey(Qt::Key_Return);
        // The page is tested for null before its name is read, because the expression is evaluated
        // again and again while the pages change.
        QTRY_VERIFY(w.window.navigator().topPage()
            && w.window.navigator().topPage()->objectName() == QLatin1String("phonePairingScreen"));
        QTRY_VERIFY(!AppWalk::focusedName().isEmpty());
        WidgetTest::saveScreenshot(&w.window, QStringLiteral("settings-phone-pairing-") + tag);
        WidgetTest::sendKey(Qt::Key_Escape);
        QTRY_VERIFY(w.settings());
        QTRY_COMPARE(AppWalk::focusedName(), QStringLiteral("pairPhoneRow"));
    }

    // Follows single presses through to the stored preference, and checks for the rows without an
    // action of their own that nothing moves. Each change is awaited on the preference first and
    // on the focus afterwards, since the row is replaced in between.
    void selectRunsARowOnceAndRepeatsDoNot()
    {
        SettingsWindow w;
        QVERIFY(w.show(QSize(1280, 720)));
        QVERIFY(w.openSettings());
        PreferenceStore& preferences = w.services.preferences();
        w.named(QStringLiteral("confirmExitRow"))->setFocus();
        WidgetTest::sendKey(Qt::Key_Return);
        QTRY_COMPARE(preferences.getBool(PreferenceKeys::settingConfirmExit.key()), std::optional<bool>(false));
        WidgetTest::press(Qt::Key_Return, Qt::NoModifier, true);
        WidgetTest::press(Qt::Key_Select, Qt::NoModifier, true);
        // When nothing is supposed to happen there is no condition to wait for, so the event loop
        // runs briefly to give an unwanted effect the chance to appear before the check.
        QTest::qWait(20);
        QCOMPARE(preferences.getBool(PreferenceKeys::settingConfirmExit.key()), std::optional<bool>(false));
        // The row was rebuilt with the new value and keeps the focus.
        QTRY_COMPARE(AppWalk::focusedName(), QStringLiteral("confirmExitRow"));
        // Looked up anew by name: the switch that was there before the change belonged to the row
        // that has been replaced.
        QVERIFY(!w.named(QStringLiteral("confirmExitRow"))->findChild<SettingsSwitch*>()->isOn());

        // English only: on writes "en", off writes an empty text; each says how it applies.
        w.named(QStringLiteral("englishOnlyRow"))->setFocus();
        WidgetTest::sendKey(Qt::Key_Select);
        QTRY_COMPARE(preferences.getString(PreferenceKeys::settingLangFilter.key()), std::optional<QString>("en"));
        QCOMPARE(w.window.snackbarText(), QStringLiteral("Filter saved — switch tabs or categories to apply."));
        // The second Select goes to whatever has the focus, so it must not be sent before the
        // rebuilt row has taken it back.
        QTRY_COMPARE(AppWalk::focusedName(), QStringLiteral("englishOnlyRow"));
        WidgetTest::sendKey(Qt::Key_Select);
        QTRY_COMPARE(preferences.getString(PreferenceKeys::settingLangFilter.key()), std::optional<QString>(""));

        // About has nothing to run: Select changes nothing and the focus stays.
        w.named(QStringLiteral("aboutRow"))->setFocus();
        WidgetTest::sendKey(Qt::Key_Select);
        QTest::qWait(20);
        QCOMPARE(AppWalk::focusedName(), QStringLiteral("aboutRow"));
        // Two pages are on the stack, the home and the settings. A third would mean that the row
        // had opened something.
        QCOMPARE(w.window.navigator().depth(), 2);

        // The legal rows open the browser, never inside the program.
        w.named(QStringLiteral("privacyRow"))->setFocus();
        WidgetTest::sendKey(Qt::Key_Return);
        // The recorder notes the address instead of starting a browser, so the test can look at it
        // without leaving the program.
        QTRY_COMPARE(w.host.opened.size(), 1);
        QCOMPARE(w.host.opened.first().scheme(), QStringLiteral("https"));
        // Opened: nothing is said about it.
        QTest::qWait(20);
        // The snackbar may still show the message of the filter change above, so the check is that
        // the opened page is not mentioned, not that the text is empty.
        QVERIFY(!w.window.snackbarText().contains(w.host.opened.first().host()));
    }

    // A desktop without a browser: each page that would open outside says so and names its address, instead of
    // doing nothing visible.
    void withoutABrowserAPageIsNamed_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("page");
        // Three rows in two languages make six cases. Their tags, such as "privacy-ar", also end
        // up in the names of the screenshots.
        for (const char* language : { "en", "ar" }) {
            QTest::addRow("privacy-%s", language) << language << "privacyRow" << SettingsTexts::privacyPolicyUrl();
            QTest::addRow("terms-%s", language) << language << "termsRow" << SettingsTexts::termsOfServiceUrl();
            QTest::addRow("tmdb-%s", language) << language << "tmdbRow" << SettingsTexts::tmdbUrl();
        }
    }

    // Expects a failed opening to be reported with the page's address in the interface language.
    // The expected text is built by the same translate() call that fills placeholders elsewhere,
    // so it follows the current language.
    void withoutABrowserAPageIsNamed()
    {
        QFETCH(QString, language);
        QFETCH(QString, row);
        QFETCH(QString, page);
        UiLocale::instance().set(QLocale(language));
        SettingsWindow w;
        // Makes the recorder report that the page could not be opened. It still notes the request,
        // which the check on its list below relies on.
        w.host.opens = false;
        QVERIFY(w.show(QSize(1280, 720)));
        QVERIFY(w.openSettings());
        QVERIFY(w.walkTo(row));
        WidgetTest::sendKey(Qt::Key_Return);
        QTRY_COMPARE(w.window.snackbarText(), translate(QStringLiteral("common.noBrowser"), { { "url", page } }));
        // Looks for the address separately: if a translation had no place for it, the comparison
        // above would hold on both sides and the user would still not learn the address.
        QVERIFY(w.window.snackbarText().contains(page));
        // Exactly one request, so a failure is reported and not retried behind the user's back.
        QCOMPARE(w.host.opened, QList<QUrl>({ QUrl(page) }));
        // The focus stays where it was, to try again.
        QCOMPARE(AppWalk::focusedName(), row);
        WidgetTest::saveScreenshot(&w.window, QStringLiteral("settings-no-browser-") + QTest::currentDataTag());
    }

    // Goes through the question three times: refused with the focused Cancel, refused with Back,
    // and confirmed. The host's counter must stay at 0 for the first two and reach 1 with the
    // third. Between the rounds the test waits for the focus to be on the logout button again,
    // because the next Enter has to reopen the question.
    void logoutAsksFirst()
    {
        SettingsWindow w;
        QVERIFY(w.show(QSize(1280, 720)));
        QVERIFY(w.openSettings());
        w.named(QStringLiteral("logoutButton"))->setFocus();
        WidgetTest::sendKey(Qt::Key_Return);
        QTRY_VERIFY(w.dialog<ConfirmPanel>());
        WidgetTest::saveScreenshot(&w.window, QStringLiteral("settings-logout-question"));
        // Cancel has the focus: a quick second press keeps the playlist.
        QTRY_COMPARE(AppWalk::focusedName(), QStringLiteral("confirmCancel"));
        WidgetTest::sendKey(Qt::Key_Return);
        QTRY_VERIFY(!w.dialog<ConfirmPanel>());
        QCOMPARE(w.host.removals, 0);
        QVERIFY(w.settings());
        // Back closes the question too.
        QTRY_COMPARE(AppWalk::focusedName(), QStringLiteral("logoutButton"));
        WidgetTest::sendKey(Qt::Key_Return);
        QTRY_VERIFY(w.dialog<ConfirmPanel>());
        WidgetTest::sendKey(Qt::Key_Escape);
        QTRY_VERIFY(!w.dialog<ConfirmPanel>());
        QCOMPARE(w.host.removals, 0);
        // Confirmed: the screen closes, then the root removes the playlist.
        QTRY_COMPARE(AppWalk::focusedName(), QStringLiteral("logoutButton"));
        WidgetTest::sendKey(Qt::Key_Return);
        QTRY_VERIFY(w.dialog<ConfirmPanel>());
        QTRY_COMPARE(AppWalk::focusedName(), QStringLiteral("confirmCancel"));
        // The window is in English, so Yes lies to the right of Cancel.
        WidgetTest::sendKey(Qt::Key_Right);
        QCOMPARE(AppWalk::focusedName(), QStringLiteral("confirmYes"));
        WidgetTest::sendKey(Qt::Key_Return);
        // The recorder counts the request and removes nothing, so the home is still there to be
        // the top page afterwards.
        QTRY_COMPARE(w.host.removals, 1);
        QTRY_COMPARE(w.window.navigator().topPage(), static_cast<QWidget*>(w.home));
    }

    // Takes the two stored playlists through their whole menu: rename the second, add a third,
    // delete that one again, and finally switch to the second. The steps build on one another, so
    // the counts and names expected later depend on the earlier ones having worked.
    void playlistsByKeys()
    {
        SettingsWindow w;
        QVERIFY(w.show(QSize(1280, 720)));
        QVERIFY(w.openSettings());
        const QString first = playlistId(w, 0);
        const QString second = playlistId(w, 1);
        // Reads the open dialog, so it must be called while a ChoicePanel is up. The titles come
        // in the order of the rows, which is also the numbering of the names choice0, choice1 and
        // so on.
        auto choiceTitles = [&] {
            QStringList titles;
            for (auto* row : w.dialog<ChoicePanel>()->findChildren<SettingsRow*>())
                titles << row->title();
            return titles;
        };
        // The active playlist's menu has no "Switch to this"; its row does nothing.
        w.named(QStringLiteral("playlistMenu_") + first)->setFocus();
        WidgetTest::sendKey(Qt::Key_Return);
        QTRY_VERIFY(w.dialog<ChoicePanel>());
        QCOMPARE(choiceTitles(), (QStringList { "Rename", "Delete" }));
        WidgetTest::sendKey(Qt::Key_Escape);
        QTRY_VERIFY(!w.dialog<ChoicePanel>());
        w.named(QStringLiteral("playlistRow_") + first)->setFocus();
        WidgetTest::sendKey(Qt::Key_Return);
        // The row of the active playlist must do nothing, so the test lets the event loop run
        // before checking that the screen is still open and no switch was requested.
        QTest::qWait(20);
        QVERIFY(w.settings());
        QVERIFY(w.host.switched.isEmpty());

        // Rename: the field holds the name and has the focus; blanks do nothing; Enter saves.
        w.named(QStringLiteral("playlistMenu_") + second)->setFocus();
        WidgetTest::sendKey(Qt::Key_Return);
        QTRY_VERIFY(w.dialog<ChoicePanel>());
        QCOMPARE(choiceTitles(), (QStringList { "Switch to this", "Rename", "Delete" }));
        // The numbering starts at 0 and follows the menu at hand. Here choice1 is Rename, as
        // "Switch to this" comes first; in the two-entry menu of the active playlist the same name
        // would be Delete.
        w.named(QStringLiteral("choice1"))->setFocus();
        WidgetTest::sendKey(Qt::Key_Return);
        QTRY_VERIFY(w.dialog<TextPromptPanel>());
        TvTextField* field = w.dialog<TextPromptPanel>()->field();
        QTRY_COMPARE(AppWalk::focused(), static_cast<QWidget*>(field));
        QCOMPARE(field->text(), QStringLiteral("Kitchen"));
        WidgetTest::saveScreenshot(&w.window, QStringLiteral("settings-rename-playlist"));
        field->setText(QStringLiteral("   "));
        // Called directly, without a key, to test the refusal of a blank name by itself. The panel
        // stays open, so the field pointer taken above can go on being used.
        w.dialog<TextPromptPanel>()->save();
        QTest::qWait(20);
        QVERIFY(w.dialog<TextPromptPanel>());
        // The surrounding blanks are there to be removed: the message and the row both show the
        // name without them.
        field->setText(QStringLiteral(" Den "));
        field->setFocus();
        WidgetTest::sendKey(Qt::Key_Return);
        QTRY_VERIFY(!w.dialog<TextPromptPanel>());
        QTRY_COMPARE(w.window.snackbarText(), QStringLiteral("Renamed to \"Den\""));
        QTRY_COMPARE(qobject_cast<SettingsRow*>(w.named(QStringLiteral("playlistRow_") + second))->title(),
            QStringLiteral("Den"));

        // Add Playlist opens the add-playlist page; a playlist it hands over closes it and is listed.
        w.named(QStringLiteral("playlistAdd"))->setFocus();
        WidgetTest::sendKey(Qt::Key_Return);
        QTRY_COMPARE(w.window.navigator().topPage(), w.named(QStringLiteral("addPlaylistPage")));
        // Moves the stopped clock on, so the playlist added next is created at a later time than
        // the stored ones.
        w.clock.advance(std::chrono::seconds(1));
        // The recorder kept the handler that the settings passed along for the add-playlist page.
        // Calling it plays the part of a finished page. The third field holds the marker of a
        // playlist given by link in place of a user name, and the empty name makes the program use
        // its own, "My IPTV".
        w.host.addedHandler(PlaylistConfig { QString(),
            QStringLiteral("http://other.example.test/get.php?username=bob&password=hunter2"),
            PlaylistConfig::m3uMarker, QString() });
        QTRY_VERIFY(w.settings());
        QTRY_COMPARE(w.window.snackbarText(), QStringLiteral("Playlist \"My IPTV\" added"));
        QTRY_COMPARE(w.settings()->state().playlists().size(), 3);
        QTRY_COMPARE(qobject_cast<SettingsRow*>(w.named(QStringLiteral("playlistAdd")))->subtitle(),
            QStringLiteral("3/10 playlists"));
        // Its address is shown with the credentials masked.
        const QString shown
            = qobject_cast<SettingsRow*>(w.named(QStringLiteral("playlistRow_") + playlistId(w, 2)))->subtitle();
        // The address is still recognisable up to its query, while the password from the query
        // must not appear anywhere in the row's text.
        QVERIFY2(shown.startsWith(QStringLiteral("http://other.example.test/get.php")), qPrintable(shown));
        QVERIFY2(!shown.contains(QStringLiteral("hunter2")), qPrintable(shown));

        // Delete asks first; deleting one that is not active keeps the screen open.
        const QString added = playlistId(w, 2);
        w.named(QStringLiteral("playlistMenu_") + added)->setFocus();
        WidgetTest::sendKey(Qt::Key_Return);
        QTRY_VERIFY(w.dialog<ChoicePanel>());
        // The added playlist is not the active one, so its menu has three entries and Delete is
        // the third, choice2.
        w.named(QStringLiteral("choice2"))->setFocus();
        WidgetTest::sendKey(Qt::Key_Return);
        QTRY_VERIFY(w.dialog<ConfirmPanel>());
        WidgetTest::saveScreenshot(&w.window, QStringLiteral("settings-delete-playlist"));
        w.named(QStringLiteral("confirmYes"))->setFocus();
        WidgetTest::sendKey(Qt::Key_Return);
        // The message is awaited first, then the count; neither follows at once from the key
        // press.
        QTRY_COMPARE(w.window.snackbarText(), QStringLiteral("\"My IPTV\" deleted"));
        QTRY_COMPARE(w.settings()->state().playlists().size(), 2);
        QVERIFY(w.settings());

        // Switching to the other playlist closes the screen and has the root load it.
        const int switchesBefore = int(w.host.switched.size());
        // The list is rebuilt after the deletion, so the row has to be there again before the
        // focus can be put on it.
        QTRY_VERIFY(w.named(QStringLiteral("playlistRow_") + second));
        w.named(QStringLiteral("playlistRow_") + second)->setFocus();
        WidgetTest::sendKey(Qt::Key_Return);
        QTRY_COMPARE(w.window.navigator().topPage(), static_cast<QWidget*>(w.home));
        // Compared with the count from before, so the check holds whatever was recorded earlier.
        // The recorder switches nothing, which leaves the old home as the top page.
        QCOMPARE(w.host.switched.size(), switchesBefore + 1);
        QCOMPARE(w.host.switched.last().id, second);
    }

    // Creates a kids profile in the dialog and deletes it again. It also keeps two rules in view:
    // the active profile cannot be deleted from here, and creating a profile does not make it the
    // active one.
    void profilesByKeys()
    {
        SettingsWindow w;
        QVERIFY(w.show(QSize(1280, 720)));
        QVERIFY(w.openSettings());
        // A single profile has no delete button.
        QVERIFY(!w.window.findChild<TvButton*>(QStringLiteral("profileDelete_default")));
        w.named(QStringLiteral("profileAdd"))->setFocus();
        WidgetTest::sendKey(Qt::Key_Return);
        QTRY_VERIFY(w.dialog<NewProfilePanel>());
        NewProfilePanel* panel = w.dialog<NewProfilePanel>();
        // A blank name creates nothing.
        panel->create();
        QTest::qWait(20);
        QVERIFY(w.dialog<NewProfilePanel>());
        panel->nameField()->setText(QStringLiteral("Mia"));
        // The avatars are numbered from 0, so this is the one that Profile::avatars().at(3) gives
        // below.
        w.named(QStringLiteral("avatar3"))->setFocus();
        WidgetTest::sendKey(Qt::Key_Return);
        w.named(QStringLiteral("profileKids"))->setFocus();
        WidgetTest::sendKey(Qt::Key_Return);
        QVERIFY(panel->isKid());
        WidgetTest::saveScreenshot(&w.window, QStringLiteral("settings-new-profile"));
        w.named(QStringLiteral("profileCreate"))->setFocus();
        WidgetTest::sendKey(Qt::Key_Return);
        QTRY_VERIFY(!w.dialog<NewProfilePanel>());
        QTRY_COMPARE(w.settings()->state().profiles().size(), 2);
        const Profile mia = w.settings()->state().profiles().last();
        QCOMPARE(mia.name, QStringLiteral("Mia"));
        QCOMPARE(mia.avatar, Profile::avatars().at(3));
        QVERIFY(mia.isKid);
        // The new profile is stored but not entered; the default one is still in force and
        // therefore still has no delete button.
        QCOMPARE(w.services.profiles().activeProfileId(), QStringLiteral("default"));
        QTRY_VERIFY(w.named(QStringLiteral("profileRow_") + mia.id));
        QCOMPARE(qobject_cast<SettingsRow*>(w.named(QStringLiteral("profileRow_") + mia.id))->subtitle(),
            QStringLiteral("Kids Profile"));
        // The profile in force has none; the other one can be deleted, after a question.
        QVERIFY(!w.window.findChild<TvButton*>(QStringLiteral("profileDelete_default")));
        w.named(QStringLiteral("profileDelete_") + mia.id)->setFocus();
        WidgetTest::sendKey(Qt::Key_Return);
        QTRY_VERIFY(w.dialog<ConfirmPanel>());
        w.named(QStringLiteral("confirmYes"))->setFocus();
        WidgetTest::sendKey(Qt::Key_Return);
        QTRY_COMPARE(w.settings()->state().profiles().size(), 1);
        QTRY_VERIFY(!w.named(QStringLiteral("profileRow_") + mia.id));
        // The button that had the focus is gone together with its row. The focus must land on some
        // other control, or the keys would have nothing to act on.
        QVERIFY(!AppWalk::focusedName().isEmpty());
    }

    // Rows that end in their own controls (a playlist's switch and menu, a profile's remove button) start where
    // the plain rows of their section start, in the page's reading order: their icons and names stand in one line.
    void rowsWithControlsStartWhereTheOthersDo_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("en") << "en";
        QTest::newRow("ar") << "ar";
    }
    // Compares the edge where reading begins for rows with and without controls of their own, in a
    // narrow window, in both directions.
    void rowsWithControlsStartWhereTheOthersDo()
    {
        QFETCH(QString, language);
        UiLocale::instance().set(QLocale(language));
        const bool rightToLeft = language == QLatin1String("ar");
        SettingsWindow w;
        Profile mia;
        mia.id = QStringLiteral("mia");
        mia.name = QStringLiteral("Mia");
        mia.avatar = Profile::avatars().at(3);
        // Added straight to the store before the window is shown, so the screen has a second
        // profile, and with it a row with a delete button, from its first load.
        QVERIFY(w.services.profiles().add(mia));
        QVERIFY(w.show(QSize(800, 600)));
        QVERIFY(w.openSettings());
        QTRY_VERIFY(w.named(QStringLiteral("profileDelete_mia")));
        WidgetTest::saveScreenshot(&w.window, QStringLiteral("settings-rows-start-") + language);
        // Gives the row's outer edge in window coordinates: the left one in English, the right one
        // in Arabic. A row from x 40 with a width of 700 starts at 40 or at 739. Rows in different
        // containers become comparable because both corners are mapped to the window.
        const auto start = [&](const QString& name) {
            QWidget* row = w.named(name);
            const QRect box(row->mapTo(&w.window, QPoint(0, 0)), row->size());
            return rightToLeft ? box.right() : box.left();
        };
        QCOMPARE(start(QStringLiteral("profileRow_mia")), start(QStringLiteral("profileRow_default")));
        QCOMPARE(start(QStringLiteral("profileRow_mia")), start(QStringLiteral("profileAdd")));
        QCOMPARE(start(QStringLiteral("playlistRow_") + playlistId(w, 0)), start(QStringLiteral("playlistAdd")));
    }

    // Takes the parental controls from no PIN to a PIN and back to none. The steps share one
    // window and one store, so the order matters: the PIN must be set before the lock, the
    // categories and the removal can be reached. Turning the lock off, opening the locked
    // categories and removing the PIN ask for it; turning the lock on does not.
    void parentalControlsByKeys()
    {
        SettingsWindow w;
        QVERIFY(w.show(QSize(1280, 720)));
        QVERIFY(w.openSettings());
        auto typeInto = [&](const QString& name, const QString& text) {
            w.named(name)->setFocus();
            QTest::keyClicks(w.named(name), text);
        };
        // Set PIN: the fields are not focused at first; Save with a mismatch says so and stays open.
        w.named(QStringLiteral("pinRow"))->setFocus();
        WidgetTest::sendKey(Qt::Key_Return);
        QTRY_VERIFY(w.dialog<SetPinPanel>());
        QVERIFY(!qobject_cast<TvTextField*>(AppWalk::focused()));
        // No PIN is stored yet, so there is no current one to ask for.
        QVERIFY(!w.named(QStringLiteral("pinCurrent")));
        typeInto(QStringLiteral("pinNew"), QStringLiteral("1234"));
        // Five digits are typed and four arrive: the field stops at its limit, so the comparison
        // after it finds the text without the last digit.
        typeInto(QStringLiteral("pinConfirm"), QStringLiteral("12345"));
        QCOMPARE(w.dialog<SetPinPanel>()->confirmField()->text(), QStringLiteral("1234"));
        // Set directly, since typing would not replace the full field.
        w.dialog<SetPinPanel>()->confirmField()->setText(QStringLiteral("4321"));
        WidgetTest::saveScreenshot(&w.window, QStringLiteral("settings-set-pin"));
        w.named(QStringLiteral("pinSave"))->setFocus();
        WidgetTest::sendKey(Qt::Key_Return);
        QTRY_COMPARE(w.window.snackbarText(), QStringLiteral("PINs do not match"));
        // The mismatch leaves the dialog open, so just the second field needs correcting before
        // Save is pressed again.
        QVERIFY(w.dialog<SetPinPanel>());
        w.dialog<SetPinPanel>()->confirmField()->setText(QStringLiteral("1234"));
        w.named(QStringLiteral("pinSave"))->setFocus();
        WidgetTest::sendKey(Qt::Key_Return);
        QTRY_VERIFY(!w.dialog<SetPinPanel>());
        QTRY_COMPARE(w.window.snackbarText(), QStringLiteral("PIN set successfully"));
        // The three further rows, with the lock on.
        QTRY_VERIFY(w.named(QStringLiteral("removePinRow")));
        // The switch was not touched: setting a PIN turns the lock on by itself.
        QVERIFY(w.named(QStringLiteral("parentalLockRow"))->findChild<SettingsSwitch*>()->isOn());
        QCOMPARE(qobject_cast<SettingsRow*>(w.named(QStringLiteral("pinRow")))->title(), QStringLiteral("Change PIN"));
        // No label anywhere shows the PIN.
        for (const QString& text : WidgetTest::shownTexts(&w.window))
            QVERIFY2(!text.contains(QStringLiteral("1234")), qPrintable(text));

        // Turning the lock off asks for the PIN: a wrong one leaves it on, silently.
        QTRY_VERIFY(w.walkTo(QStringLiteral("parentalLockRow"), Qt::Key_Down, 3));
        WidgetTest::sendKey(Qt::Key_Return);
        QTRY_VERIFY(w.dialog<VerifyPinPanel>());
        w.dialog<VerifyPinPanel>()->field()->setText(QStringLiteral("9999"));
        w.named(QStringLiteral("pinVerify"))->setFocus();
        WidgetTest::sendKey(Qt::Key_Return);
        QTRY_VERIFY(!w.dialog<VerifyPinPanel>());
        // Read directly once the dialog has closed. The wrong PIN produces no message, so the
        // unchanged lock and the focus returning to the row are what there is to see.
        QVERIFY(w.services.parental().isEnabled());
        QTRY_COMPARE(AppWalk::focusedName(), QStringLiteral("parentalLockRow"));
        WidgetTest::sendKey(Qt::Key_Return);
        QTRY_VERIFY(w.dialog<VerifyPinPanel>());
        w.dialog<VerifyPinPanel>()->field()->setText(QStringLiteral("1234"));
        w.named(QStringLiteral("pinVerify"))->setFocus();
        WidgetTest::sendKey(Qt::Key_Return);
        QTRY_VERIFY(!w.services.parental().isEnabled());
        // Turning it on asks nothing.
        QTRY_COMPARE(AppWalk::focusedName(), QStringLiteral("parentalLockRow"));
        // The same key on the same row now turns the lock on, and the dialog that appeared in the
        // other direction must stay away.
        WidgetTest::sendKey(Qt::Key_Return);
        QTRY_VERIFY(w.services.parental().isEnabled());
        QVERIFY(!w.dialog<VerifyPinPanel>());

        // Locked categories, after the PIN.
        QTRY_VERIFY(w.walkTo(QStringLiteral("lockedCategoriesRow"), Qt::Key_Down, 3));
        WidgetTest::sendKey(Qt::Key_Return);
        // The same panel as for the lock; the list of categories opens once the PIN has been
        // accepted.
        QTRY_VERIFY(w.dialog<VerifyPinPanel>());
        w.dialog<VerifyPinPanel>()->field()->setText(QStringLiteral("1234"));
        w.named(QStringLiteral("pinVerify"))->setFocus();
        WidgetTest::sendKey(Qt::Key_Return);
        QTRY_VERIFY(w.dialog<LockedCategoriesPanel>());
        QVERIFY(w.named(QStringLiteral("noCategories")));
        // The blanks around the number are dropped before it is stored, as the list checked below
        // holds just "42".
        typeInto(QStringLiteral("categoryField"), QStringLiteral(" 42 "));
        // Enter in the field does not add.
        WidgetTest::sendKey(Qt::Key_Return);
        QVERIFY(w.services.parental().lockedCategories().isEmpty());
        w.named(QStringLiteral("categoryAdd"))->setFocus();
        WidgetTest::sendKey(Qt::Key_Return);
        QCOMPARE(w.services.parental().lockedCategories(), QStringList { "42" });
        // The emptied field is ready for a further id, while the dialog stays open and lists the
        // one just added.
        QTRY_COMPARE(w.dialog<LockedCategoriesPanel>()->field()->text(), QString());
        QTRY_VERIFY(w.named(QStringLiteral("lockedId")));
        WidgetTest::saveScreenshot(&w.window, QStringLiteral("settings-locked-categories"));
        WidgetTest::sendKey(Qt::Key_Escape);
        QTRY_VERIFY(!w.dialog<LockedCategoriesPanel>());
        QTRY_COMPARE(qobject_cast<SettingsRow*>(w.named(QStringLiteral("lockedCategoriesRow")))->subtitle(),
            QStringLiteral("1 locked"));

        // Remove PIN: the rows go, the locked ids stay.
        w.named(QStringLiteral("removePinRow"))->setFocus();
        WidgetTest::sendKey(Qt::Key_Return);
        QTRY_VERIFY(w.dialog<RemovePinPanel>());
        w.dialog<RemovePinPanel>()->field()->setText(QStringLiteral("1234"));
        w.named(QStringLiteral("pinRemove"))->setFocus();
        WidgetTest::sendKey(Qt::Key_Return);
        QTRY_VERIFY(!w.dialog<RemovePinPanel>());
        QTRY_COMPARE(w.window.snackbarText(), QStringLiteral("PIN removed. Parental controls disabled."));
        QTRY_VERIFY(!w.named(QStringLiteral("removePinRow")));
        // Removing the PIN switches the controls off but leaves the list of ids as it was.
        QCOMPARE(w.services.parental().lockedCategories(), QStringList { "42" });
        QVERIFY(!AppWalk::focusedName().isEmpty());
    }

    // Changes each preference of the content warnings once, and checks for the two dialogs with a
    // way out that leaving them stores nothing.
    void contentWarningsByKeys()
    {
        SettingsWindow w;
        QVERIFY(w.show(QSize(1280, 720)));
        QVERIFY(w.openSettings());
        PreferenceStore& preferences = w.services.preferences();
        QVERIFY(!w.named(QStringLiteral("customCategoriesRow")));
        // Filter mode: Custom adds the custom row.
        w.named(QStringLiteral("filterModeRow"))->setFocus();
        WidgetTest::sendKey(Qt::Key_Return);
        QTRY_VERIFY(w.dialog<ChoicePanel>());
        WidgetTest::saveScreenshot(&w.window, QStringLiteral("settings-filter-mode"));
        // Custom is the fourth entry, and its number is also the value stored, 3. Its row exists
        // in this mode and was absent before.
        w.named(QStringLiteral("choice3"))->setFocus();
        WidgetTest::sendKey(Qt::Key_Return);
        QTRY_VERIFY(w.named(QStringLiteral("customCategoriesRow")));
        QCOMPARE(preferences.getInt(PreferenceKeys::contentWarningMode.key()), std::optional<qint64>(3));
        QCOMPARE(qobject_cast<SettingsRow*>(w.named(QStringLiteral("customCategoriesRow")))->subtitle(),
            QStringLiteral("0 selected"));
        // Ticking and cancelling changes nothing; saving stores them in the order ticked.
        for (bool save : { false, true }) {
            // The first round cancels and the second saves, with the same two ticks. If the
            // cancelled ticks had been kept, the second round's presses would take them off again
            // and an empty list would be stored.
            w.named(QStringLiteral("customCategoriesRow"))->setFocus();
            WidgetTest::sendKey(Qt::Key_Return);
            QTRY_VERIFY(w.dialog<CustomCategoriesPanel>());
            // Ticked against the order of the list, 5 before 0. The stored result names the sixth
            // category first, which shows that the order of ticking is what is kept.
            for (const char* row : { "category5", "category0" }) {
                w.named(QString::fromLatin1(row))->setFocus();
                WidgetTest::sendKey(Qt::Key_Select);
            }
            if (save)
                WidgetTest::saveScreenshot(&w.window, QStringLiteral("settings-custom-categories"));
            w.named(save ? QStringLiteral("customSave") : QStringLiteral("customCancel"))->setFocus();
            WidgetTest::sendKey(Qt::Key_Return);
            QTRY_VERIFY(!w.dialog<CustomCategoriesPanel>());
            // After the cancelled round the key may not exist at all, so a missing value is read
            // as an empty list.
            QCOMPARE(preferences.getStringList(PreferenceKeys::contentWarningCustom.key()).value_or(QStringList()),
                save ? (QStringList { "Gore", "Sex" }) : QStringList());
        }
        QTRY_COMPARE(qobject_cast<SettingsRow*>(w.named(QStringLiteral("customCategoriesRow")))->subtitle(),
            QStringLiteral("2 selected"));
        // Show switch.
        w.named(QStringLiteral("showWarningsRow"))->setFocus();
        WidgetTest::sendKey(Qt::Key_Return);
        QTRY_COMPARE(preferences.getBool(PreferenceKeys::contentWarningShow.key()), std::optional<bool>(false));
        // Synopsis language: dismissing writes nothing; a choice is stored and shown.
        QTRY_VERIFY(w.named(QStringLiteral("synopsisLanguageRow")));
        w.named(QStringLiteral("synopsisLanguageRow"))->setFocus();
        WidgetTest::sendKey(Qt::Key_Return);
        QTRY_VERIFY(w.dialog<ChoicePanel>());
        WidgetTest::sendKey(Qt::Key_Escape);
        QTRY_VERIFY(!w.dialog<ChoicePanel>());
        // Asks whether the key exists and not what it holds, because a picker that wrote back the
        // value already in force would look the same in the row.
        QVERIFY(!preferences.contains(PreferenceKeys::metadataLanguage.key()));
        QTRY_COMPARE(AppWalk::focusedName(), QStringLiteral("synopsisLanguageRow"));
        WidgetTest::sendKey(Qt::Key_Return);
        QTRY_VERIFY(w.dialog<ChoicePanel>());
        WidgetTest::saveScreenshot(&w.window, QStringLiteral("settings-synopsis-language"));
        w.named(QStringLiteral("choice4"))->setFocus();
        WidgetTest::sendKey(Qt::Key_Return);
        // The preference holds a language code with a region, while the row shows the language
        // under its own name.
        QTRY_COMPARE(preferences.getString(PreferenceKeys::metadataLanguage.key()), std::optional<QString>("de-DE"));
        QTRY_COMPARE(qobject_cast<SettingsRow*>(w.named(QStringLiteral("synopsisLanguageRow")))->subtitle(),
            QStringLiteral("TMDB synopsis, genres and cast • Deutsch"));
        WidgetTest::saveScreenshot(&w.window, QStringLiteral("settings-content-warnings"));
    }

    // Starts from a store without player or guide preferences, so the first checks show the values
    // used when nothing is stored. After that it covers the picker, a stored value that is not
    // among the choices, two rows by Select, and the question before the guide is cleared.
    void playerAndGuidePickers()
    {
        SettingsWindow w;
        QVERIFY(w.show(QSize(1280, 720)));
        QVERIFY(w.openSettings());
        PreferenceStore& preferences = w.services.preferences();
        // Reads the label at the end of a row. The row must exist and have such a label, and it is
        // looked up on each call because a change replaces it.
        auto valueOf
            = [&](const QString& row) { return w.named(row)->findChild<QLabel*>(QStringLiteral("rowValue"))->text(); };
        QCOMPARE(valueOf(QStringLiteral("bufferRow")), QStringLiteral("32 MB"));
        QCOMPARE(valueOf(QStringLiteral("skipRow")), QStringLiteral("10s"));
        QCOMPARE(valueOf(QStringLiteral("epgIntervalRow")), QStringLiteral("12h"));
        QCOMPARE(valueOf(QStringLiteral("epgPastDaysRow")), QStringLiteral("3 days"));
        QVERIFY(w.named(QStringLiteral("autoplayRow"))->findChild<SettingsSwitch*>()->isOn());
        QVERIFY(w.named(QStringLiteral("resumeRow"))->findChild<SettingsSwitch*>()->isOn());

        // The picker marks the current value; Back dismisses it and writes nothing.
        w.named(QStringLiteral("epgPastDaysRow"))->setFocus();
        WidgetTest::sendKey(Qt::Key_Return);
        QTRY_VERIFY(w.dialog<ChoicePanel>());
        QStringList options;
        for (int i = 0; i < 3; ++i)
            options << qobject_cast<SettingsRow*>(w.named(QStringLiteral("choice%1").arg(i)))->title();
        // The mark is part of the title. The value in force is the second entry, so the dialog
        // opens with the focus on choice1 and not on the first entry.
        QCOMPARE(options, (QStringList { "1 day", "3 days  (current)", "7 days" }));
        QCOMPARE(AppWalk::focusedName(), QStringLiteral("choice1"));
        WidgetTest::saveScreenshot(&w.window, QStringLiteral("settings-past-days-picker"));
        WidgetTest::sendKey(Qt::Key_Escape);
        QTRY_VERIFY(!w.dialog<ChoicePanel>());
        QVERIFY(!preferences.contains(PreferenceKeys::settingEpgPastDays.key()));
        // Up from the current choice, then Select.
        QTRY_COMPARE(AppWalk::focusedName(), QStringLiteral("epgPastDaysRow"));
        WidgetTest::sendKey(Qt::Key_Return);
        QTRY_COMPARE(AppWalk::focusedName(), QStringLiteral("choice1"));
        // From "3 days" at choice1 one press up leads to "1 day" at choice0, and 1 is what gets
        // stored.
        WidgetTest::sendKey(Qt::Key_Up);
        WidgetTest::sendKey(Qt::Key_Select);
        QTRY_COMPARE(preferences.getInt(PreferenceKeys::settingEpgPastDays.key()), std::optional<qint64>(1));
        QTRY_COMPARE(valueOf(QStringLiteral("epgPastDaysRow")), QStringLiteral("1 day"));

        // A stored value outside the choices shows as stored, with no choice marked.
        preferences.setInt(PreferenceKeys::settingBufferSize.key(), 48);
        // The value was written to the store behind the screen's back, so the state has to read
        // the preferences again before the row can show it.
        w.settings()->state().loadPreferences();
        QTRY_COMPARE(valueOf(QStringLiteral("bufferRow")), QStringLiteral("48 MB"));
        w.named(QStringLiteral("bufferRow"))->setFocus();
        WidgetTest::sendKey(Qt::Key_Return);
        QTRY_VERIFY(w.dialog<ChoicePanel>());
        // 48 lies between the choices offered, and none of them may be marked as the current one,
        // not even the nearest.
        for (int i = 0; i < 3; ++i)
            QVERIFY(
                !qobject_cast<SettingsRow*>(w.named(QStringLiteral("choice%1").arg(i)))->title().contains("current"));
        w.named(QStringLiteral("choice2"))->setFocus();
        WidgetTest::sendKey(Qt::Key_Return);
        QTRY_COMPARE(preferences.getInt(PreferenceKeys::settingBufferSize.key()), std::optional<qint64>(64));

        // The switch rows flip on Select; the format row has nothing to run.
        w.named(QStringLiteral("autoplayRow"))->setFocus();
        WidgetTest::sendKey(Qt::Key_Select);
        // One press writes two keys with the same value, so a change to this row has to keep both
        // in step.
        QTRY_COMPARE(preferences.getBool(PreferenceKeys::autoplayNextEpisode.key()), std::optional<bool>(false));
        QCOMPARE(preferences.getBool(PreferenceKeys::settingAutoplayNext.key()), std::optional<bool>(false));
        w.named(QStringLiteral("formatRow"))->setFocus();
        WidgetTest::sendKey(Qt::Key_Select);
        QTest::qWait(20);
        // The format row has no dialog and no page to open, so the depth remains at the home and
        // the settings.
        QCOMPARE(w.window.navigator().depth(), 2);
        QCOMPARE(AppWalk::focusedName(), QStringLiteral("formatRow"));

        // Clear EPG Data asks; Cancel keeps the guide, Clear says it is done.
        w.named(QStringLiteral("clearEpgRow"))->setFocus();
        WidgetTest::sendKey(Qt::Key_Return);
        QTRY_VERIFY(w.dialog<ConfirmPanel>());
        // Cancel has the focus first here too, so a second quick Enter keeps the guide.
        QTRY_COMPARE(AppWalk::focusedName(), QStringLiteral("confirmCancel"));
        WidgetTest::sendKey(Qt::Key_Return);
        QTRY_VERIFY(!w.dialog<ConfirmPanel>());
        QTRY_COMPARE(AppWalk::focusedName(), QStringLiteral("clearEpgRow"));
        WidgetTest::sendKey(Qt::Key_Return);
        QTRY_VERIFY(w.dialog<ConfirmPanel>());
        w.named(QStringLiteral("confirmYes"))->setFocus();
        WidgetTest::sendKey(Qt::Key_Return);
        QTRY_COMPARE(w.window.snackbarText(), QStringLiteral("EPG data cleared."));
    }

    // A value past 32 bits, as a restored file may hold one: the row shows what the player will use (the guide's
    // values as they are stored), and the picker marks none of its choices.
    void valuesBeyond32BitsShowWhatIsUsed_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("key");
        QTest::addColumn<qint64>("stored");
        QTest::addColumn<QString>("shown");
        using namespace PreferenceKeys;
        // The large numbers are 4294967296, which is 2 to the power of 32, plus a small one. This
        // is that plus 32: cut to 32 bits it would read as an ordinary 32 MB and be marked in the
        // picker. The row must show the upper limit of 1024 MB instead, and 0 in the next case the
        // lower one of 1 MB.
        QTest::newRow("buffer") << "bufferRow" << settingBufferSize.key() << qint64(4'294'967'328) << "1024 MB";
        QTest::newRow("no buffer") << "bufferRow" << settingBufferSize.key() << qint64(0) << "1 MB";
        QTest::newRow("skip") << "skipRow" << settingSkipDuration.key() << qint64(4'294'967'301) << "3600s";
        // The guide's rows show the stored number in full. Cut to 32 bits this one would be 12 and
        // the next would be 1, both plausible values, which would hide the fault in the stored
        // data.
        QTest::newRow("guide interval") << "epgIntervalRow" << settingEpgUpdateInterval.key() << qint64(4'294'967'308)
                                        << "4294967308h";
        QTest::newRow("past days") << "epgPastDaysRow" << settingEpgPastDays.key() << qint64(4'294'967'297)
                                   << "4294967297 days";
    }

    void valuesBeyond32BitsShowWhatIsUsed()
    {
        QFETCH(QString, row);
        QFETCH(QString, key);
        QFETCH(qint64, stored);
        QFETCH(QString, shown);
        SettingsWindow w;
        QVERIFY(w.show(QSize(1280, 720)));
        QVERIFY(w.openSettings());
        // Written after the screen has opened and then loaded explicitly, as with the value
        // outside the choices in the picker test.
        w.services.preferences().setInt(key, stored);
        w.settings()->state().loadPreferences();
        QTRY_COMPARE(w.named(row)->findChild<QLabel*>(QStringLiteral("rowValue"))->text(), shown);
        w.named(row)->setFocus();
        WidgetTest::sendKey(Qt::Key_Return);
        QTRY_VERIFY(w.dialog<ChoicePanel>());
        WidgetTest::saveScreenshot(&w.window, QStringLiteral("settings-beyond-32-bits-") + QTest::currentDataTag());
        // Ends at the first number without a row, so it goes through however many choices the
        // dialog offers.
        for (int i = 0; w.named(QStringLiteral("choice%1").arg(i)); ++i) {
            const QString title = qobject_cast<SettingsRow*>(w.named(QStringLiteral("choice%1").arg(i)))->title();
            QVERIFY2(!title.contains(QStringLiteral("current")), qPrintable(title));
        }
        WidgetTest::sendKey(Qt::Key_Escape);
        QTRY_VERIFY(!w.dialog<ChoicePanel>());
        // The limits apply to what is shown. Opening and dismissing the picker must leave the
        // stored number as it was, without writing the limited one back.
        QCOMPARE(w.services.preferences().getInt(key), std::optional<qint64>(stored));
    }

    // Reads the code from the screen with a barcode reader, as a phone would, so it checks the
    // drawn picture with its size and margins and not just the text handed to the widget.
    void theSharingCodeReadsAsThePlaylistsAddress()
    {
        SettingsWindow w;
        QVERIFY(w.show(QSize(1280, 720)));
        QVERIFY(w.openSettings());
        w.named(QStringLiteral("shareRow"))->setFocus();
        WidgetTest::sendKey(Qt::Key_Return);
        QTRY_VERIFY(w.dialog<SharePlaylistPanel>());
        QTRY_COMPARE(AppWalk::focusedName(), QStringLiteral("shareClose"));
        WidgetTest::saveScreenshot(&w.window, QStringLiteral("settings-share-playlist"));
        auto* code = w.window.findChild<QrCodeView*>();
        // One byte of grey per pixel is the layout that the reader's Lum format expects. The view
        // below does not copy the pixels, so this image has to live until the reading is done.
        QImage image = code->grab().toImage().convertToFormat(QImage::Format_Grayscale8);
        // The line length is passed separately because QImage pads each line to a multiple of four
        // bytes: a picture 250 pixels wide takes 252 per line, and without the real figure the
        // lines would be read increasingly shifted.
        const ZXing::Result result
            = ZXing::ReadBarcode(ZXing::ImageView(image.constBits(), image.width(), image.height(),
                                     ZXing::ImageFormat::Lum, int(image.bytesPerLine())),
                ZXing::DecodeHints().setFormats(ZXing::BarcodeFormat::QRCode));
        QVERIFY(result.isValid());
        // The server address is stored with a trailing slash, yet there is a single one before the
        // rest of the path.
        QCOMPARE(QString::fromStdString(result.text()),
            QStringLiteral("http://tv.example.test:8080/get.php?username=alice&password=s3cret&type=m3u_plus"));
        // The readable line names the user and the host and leaves out the port and the password.
        // The password is in the code itself, because a player needs it there.
        QCOMPARE(qobject_cast<QLabel*>(w.named(QStringLiteral("shareDetail")))->text(),
            QStringLiteral("alice@tv.example.test"));
        // No label shows the password.
        for (const QString& text : WidgetTest::shownTexts(&w.window))
            QVERIFY2(!text.contains(QStringLiteral("s3cret")), qPrintable(text));
        WidgetTest::sendKey(Qt::Key_Return);
        QTRY_VERIFY(!w.dialog<SharePlaylistPanel>());
    }

    void backupAndRestoreByKeys_data()
    {
        WidgetTest::addLanguageAndSizeRows(
            { QStringLiteral("en"), QStringLiteral("ar") }, { QSize(1280, 720), QSize(800, 600) });
    }

    // Follows one backup through its life: it is created, refused once, restored, and then
    // compared with files that must be rejected. The buffer size serves as the marker throughout,
    // with 16 in the backup and other numbers elsewhere, so the stored value shows which source
    // was applied last.
    void backupAndRestoreByKeys()
    {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        UiLocale::instance().set(QLocale(language));
        const QString tag = language + QLatin1Char('-') + QString::number(size.width());
        // The key that moves along a row of buttons towards its start, in reading order.
        const Qt::Key towardsStart = language == QLatin1String("ar") ? Qt::Key_Right : Qt::Key_Left;
        const Qt::Key towardsEnd = language == QLatin1String("ar") ? Qt::Key_Left : Qt::Key_Right;
        // Every text in the interface language.
        const auto text = [&language](const char* key) { return Translations::lookup(language, QLatin1String(key)); };
        SettingsWindow w;
        PreferenceStore& preferences = w.services.preferences();
        // Set before the screen is shown and before the backup is made, so this is the value the
        // file contains.
        preferences.setInt(PreferenceKeys::settingBufferSize.key(), 16);
        QVERIFY(w.show(size));
        QVERIFY(w.openSettings());
        QVERIFY(w.walkTo(QStringLiteral("backupCreateRow")));
        const QStringList rows = WidgetTest::shownTexts(w.settings());
        for (const char* key : { "settings.backupAndRestore", "settings.createBackup", "settings.createBackupSub",
                 "settings.restoreFromBackup", "settings.restoreFromBackupSub" })
            QVERIFY2(rows.contains(text(key)), key);
        WidgetTest::saveScreenshot(&w.window, QStringLiteral("settings-backup-rows-") + tag);

        // Create: the dialog names the file, Done has the focus, Copy Path copies it.
        WidgetTest::sendKey(Qt::Key_Return);
        QTRY_VERIFY(w.dialog<BackupCreatedPanel>());
        const QString path = qobject_cast<QLabel*>(w.named(QStringLiteral("backupPath")))->text();
        QVERIFY2(path.startsWith(w.temp.folders().documents + QStringLiteral("/kelvora_backup_")), qPrintable(path));
        // The path is taken from the label that the user sees, and must lead to a file that is
        // really there.
        QVERIFY(QFileInfo(path).isFile());
        QTRY_COMPARE(AppWalk::focusedName(), QStringLiteral("backupDone"));
        const QStringList created = WidgetTest::shownTexts(w.dialog<BackupCreatedPanel>());
        for (const char* key : { "settings.backupCreated", "settings.backupSavedTo", "settings.copyPath" })
            QVERIFY2(created.contains(text(key)), key);
        WidgetTest::saveScreenshot(&w.window, QStringLiteral("settings-backup-created-") + tag);
        // Done has the focus and Copy Path stands before it in reading order, hence the mirrored
        // key in Arabic.
        WidgetTest::sendKey(towardsStart);
        QCOMPARE(AppWalk::focusedName(), QStringLiteral("backupCopyPath"));
        WidgetTest::sendKey(Qt::Key_Return);
        QTRY_VERIFY(!w.dialog<BackupCreatedPanel>());
        QCOMPARE(QApplication::clipboard()->text(), path);
        QTRY_COMPARE(w.window.snackbarText(), text("settings.pathCopied"));
        QTRY_COMPARE(AppWalk::focusedName(), QStringLiteral("backupCreateRow"));

        // Restore asks first; Cancel has the focus and changes nothing.
        preferences.setInt(PreferenceKeys::settingBufferSize.key(), 64);
        // The recorder returns this path in place of a file dialog, so the row goes straight on to
        // its question.
        w.host.backupFile = path;
        QVERIFY(w.walkTo(QStringLiteral("backupRestoreRow")));
        WidgetTest::sendKey(Qt::Key_Return);
        QTRY_VERIFY(w.dialog<ConfirmPanel>());
        QCOMPARE(
            qobject_cast<QLabel*>(w.dialog<ConfirmPanel>()->findChild<QWidget*>(QStringLiteral("dialogTitle")))->text(),
            text("settings.restoreBackup"));
        QVERIFY(WidgetTest::shownTexts(w.dialog<ConfirmPanel>()).contains(text("settings.restoreBackupQuestion")));
        QTRY_COMPARE(AppWalk::focusedName(), QStringLiteral("confirmCancel"));
        WidgetTest::saveScreenshot(&w.window, QStringLiteral("settings-restore-question-") + tag);
        WidgetTest::sendKey(Qt::Key_Return);
        QTRY_VERIFY(!w.dialog<ConfirmPanel>());
        QCOMPARE(preferences.getInt(PreferenceKeys::settingBufferSize.key()), std::optional<qint64>(64));

        // Restore: the file's values are written and shown at once.
        QTRY_COMPARE(AppWalk::focusedName(), QStringLiteral("backupRestoreRow"));
        WidgetTest::sendKey(Qt::Key_Return);
        QTRY_COMPARE(AppWalk::focusedName(), QStringLiteral("confirmCancel"));
        WidgetTest::sendKey(towardsEnd);
        QCOMPARE(AppWalk::focusedName(), QStringLiteral("confirmYes"));
        WidgetTest::sendKey(Qt::Key_Return);
        QTRY_COMPARE(w.window.snackbarText(), text("settings.backupRestored"));
        QCOMPARE(preferences.getInt(PreferenceKeys::settingBufferSize.key()), std::optional<qint64>(16));
        // The preference alone would not prove that the screen took it over; the state is what the
        // rows are drawn from.
        QCOMPARE(w.settings()->state().bufferMb(), 16);
        WidgetTest::saveScreenshot(&w.window, QStringLiteral("settings-restored-") + tag);

        // A file that is no backup of ours changes nothing and says so.
        const QString foreign = w.temp.root() + QStringLiteral("/foreign.json");
        QFile file(foreign);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Carries the program's tag and plausible keys and must still be refused. Its buffer size
        // of 32 differs from the 16 now stored, so even a partly applied file would be noticed.
        file.write("{\"app\":\"kelvora\",\"data\":{\"parental_enabled\":false,\"setting_buffer_size\":32}}");
        file.close();
        w.host.backupFile = foreign;
        QTRY_COMPARE(AppWalk::focusedName(), QStringLiteral("backupRestoreRow"));
        WidgetTest::sendKey(Qt::Key_Return);
        QTRY_COMPARE(AppWalk::focusedName(), QStringLiteral("confirmCancel"));
        WidgetTest::sendKey(towardsEnd);
        WidgetTest::sendKey(Qt::Key_Return);
        QTRY_COMPARE(w.window.snackbarText(), text("settings.restoreInvalid"));
        QCOMPARE(preferences.getInt(PreferenceKeys::settingBufferSize.key()), std::optional<qint64>(16));

        // Nor does one whose values are of the right type but would not read: a profile that is not one.
        const QString unreadable = w.temp.root() + QStringLiteral("/unreadable.json");
        QFile unreadableFile(unreadable);
        QVERIFY(unreadableFile.open(QIODevice::WriteOnly));
        // The first value is fine and the second is a list of texts, as it should be, whose entry
        // cannot be read as a profile. The file must be refused as a whole, with the good value
        // left out as well.
        unreadableFile.write(
            "{\"app\":\"kelvora\",\"data\":{\"setting_buffer_size\":64,\"profiles_list\":[\"not json at all\"]}}");
        unreadableFile.close();
        w.host.backupFile = unreadable;
        // Keeps the raw bytes of the preferences file. Comparing them afterwards covers all keys
        // at once, where looking at the buffer size would miss a damaged list of profiles.
        QFile preferencesFile(preferences.filePath());
        QVERIFY(preferencesFile.open(QIODevice::ReadOnly));
        const QByteArray preferencesBefore = preferencesFile.readAll();
        preferencesFile.close();
        QTRY_COMPARE(AppWalk::focusedName(), QStringLiteral("backupRestoreRow"));
        WidgetTest::sendKey(Qt::Key_Return);
        QTRY_COMPARE(AppWalk::focusedName(), QStringLiteral("confirmCancel"));
        WidgetTest::sendKey(towardsEnd);
        WidgetTest::sendKey(Qt::Key_Return);
        QTRY_COMPARE(w.window.snackbarText(), text("settings.restoreInvalid"));
        QVERIFY(preferencesFile.open(QIODevice::ReadOnly));
        QCOMPARE(preferencesFile.readAll(), preferencesBefore);
        preferencesFile.close();
        // Both profile rows are still there, so the unreadable entry has not reached the list on
        // the screen either.
        QVERIFY(w.named(QStringLiteral("profileRow_default")));
        QVERIFY(w.named(QStringLiteral("profileAdd")));

        // A cancelled pick asks nothing further.
        w.host.backupFile.reset();
        const int picks = w.host.backupPicks;
        QTRY_COMPARE(AppWalk::focusedName(), QStringLiteral("backupRestoreRow"));
        WidgetTest::sendKey(Qt::Key_Return);
        // The counter proves that the pick really took place. Without it, a key press that had no
        // effect would pass the checks that follow.
        QTRY_COMPARE(w.host.backupPicks, picks + 1);
        QTest::qWait(20);
        QVERIFY(!w.dialog<ConfirmPanel>());
        QCOMPARE(AppWalk::focusedName(), QStringLiteral("backupRestoreRow"));

        // A backup that cannot be written says why.
        QVERIFY(QDir(w.temp.folders().documents).removeRecursively());
        QFile blocker(w.temp.folders().documents);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QVERIFY(w.walkTo(QStringLiteral("backupCreateRow"), Qt::Key_Up));
        WidgetTest::sendKey(Qt::Key_Return);
        const QString failed = text("settings.backupFailed");
        // The message ends in a reason that is not known here, so just the part before the
        // placeholder is compared. The next two checks see to it that the placeholder was filled
        // in and that no raw exception text is shown.
        QTRY_VERIFY(w.window.snackbarText().startsWith(failed.left(failed.indexOf(QStringLiteral("{error}")))));
        QVERIFY(!w.window.snackbarText().contains(QStringLiteral("{error}")));
        QVERIFY(!w.window.snackbarText().contains(QStringLiteral("Exception")));
        QVERIFY(!w.dialog<BackupCreatedPanel>());
    }

    // Opens the viewer twice, first with a known line for reading and copying, then with a log
    // long enough to scroll, and ends by clearing it.
    void logViewer()
    {
        SettingsWindow w;
        QVERIFY(w.show(QSize(1280, 720)));
        QVERIFY(w.openSettings());
        // Logged before the viewer is opened, so the line is in memory when the dialog gathers its
        // text.
        AppLog::log(QStringLiteral("test"), QStringLiteral("viewer line"));
        w.named(QStringLiteral("debugLogsRow"))->setFocus();
        WidgetTest::sendKey(Qt::Key_Return);
        QTRY_VERIFY(w.dialog<LogViewerPanel>());
        auto* text = qobject_cast<QLabel*>(w.named(QStringLiteral("logText")));
        QVERIFY(text->text().contains(QStringLiteral("[test] viewer line")));
        WidgetTest::saveScreenshot(&w.window, QStringLiteral("settings-log-viewer"));
        // Copy all keeps the dialog open.
        w.named(QStringLiteral("logCopy"))->setFocus();
        WidgetTest::sendKey(Qt::Key_Return);
        QCOMPARE(QApplication::clipboard()->text(), text->text());
        QTRY_COMPARE(w.window.snackbarText(), QStringLiteral("Logs copied to clipboard."));
        QVERIFY(w.dialog<LogViewerPanel>());
        // A log longer than the dialog is read with the keys alone: Down and Up on its buttons scroll it, the
        // focus staying on the buttons.
        w.window.navigator().back();
        QTRY_VERIFY(!w.dialog<LogViewerPanel>());
        // Enough lines to be taller than the dialog in this window; the check of the scroll bar's
        // maximum below confirms it, since otherwise the keys would have nothing to move.
        for (int i = 0; i < 200; ++i)
            AppLog::log(QStringLiteral("test"), QStringLiteral("line %1 of a long log").arg(i));
        w.named(QStringLiteral("debugLogsRow"))->setFocus();
        WidgetTest::sendKey(Qt::Key_Return);
        QTRY_VERIFY(w.dialog<LogViewerPanel>());
        QTRY_COMPARE(AppWalk::focusedName(), QStringLiteral("logClose"));
        auto* bar = w.dialog<LogViewerPanel>()->findChild<QScrollArea*>()->verticalScrollBar();
        QVERIFY(bar->maximum() > 0);
        QCOMPARE(bar->value(), 0);
        // Three presses give a clear distance from the top, so that the single Up afterwards can
        // be seen to go back by some of it.
        for (int i = 0; i < 3; ++i)
            WidgetTest::sendKey(Qt::Key_Down);
        QCOMPARE(AppWalk::focusedName(), QStringLiteral("logClose"));
        const int down = bar->value();
        QVERIFY(down > 0);
        WidgetTest::saveScreenshot(&w.window, QStringLiteral("settings-log-viewer-scrolled"));
        WidgetTest::sendKey(Qt::Key_Up);
        QVERIFY(bar->value() < down);
        QCOMPARE(AppWalk::focusedName(), QStringLiteral("logClose"));
        // Clear empties the lines in memory and closes it.
        w.named(QStringLiteral("logClear"))->setFocus();
        WidgetTest::sendKey(Qt::Key_Return);
        QTRY_VERIFY(!w.dialog<LogViewerPanel>());
        // Asks the log itself and not the closed dialog. The line looked for is the oldest one
        // written here.
        QVERIFY(!AppLog::memoryText().contains(QStringLiteral("viewer line")));
        QTRY_COMPARE(AppWalk::focusedName(), QStringLiteral("debugLogsRow"));
    }

    // Checks that the first Select opens the page, that it is opened once, and that it is given
    // the configuration of the playlist in use.
    void connectionDiagnosticsOpensItsPageOnTheFirstSelect()
    {
        SettingsWindow w;
        QVERIFY(w.show(QSize(1280, 720)));
        QVERIFY(w.openSettings());
        // The pointer can be kept here because no setting changes between the lookup and the key
        // press.
        auto* row = w.named(QStringLiteral("connectionDiagnosticsRow"));
        QVERIFY(WidgetTest::shownTexts(row).contains(
            QStringLiteral("Test internet, firewall, provider and account — fixes \"works here but not there\"")));
        row->setFocus();
        WidgetTest::sendKey(Qt::Key_Select);
        // For the settings' playlist, over the settings.
        QTRY_COMPARE(w.window.navigator().topPage()->objectName(), QStringLiteral("diagnosticsPage"));
        QCOMPARE(w.host.diagnosed.size(), 1);
        // The whole configuration is compared, so the diagnostics get the address and the sign-in
        // data of this playlist and not just its name.
        QCOMPARE(w.host.diagnosed.first(), homeConfig);
        // Back comes back to the row.
        WidgetTest::sendKey(Qt::Key_Escape);
        // The settings are the same page as before and were merely covered, so the focus can
        // return to the row it left.
        QTRY_VERIFY(w.window.navigator().topPage() == w.settings());
        QTRY_COMPARE(AppWalk::focusedName(), QStringLiteral("connectionDiagnosticsRow"));
    }

    // Changes the language three times without reopening the screen. Each round checks the stored
    // code, the direction of the window, the translated heading and the focus, so a part of the
    // interface that kept the old language or direction would be noticed.
    void languageSwitchesTheRunningInterface()
    {
        SettingsWindow w;
        QVERIFY(w.show(QSize(1280, 720)));
        QVERIFY(w.openSettings());
        // Each entry holds the number of the choice, the code it stores and the heading expected
        // after it. Arabic stands between two languages read from left to right, so the window has
        // to turn both ways, and English comes last.
        for (const auto& [choice, code, heading] : { std::tuple { 1, "fr", "Langue de l'application" },
                 std::tuple { 2, "ar", "لغة التطبيق" }, std::tuple { 0, "en", "App language" } }) {
            // From the second round on the row already has the focus, and walkTo() then sends no
            // key.
            QVERIFY(w.walkTo(QStringLiteral("appLanguageRow"), Qt::Key_Up));
            WidgetTest::sendKey(Qt::Key_Return);
            QTRY_VERIFY(w.dialog<ChoicePanel>());
            WidgetTest::saveScreenshot(&w.window, QStringLiteral("settings-language-picker-") + currentLanguageCode());
            w.named(QStringLiteral("choice%1").arg(choice))->setFocus();
            WidgetTest::sendKey(Qt::Key_Return);
            QTRY_COMPARE(currentLanguageCode(), QString::fromLatin1(code));
            QCOMPARE(w.services.preferences().getString(PreferenceKeys::appUiLocale.key()),
                std::optional<QString>(QString::fromLatin1(code)));
            QTRY_COMPARE(w.window.layoutDirection(),
                QLatin1String(code) == QLatin1String("ar") ? Qt::RightToLeft : Qt::LeftToRight);
            // The row is looked up in each attempt, as the one from before the change is replaced
            // by a translated one.
            QTRY_COMPARE(qobject_cast<SettingsRow*>(w.named(QStringLiteral("appLanguageRow")))->title(),
                QString::fromUtf8(heading));
            // The next round's Enter is meant for this row, so the round ends when the rebuilt row
            // has the focus again.
            QTRY_COMPARE(AppWalk::focusedName(), QStringLiteral("appLanguageRow"));
        }
    }
};

QTEST_MAIN(TestSettingsScreen)
#include "tst_SettingsScreen.moc"
