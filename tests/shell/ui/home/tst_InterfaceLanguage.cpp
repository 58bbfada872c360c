/*
 * Drives the program's window through changes of interface language and checks that pages already
 * open, and pages opened later, speak the new one. LanguageWindow builds services over temporary
 * folders, stores one playlist and one live favorite, and then shows the home; its helpers find
 * widgets by object name and walk the settings by keys. The first test goes through the language
 * row and on to a tab and the player, while the second sets the locale directly with a tab open.
 * The locale is one object for the whole process, so each test's cleanup puts English back.
 * Clock-driven steps need the fake clock moved by hand.
 */
#include "core/i18n/UiLocale.h"
#include "core/records/FavoriteItem.h"
#include "core/stores/FavoritesStore.h"
#include "core/stores/PlaylistStore.h"
#include "core/ui/AppStyles.h"
#include "core/ui/controls/FocusableTile.h"
#include "core/ui/fields/TvTextField.h"
#include "core/ui/window/AppWindow.h"
#include "core/ui/window/Navigator.h"
#include "platform/PreferenceKeys.h"
#include "platform/PreferenceStore.h"
#include "playback/ui/PlayerLoadingIndicator.h"
#include "playback/ui/PlayerScreen.h"
#include "playback/ui/controls/PlayerErrorPanel.h"
#include "settings/ui/SettingsDialogs.h"
#include "settings/ui/SettingsScreen.h"
#include "shell/home/HomeScreenState.h"
#include "shell/services/AppServices.h"
#include "shell/ui/home/HomeScreen.h"
#include "shell/ui/live/LiveTvScreen.h"
#include "shell/ui/root/ScreenFactory.h"
#include "support/AppWalk.h"
#include "support/FakeClock.h"
#include "support/RecordingSettingsHost.h"
#include "support/ScriptedHttpServer.h"
#include "support/TempAppFolders.h"
#include "support/WidgetTestHelpers.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QTest>

using namespace std::chrono_literals;

namespace {

// Used twice: the constructor stores it as a playlist, and show() hands the same values to the
// home's state.
const PlaylistConfig homeConfig { QStringLiteral("Living Room"), QStringLiteral("http://127.0.0.1:9/"),
    QStringLiteral("alice"), QStringLiteral("s3cret") };

// The texts of every label inside widget, itself included.
QStringList labelTexts(const QWidget* widget)
{
    QStringList texts;
    // findChildren() returns descendants only, so a widget that is itself a label has to be asked
    // separately.
    if (const auto* label = qobject_cast<const QLabel*>(widget))
        texts << label->text();
    // Hidden labels count too, because findChildren() ignores visibility. The player test needs
    // this: it reads the error panel while the loading text is what the player shows.
    for (const QLabel* label : widget->findChildren<QLabel*>())
        texts << label->text();
    return texts;
}

// The texts of every label and the hints of every text field inside widget.
QStringList shownTexts(const QWidget* widget)
{
    QStringList texts = labelTexts(widget);
    // Search hints are placeholders and not labels, so labelTexts() alone would miss what
    // identifies most of the tabs in anOpenTabFollowsTheLanguage().
    for (const TvTextField* field : widget->findChildren<TvTextField*>())
        texts << field->placeholderText();
    return texts;
}

// The columns of a grabbed label that hold ink: first and last, or {-1, -1} when it is blank.
QPair<int, int> inkColumns(const QImage& image)
{
    // The corner pixel stands for the background, so the text must leave the top left corner of
    // the label free.
    const QColor background = image.pixelColor(0, 0);
    int first = -1;
    int last = -1;
    for (int x = 0; x < image.width(); ++x) {
        for (int y = 0; y < image.height(); ++y) {
            const QColor c = image.pixelColor(x, y);
            // The three channel differences are summed, which leaves out faint edge pixels. On a
            // background of 30, 30, 30 a pixel of 70, 70, 70 differs by exactly 120 and is not
            // ink; one of 71, 71, 71 differs by 123 and is.
            if (qAbs(c.red() - background.red()) + qAbs(c.green() - background.green())
                    + qAbs(c.blue() - background.blue())
                > 120) {
                // Columns are visited from left to right: the first hit is kept, while last moves
                // on with each further column that has ink.
                if (first < 0)
                    first = x;
                last = x;
                // One pixel of ink settles the column, so the rest of its height is skipped.
                break;
            }
        }
    }
    return { first, last };
}

// The running program's pages: the home over temporary folders, its settings opened from its header, its pages
// (the player among them) made by the program's factory. A live favorite plays from a loopback server that answers
// nothing useful, so the player stays on its loading layer.
struct LanguageWindow
{
    // The order of these members matters, since they are built from top to bottom: services takes
    // the folders and the clock, and pages takes services and the window. Destruction runs the
    // other way, so the window goes while the services still exist.
    ScriptedHttpServer server;
    TempAppFolders temp;
    FakeClock clock;
    AppServices services { temp.folders(), &clock };
    AppWindow window;
    RecordingSettingsHost host;
    ScreenFactory pages { services, window };
    HomeScreen* home = nullptr;

