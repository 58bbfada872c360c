/*
 * Opens the settings from the home's header in a shown window and checks that a switch has accent
 * pixels when it is on and none when it is off. Each data row pairs one settings row with one
 * language and builds its own SwitchesWindow. The test reads the switch's state, focuses its row,
 * counts pixels, then presses Return to turn it over. The locale and the catalog language filter
 * outlive the window, so cleanup resets them between data rows.
 */
#include "core/i18n/UiLocale.h"
#include "core/records/CatalogLanguageFilter.h"
#include "core/stores/PlaylistStore.h"
#include "core/ui/AppStyles.h"
#include "core/ui/Theme.h"
#include "core/ui/window/AppWindow.h"
#include "core/ui/window/Navigator.h"
#include "settings/ui/SettingsRows.h"
#include "settings/ui/SettingsScreen.h"
#include "shell/home/HomeScreenState.h"
#include "shell/services/AppServices.h"
#include "shell/ui/home/HomeScreen.h"
#include "shell/ui/root/ScreenFactory.h"
#include "support/FakeClock.h"
#include "support/RecordingSettingsHost.h"
#include "support/TempAppFolders.h"
#include "support/WidgetTestHelpers.h"

#include <QImage>
#include <QTest>

namespace {

const PlaylistConfig homeConfig { QStringLiteral("Living Room"), QStringLiteral("http://127.0.0.1:9/"),
    QStringLiteral("alice"), QStringLiteral("s3cret") };

// The settings opened from the home's header, over temporary folders.
struct SwitchesWindow
{
    // Order matters: services is built from temp and clock, and pages from services and window.
    // Members are destroyed in reverse, so whatever is borrowed outlives its borrower.
    TempAppFolders temp;
    FakeClock clock;
    AppServices services { temp.folders(), &clock };
    AppWindow window;
    RecordingSettingsHost host;
    ScreenFactory pages { services, window };

    bool open(QSize size)
    {
        PlaylistStore playlists(services.preferences(), clock);
        Playlist playlist;
        playlist.id = playlists.newPlaylistId();
        playlist.name = homeConfig.name;
        playlist.config = homeConfig;
        playlists.add(playlist);
        window.setClock(&clock);
        auto* state = new HomeScreenState(services, nullptr, homeConfig, homeConfig.name);
        pages.setSettingsHost(host);
        state->setOpener(pages);
        auto* home = new HomeScreen(state);
        window.navigator().replaceBase(home);
        if (!WidgetTest::showAndActivate(&window, size))
            return false;
        QWidget* button = home->findChild<QWidget*>(QStringLiteral("homeSettings"));
        if (!button)
            return false;
        // The key press names no target, so the button must hold focus in an active window first.
        button->setFocus();
        WidgetTest::sendKey(Qt::Key_Return);
        return QTest::qWaitFor([&] { return window.findChild<QWidget*>(QStringLiteral("appLanguageRow")); });
    }

    // Looks the switch up afresh on each call and gives null while the row or its switch does not
    // exist, so callers wait for a result before using it.
    SettingsSwitch* switchOf(const QString& row) const
    {
        auto* tile = window.findChild<QWidget*>(row);
        return tile ? tile->findChild<SettingsSwitch*>() : nullptr;
    }
};

// How many of the switch's pixels are drawn in the accent colour (give or take the edge smoothing).
int accentPixels(SettingsSwitch* toggle)
{
    // The grab renders the switch and its children alone, so accent colour drawn by the row around
    // it is not counted.
    const QImage image = toggle->grab().toImage();
    const QColor accent = theme().color.accent;
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // The three channel differences are summed: 13 off on each gives 39 and counts, 14 off
            // on each gives 42 and does not.
            if (qAbs(c.red() - accent.red()) + qAbs(c.green() - accent.green()) + qAbs(c.blue() - accent.blue()) < 40)
                ++count;
        }
    }
    return count;
}

} // namespace

class TestSettingsSwitches : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { AppStyles::setAnimationScale(0); }
    void cleanup()
    {
        UiLocale::instance().set(QLocale(QLocale::English));
        CatalogLanguageFilter::setSetting(QString());
        // Runs the event loop briefly so that pending events are handled before the next data row
        // starts.
        QTest::qWait(10);
    }

    // Every switch of the screen looks the same for the same state: on in the accent colour, off without it,
    // focused or not, as its row turns it over.
    void offLooksOffOnEverySwitch_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("language");
        for (const char* language : { "en", "ar" }) {
            for (const char* row :
                { "showWarningsRow", "autoplayRow", "resumeRow", "englishOnlyRow", "confirmExitRow" })
                QTest::addRow("%s %s", row, language) << QString::fromLatin1(row) << QString::fromLatin1(language);
        }
    }

    void offLooksOffOnEverySwitch()
    {
        QFETCH(QString, row);
        QFETCH(QString, language);
        // Set before the window exists, so the screens are built in this language from the start.
        UiLocale::instance().set(QLocale(language));
        SwitchesWindow w;
        QVERIFY(w.open(QSize(1280, 720)));
        QTRY_VERIFY(w.switchOf(row));
        // Two turns show both states whichever one the switch starts in, so the test relies on no
        // default value.
        for (int turn = 0; turn < 2; ++turn) {
            SettingsSwitch* toggle = w.switchOf(row);
            const bool on = toggle->isOn();
            auto* tile = w.window.findChild<QWidget*>(row);
            tile->setFocus();
            QTRY_VERIFY(tile->hasFocus());
            if (on)
                QVERIFY2(accentPixels(toggle) > 0, "on, without the accent colour");
            else
                QVERIFY2(accentPixels(toggle) == 0, "off, in the accent colour");
            WidgetTest::saveScreenshot(&w.window,
                QStringLiteral("settings-switch-") + row + (on ? QStringLiteral("-on-") : QStringLiteral("-off-"))
                    + language);
            WidgetTest::sendKey(Qt::Key_Return);
            // Waits for the flip, checking for null first; otherwise the next turn could read the
            // old state.
            QTRY_VERIFY(w.switchOf(row) && w.switchOf(row)->isOn() != on);
        }
    }
};

QTEST_MAIN(TestSettingsSwitches)
#include "tst_SettingsSwitches.moc"