    LanguageWindow()
    {
        // The null audio output and software decoding let the player run on a machine without a
        // sound device or a usable graphics decoder.
        services.setExtraPlayerOptions({ { "ao", "null" }, { "hwdec", "no" } });
        server.setDefaultAnswer(ScriptedAnswer::withStatus(404, "gone"));
        PlaylistStore playlists(services.preferences(), clock);
        Playlist playlist;
        playlist.id = playlists.newPlaylistId();
        playlist.name = homeConfig.name;
        playlist.config = homeConfig;
        playlists.add(playlist);
        // The name is what tileTitled() looks for later, and the address leads to the loopback
        // server, whose default answer is 404.
        FavoriteItem favorite;
        favorite.id = 5;
        favorite.name = QStringLiteral("News 24");
        favorite.type = QStringLiteral("live");
        favorite.url = server.url(QStringLiteral("/live/alice/s3cret/5.ts")).toString();
        services.favorites().add(favorite);
    }

    bool show(QSize size)
    {
        // The clock, the settings host and the page opener are all in place before the home is
        // built and becomes the base page. The result tells whether the window was shown and
        // activated, which the key presses in the tests depend on.
        window.setClock(&clock);
        auto* state = new HomeScreenState(services, nullptr, homeConfig, homeConfig.name);
        pages.setSettingsHost(host);
        state->setOpener(pages);
        home = new HomeScreen(state);
        window.navigator().replaceBase(home);
        return WidgetTest::showAndActivate(&window, size);
    }

    // Searches the whole window, pages beneath the top one included, and gives null when nothing
    // has that name.
    QWidget* named(const QString& name) const { return window.findChild<QWidget*>(name); }
    // Null whenever another page is on top, which lets chooseLanguage() use it as a condition to
    // wait for.
    SettingsScreen* settings() { return qobject_cast<SettingsScreen*>(window.navigator().topPage()); }

    // From the home's settings button, by keys, to the language row and the choice at index; true once the
    // interface speaks code.
    bool chooseLanguage(int index, const QString& code)
    {
        QWidget* button = named(QStringLiteral("homeSettings"));
        if (!button)
            return false;
        // Focus is set directly here, so the caller may come from any place on the home; from this
        // point on Return does the work.
        button->setFocus();
        WidgetTest::sendKey(Qt::Key_Return);
        // The page alone is not enough: the next Return goes to whatever has the focus, so the
        // language row must have it first.
        if (!QTest::qWaitFor([&] { return settings() && AppWalk::focusedName() == QLatin1String("appLanguageRow"); }))
            return false;
        WidgetTest::sendKey(Qt::Key_Return);
        if (!QTest::qWaitFor([&] { return window.findChild<ChoicePanel*>() != nullptr; }))
            return false;
        // The tests use index 0 for English, 1 for French and 2 for Arabic.
        QWidget* choice = named(QStringLiteral("choice%1").arg(index));
        if (!choice)
            return false;
        choice->setFocus();
        WidgetTest::sendKey(Qt::Key_Return);
        // The panel must be gone as well as the language changed, or a second call could find the
        // old panel and its choices.
        return QTest::qWaitFor([&] { return currentLanguageCode() == code && !window.findChild<ChoicePanel*>(); });
    }

    // The tile that shows this title, by the name it gives assistive technology (tiles draw their names themselves).
    FocusableTile* tileTitled(const QString& title) const
    {
        for (auto* tile : home->findChildren<FocusableTile*>()) {
            if (tile->accessibleName() == title)
                return tile;
        }
        return nullptr;
    }

    QString tabName(int index) const
    {
        // A missing tab gives an empty name, so the caller's comparison fails with a readable
        // difference and no null pointer is followed.
        QWidget* tab = named(QStringLiteral("homeTab%1").arg(index));
        return tab ? tab->accessibleName() : QString();
    }
};

} // namespace

class TestInterfaceLanguage : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { AppStyles::setAnimationScale(0); }
    void cleanup()
    {
        // A failed check returns from the test at once, so the language is restored here and not
        // at the end of a test body.
        UiLocale::instance().set(QLocale(QLocale::English));
        // A short turn of the event loop lets work queued by the language change run before the
        // next test starts.
        QTest::qWait(10);
    }

    // The language row switches the running program at once: the home under the settings, its tabs and the player
    // opened afterwards speak the language chosen, Arabic mirrors the layout, and English comes back the same way.
    void theLanguageRowSwitchesTheHomeItsTabsAndThePlayer_data()
    {
        QTest::addColumn<int>("choice");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("settingsTitle");
        QTest::addColumn<QStringList>("tabs");
        QTest::addColumn<QStringList>("homeTexts");
        QTest::addColumn<QString>("liveSearchHint");
        QTest::addColumn<QStringList>("playerTexts");
        const QStringList french { "Accueil", "Direct", "Films", "Séries", "Guide" };
        const QStringList frenchHome { "TV en direct", "Favoris", "Recherche" };
        // The first entry is the text of the loading layer; the rest are expected in the error
        // panel.
        const QStringList frenchPlayer { "Chargement...", "Erreur de lecture", "Réessayer", "Retour" };
        const QStringList arabic { "الرئيسية", "مباشر", "أفلام", "مسلسلات", "الدليل" };
        const QStringList arabicHome { "البث المباشر", "المفضلة", "بحث" };
        const QStringList arabicPlayer { "جارٍ التحميل...", "خطأ في التشغيل", "إعادة المحاولة", "رجوع" };
        // The search hint depends on the window: the 1280 wide rows expect the long form, the 800
        // wide rows the short one.
        QTest::newRow("French 1280x720") << 1 << "fr" << QSize(1280, 720) << "Réglages" << french << frenchHome
                                         << "Rechercher des chaînes..." << frenchPlayer;
        QTest::newRow("French 800x600") << 1 << "fr" << QSize(800, 600) << "Réglages" << french << frenchHome
                                        << "Rechercher..." << frenchPlayer;
        QTest::newRow("Arabic 1280x720") << 2 << "ar" << QSize(1280, 720) << "الإعدادات" << arabic << arabicHome
                                         << "ابحث عن القنوات..." << arabicPlayer;
        QTest::newRow("Arabic 800x600") << 2 << "ar" << QSize(800, 600) << "الإعدادات" << arabic << arabicHome
                                        << "بحث..." << arabicPlayer;
    }

    void theLanguageRowSwitchesTheHomeItsTabsAndThePlayer()
    {
        QFETCH(int, choice);
        QFETCH(QString, code);
        QFETCH(QSize, size);
        QFETCH(QString, settingsTitle);
        QFETCH(QStringList, tabs);
        QFETCH(QStringList, homeTexts);
        QFETCH(QString, liveSearchHint);
        QFETCH(QStringList, playerTexts);
        const bool rtl = code == QLatin1String("ar");
        // Gives names such as "fr-1280", so that the rows do not overwrite each other's
        // screenshots.
        const QString tag = code + QLatin1Char('-') + QString::number(size.width());

        LanguageWindow w;
        QVERIFY(w.show(size));
        // This object name contains English text but is no translation: the same name is looked up
        // again after the switch.
        QTRY_VERIFY(w.named(QStringLiteral("quick_Live TV")));
        QCOMPARE(w.tabName(0), QStringLiteral("Home"));
        WidgetTest::saveScreenshot(&w.window, QStringLiteral("language-home-en-") + QString::number(size.width()));

        QVERIFY(w.chooseLanguage(choice, code));
        QTRY_COMPARE(w.window.layoutDirection(), rtl ? Qt::RightToLeft : Qt::LeftToRight);
        // The settings screen speaks it, its title at the start of the line in the reading order.
        auto* title = qobject_cast<QLabel*>(w.named(QStringLiteral("settingsTitle")));
        QVERIFY(title);
        // The new text must be in place before the label is grabbed, or the ink measured would be
        // that of the English title.
        QTRY_COMPARE(title->text(), settingsTitle);
        // The ink has to lie wholly in the half where reading starts. In a label 800 wide, Arabic
        // ink must begin beyond column 400 and French ink must end before it.
        const QPair<int, int> ink = inkColumns(title->grab().toImage());
        QVERIFY(ink.first >= 0);
        if (rtl)
            QVERIFY2(ink.first > title->width() / 2, qPrintable(QString::number(ink.first)));
        else
            QVERIFY2(ink.second < title->width() / 2, qPrintable(QString::number(ink.second)));
        WidgetTest::saveScreenshot(&w.window, QStringLiteral("language-settings-") + tag);

        // The home under it has followed already: its tab bar and its rows.
        QStringList shownTabs;
        for (int i = 0; i < tabs.size(); ++i)
            shownTabs << w.tabName(i);
        QCOMPARE(shownTabs, tabs);
        QTRY_VERIFY(w.named(QStringLiteral("quick_Live TV")));
        const QStringList shown = labelTexts(w.home);
        for (const QString& text : homeTexts)
            QVERIFY2(shown.contains(text), qPrintable(text + QStringLiteral(" not in ") + shown.join(u'|')));

        // Leaving the settings must also bring the focus back to the button that opened them.
        WidgetTest::sendKey(Qt::Key_Escape);
        QTRY_COMPARE(w.window.navigator().topPage(), static_cast<QWidget*>(w.home));
        QTRY_COMPARE(AppWalk::focusedName(), QStringLiteral("homeSettings"));
        WidgetTest::saveScreenshot(&w.window, QStringLiteral("language-home-") + tag);

        // A tab.
        w.home->state().setTabIndex(1);
        QTRY_VERIFY(w.home->liveTvScreen());
        auto* search = w.home->liveTvScreen()->findChild<TvTextField*>(QStringLiteral("liveSearch"));
        QVERIFY(search);
        QCOMPARE(search->placeholderText(), liveSearchHint);
        WidgetTest::saveScreenshot(&w.window, QStringLiteral("language-live-") + tag);
        // The favorite's tile is on the first tab, so the home returns there before looking for
        // it.
        w.home->state().setTabIndex(0);

        // The player.
        QTRY_VERIFY(w.tileTitled(QStringLiteral("News 24")));
        w.tileTitled(QStringLiteral("News 24"))->activate();
        QTRY_VERIFY(qobject_cast<PlayerScreen*>(w.window.navigator().topPage()));
        auto* player = qobject_cast<PlayerScreen*>(w.window.navigator().topPage());
        QCOMPARE(player->layoutDirection(), rtl ? Qt::RightToLeft : Qt::LeftToRight);
        // Nothing playable comes from the server, so the loading text can be read here without a
        // race against a picture.
        QCOMPARE(player->loadingIndicator()->shownText(), playerTexts.first());
        const QStringList panel = labelTexts(player->errorPanel());
        for (const QString& text : playerTexts.mid(1))
            QVERIFY2(panel.contains(text), qPrintable(text + QStringLiteral(" not in ") + panel.join(u'|')));
        WidgetTest::saveScreenshot(&w.window, QStringLiteral("language-player-") + tag);
        WidgetTest::sendKey(Qt::Key_Escape);
        // The player's short pause before it goes runs on the program's clock.
        QVERIFY(w.clock.waitForActiveTimers());
        // The wait above comes first because time advanced before the timer has started would not
        // count towards it.
        w.clock.advance(100ms);
        QTRY_COMPARE_WITH_TIMEOUT(w.window.navigator().topPage(), static_cast<QWidget*>(w.home), 5000);

        // And back to English the same way.
        QVERIFY(w.chooseLanguage(0, QStringLiteral("en")));
        // Checked after both languages: for Arabic the layout has to turn back, for French it has
        // to stay as it was.
        QTRY_COMPARE(w.window.layoutDirection(), Qt::LeftToRight);
        QCOMPARE(w.tabName(0), QStringLiteral("Home"));
        QTRY_VERIFY(labelTexts(w.home).contains(QStringLiteral("Live TV")));
    }

    // A tab left open while the language changes takes its texts again at once.
    void anOpenTabFollowsTheLanguage_data()
    {
        // Each row names one text that identifies its tab: a search hint for the first three, the
        // heading for the guide.
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("french");
        QTest::addColumn<QString>("arabic");
        QTest::newRow("Live TV") << 1 << "Search channels..."
                                 << "Rechercher des chaînes..."
                                 << "ابحث عن القنوات...";
        QTest::newRow("Movies") << 2 << "Search all movies..."
                                << "Rechercher dans tous les films..."
                                << "ابحث في كل الأفلام...";
        QTest::newRow("Series") << 3 << "Search series..."
                                << "Rechercher des séries..."
                                << "ابحث عن المسلسلات...";
        QTest::newRow("Guide") << 4 << "Program Guide"
                               << "Guide des programmes"
                               << "دليل البرامج";
    }

    void anOpenTabFollowsTheLanguage()
    {
        QFETCH(int, tab);
        QFETCH(QString, english);
        QFETCH(QString, french);
        QFETCH(QString, arabic);
        LanguageWindow w;
        QVERIFY(w.show(QSize(1280, 720)));
        w.home->state().setTabIndex(tab);
        // The tab must have shown its English text before the first switch. A page built only
        // afterwards would start out in French and prove nothing about following a change.
        QTRY_VERIFY(shownTexts(w.home).contains(english));
        // Each step starts from the language before it, so English at the end is reached from
        // Arabic and not from a fresh start.
        for (const auto& [code, text] :
            { std::pair { "fr", french }, std::pair { "ar", arabic }, std::pair { "en", english } }) {
            // The locale is set without the settings screen, so the tab stays in front throughout
            // the change.
            UiLocale::instance().set(QLocale(QString::fromLatin1(code)));
            QTRY_VERIFY2(shownTexts(w.home).contains(text), qPrintable(shownTexts(w.home).join(u'|')));
        }
    }
};

// The moc output is included because the Q_OBJECT class is defined in this source file and not in
// a header.
QTEST_MAIN(TestInterfaceLanguage)
#include "tst_InterfaceLanguage.moc"
