// The search screen over a real catalog file, driven by the keyboard (the on-screen keys, a hardware keyboard,
// arrows, Enter and Back) and the mouse, wide and narrow, in English and Arabic. Screenshots of each state.
#include "core/i18n/UiLocale.h"
#include "core/ui/artwork/ArtworkImage.h"
#include "core/ui/controls/FocusableTile.h"
#include "core/ui/fields/TvTextField.h"
#include "core/ui/window/AppWindow.h"
#include "core/ui/window/Navigator.h"
#include "library/HeldAdvisories.h"
#include "library/LibraryTestSupport.h"
#include "library/search/CatalogSearch.h"
#include "library/ui/SearchKeyboard.h"
#include "library/ui/SearchResultsView.h"
#include "library/ui/SearchScreen.h"
#include "platform/Spawn.h"
#include "support/PaintedArtworkLoader.h"
#include "support/TempAppFolders.h"
#include "support/WidgetTestHelpers.h"

#include <QApplication>
#include <QHash>
#include <QtTest>

namespace {

Movie withPoster(Movie movie, const QString& poster)
{
    movie.icon = QStringLiteral("http://art.test/") + poster;
    return movie;
}

// Records what the screen opens over itself.
struct OpenedPages : LibraryPages
{
    QList<PlayerScreenArgs> played;
    QList<ContentDetailsArgs> opened;

    QCoro::Task<> play(PlayerScreenArgs args) override
    {
        played.append(std::move(args));
        co_return;
    }
    QCoro::Task<> openDetails(ContentDetailsArgs args) override
    {
        opened.append(std::move(args));
        co_return;
    }
    void showPersonTitles(QWidget*, const ContentDetailsArgs&, const QString&) override { }
};

struct Shell
{
    TempAppFolders temp;
    CatalogDatabase database { temp.folders().support };
    CatalogSearch search { database, [](QString) -> QCoro::Task<QStringList> { co_return QStringList(); } };
    std::shared_ptr<ListedClient> client = std::make_shared<ListedClient>();
    HeldAdvisories enrichment;
    QHash<QString, ContentAdvisory>& advisories = enrichment.advisories;
    OpenedPages pages;
    QList<PlayerScreenArgs>& played = pages.played;
    QList<ContentDetailsArgs>& opened = pages.opened;
    AppWindow window;
    QPointer<SearchScreen> screen;

    explicit Shell(bool filled = true)
    {
        if (filled) {
            writeCatalog(database,
                { fixtureChannel(1, QStringLiteral("Storm News HD")), fixtureChannel(2, QStringLiteral("Sky Sports")) },
                { withPoster(fixtureMovie(10, QStringLiteral("Storm Rising")), QStringLiteral("poster-rising.png")),
                    fixtureMovie(11, QStringLiteral("Storm Chasers")),
                    fixtureMovie(12, QStringLiteral("Stormy Weather")),
                    fixtureMovie(13, QStringLiteral("The Harbor")) },
                { fixtureSeries(20, QStringLiteral("Storm Island"), QStringLiteral("Drama")) });
        }
        ContentAdvisory nude;
        nude.itemId = 3;
        nude.answeredTopics = 4;
        nude.warnings.append({ QStringLiteral("Other"), QStringLiteral("A nude scene"), 4, 0 });
        advisories.insert(QStringLiteral("Storm Rising"), nude);

        window.navigator().replaceBase(new QWidget);
        SearchScreen::Services services;
        services.client = client;
        services.config = ListedClient::testConfig();
        services.state.database = &database;
        services.state.search = &search;
        services.state.enrichment = &enrichment;
        services.pages = &pages;
        screen = new SearchScreen(std::move(services));
        spawn(window.navigator().push(screen), QStringLiteral("test"));
    }

    ~Shell()
    {
        // A focused tile animates its ring away when the window goes: let it while the window is whole.
        window.hide();
        QCoreApplication::processEvents();
    }

    static QString focusedName()
    {
        QWidget* focused = QApplication::focusWidget();
        return focused ? focused->objectName() : QString();
    }

    QStringList shownHits() const
    {
        QStringList names;
        for (const SearchResult& hit : screen->state().filteredResults())
            names.append(hit.displayName);
        return names;
    }

    bool settled() const { return !screen->state().searching() && !screen->state().searchPending(); }
};

// Types on the hardware keyboard; capitals with Shift.
void type(const QString& letters)
{
    for (const QChar letter : letters)
        WidgetTest::sendKey(Qt::Key(letter.toUpper().unicode()), letter.isUpper() ? Qt::ShiftModifier : Qt::NoModifier);
}

} // namespace

class SearchScreenTest : public QObject
{
    Q_OBJECT

private:
    // Posters come from a painted loader: no test here reaches the network.
    PaintedArtwork m_artwork;

private slots:
    void cleanup() { UiLocale::instance().set(QLocale(QStringLiteral("en"))); }

    void findsAndOpensByKeyboard_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QSize>("size");
        QTest::newRow("English wide") << QStringLiteral("en") << QSize(1280, 720);
        QTest::newRow("English narrow") << QStringLiteral("en") << QSize(800, 700);
        QTest::newRow("Arabic wide") << QStringLiteral("ar") << QSize(1280, 720);
        QTest::newRow("Arabic narrow") << QStringLiteral("ar") << QSize(800, 700);
    }
    void findsAndOpensByKeyboard()
    {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        UiLocale::instance().set(QLocale(language));
        const bool wide = size.width() > 800;
        const QString suffix = language + (wide ? QStringLiteral("_wide") : QStringLiteral("_narrow"));

        Shell shell;
        QVERIFY(WidgetTest::showAndActivate(&shell.window, size));
        SearchScreen& screen = *shell.screen;
        QTRY_VERIFY(screen.state().catalogReady());
        QCOMPARE(shell.enrichment.preloads, 1);
        QTRY_COMPARE(Shell::focusedName(), wide ? QStringLiteral("searchKey_A") : QStringLiteral("searchField"));
        const bool arabic = language == QLatin1String("ar");
        QCOMPARE(screen.areaMessage(), arabic ? QStringLiteral("اكتب للبحث") : QStringLiteral("Type to search"));
        const QString hint = arabic ? QStringLiteral("ابحث في كل المحتوى") : QStringLiteral("Search all content");
        QCOMPARE(wide ? screen.shownQuery() : screen.searchField()->placeholderText(),
            hint + (wide ? QStringLiteral("…") : QStringLiteral("...")));
        WidgetTest::saveScreenshot(&shell.window, QStringLiteral("search_prompt_") + suffix);

        if (wide) {
            // The on-screen keys: down three rows to "S", Enter; right to "T" (Latin keys read left to right on
            // every page), Enter. They type lower case, and Enter presses the key since nothing was typed on a
            // hardware keyboard.
            for (int i = 0; i < 3; ++i)
                WidgetTest::sendKey(Qt::Key_Down);
            QCOMPARE(Shell::focusedName(), QStringLiteral("searchKey_S"));
            WidgetTest::sendKey(Qt::Key_Return);
            WidgetTest::sendKey(Qt::Key_Right);
            QCOMPARE(Shell::focusedName(), QStringLiteral("searchKey_T"));
            WidgetTest::sendKey(Qt::Key_Return);
            QCOMPARE(screen.state().query(), QStringLiteral("st"));
            QTRY_VERIFY(shell.settled());
            // The rest on the hardware keyboard, in its case.
            type(QStringLiteral("ORm"));
        } else {
            type(QStringLiteral("StoRm"));
            QCOMPARE(screen.searchField()->text(), QStringLiteral("StoRm"));
            QCOMPARE(screen.searchField()->cursorPosition(), 5);
        }
        QCOMPARE(screen.state().query(), wide ? QStringLiteral("stORm") : QStringLiteral("StoRm"));
        QTRY_VERIFY(shell.settled());
        const QStringList all = { "Storm News HD", "Storm Rising", "Storm Chasers", "Stormy Weather", "Storm Island" };
        QCOMPARE(shell.shownHits(), all);
        QCOMPARE(screen.shownCount(),
            wide ? (arabic ? QStringLiteral("5 نتيجة") : QStringLiteral("5 results")) : QStringLiteral("5"));
        if (wide)
            QCOMPARE(screen.shownQuery(), QStringLiteral("stORm"));

        // Enter right after typing (wide), or Down from the field (narrow), goes to the first hit: the channel
        // plays.
        WidgetTest::sendKey(wide ? Qt::Key_Return : Qt::Key_Down);
        QTRY_COMPARE(screen.resultsView()->focusedRow(), 0);
        WidgetTest::saveScreenshot(&shell.window, QStringLiteral("search_hits_") + suffix);
        WidgetTest::sendKey(Qt::Key_Return);
        QCOMPARE(shell.played.size(), 1);
        QCOMPARE(shell.played.first().title, QStringLiteral("Storm News HD"));
        QCOMPARE(shell.played.first().url, shell.client->liveStreamUrl(1));
        QVERIFY(!shell.played.first().liveStreamId);
        QVERIFY(shell.opened.isEmpty());

        // Down to the movie and to the series: their details pages.
        WidgetTest::sendKey(Qt::Key_Down);
        WidgetTest::sendKey(Qt::Key_Return);
        QCOMPARE(shell.opened.size(), 1);
        QCOMPARE(shell.opened.last().title, QStringLiteral("Storm Rising"));
        QCOMPARE(shell.opened.last().seriesId, 0);
        QCOMPARE(shell.opened.last().streamUrl, shell.client->movieStreamUrl(10, QStringLiteral("mp4")));
        QCOMPARE(shell.opened.last().coverUrl, QStringLiteral("http://art.test/poster-rising.png"));
        QCOMPARE(shell.opened.last().rawName, QStringLiteral("Storm Rising"));
        for (int i = 0; i < 3; ++i)
            WidgetTest::sendKey(Qt::Key_Down);
        QCOMPARE(screen.resultsView()->focusedRow(), 4);
        WidgetTest::sendKey(Qt::Key_Return);
        QCOMPARE(shell.opened.size(), 2);
        QCOMPARE(shell.opened.last().title, QStringLiteral("Storm Island"));
        QCOMPARE(shell.opened.last().seriesId, 20);
        QVERIFY(shell.opened.last().streamUrl.isEmpty());
        QCOMPARE(shell.played.size(), 1);

        // Up from the first hit reaches the advisory chips, then the type chips.
        for (int i = 0; i < 4; ++i)
            WidgetTest::sendKey(Qt::Key_Up);
        QCOMPARE(screen.resultsView()->focusedRow(), 0);
        WidgetTest::sendKey(Qt::Key_Up);
        QVERIFY2(Shell::focusedName().startsWith(QStringLiteral("searchAdvisory_")), qPrintable(Shell::focusedName()));
        screen.advisoryChip(QStringLiteral("Nudity"))->setFocus();
        WidgetTest::sendKey(Qt::Key_Return);
        QStringList withoutNude = all;
        withoutNude.removeAll(QStringLiteral("Storm Rising"));
        QCOMPARE(shell.shownHits(), withoutNude);
        // Above it: the row of type chips, the nearest row up in either layout.
        WidgetTest::sendKey(Qt::Key_Up);
        QVERIFY2(Shell::focusedName().startsWith(QStringLiteral("searchType_")), qPrintable(Shell::focusedName()));
        WidgetTest::saveScreenshot(&shell.window, QStringLiteral("search_nudity_hidden_") + suffix);
        screen.typeChip(SearchType::movies)->setFocus();
        WidgetTest::sendKey(Qt::Key_Return);
        QCOMPARE(screen.state().typeFilter(), SearchType::movies);
        QTRY_VERIFY(shell.settled());
        QCOMPARE(shell.shownHits(), (QStringList { "Storm Chasers", "Stormy Weather" }));

        // A query that finds nothing; then a shortened one.
        for (int i = 0; i < 5; ++i)
            WidgetTest::sendKey(Qt::Key_Backspace);
        QCOMPARE(screen.state().query(), QString());
        type(QStringLiteral("qq"));
        QTRY_VERIFY(shell.settled());
        QCOMPARE(screen.areaMessage(), arabic ? QStringLiteral("لا توجد نتائج") : QStringLiteral("No results"));
        WidgetTest::saveScreenshot(&shell.window, QStringLiteral("search_no_results_") + suffix);
        WidgetTest::sendKey(Qt::Key_Backspace);
        WidgetTest::sendKey(Qt::Key_Backspace);
        type(QStringLiteral("stormyx"));
        QTRY_VERIFY(shell.settled());
        QCOMPARE(screen.correctedLine(),
            arabic ? QStringLiteral("لا توجد نتيجة مطابقة — عرض نتائج \"stormy\"")
                   : QStringLiteral("No exact match — showing results for \"stormy\""));
        WidgetTest::saveScreenshot(&shell.window, QStringLiteral("search_corrected_") + suffix);

        // Back closes the screen.
        screen.typeChip(SearchType::all)->setFocus();
        WidgetTest::sendKey(Qt::Key_Escape);
        QTRY_COMPARE(shell.window.navigator().depth(), 1);
        QTRY_VERIFY(!shell.screen);
    }

    // The on-screen keys are Latin letters and digits: they keep the order of a keyboard, left to right, on an
    // Arabic page too, while the page itself is mirrored (the keyboard at the right, beside the results).
    void theLatinKeysReadLeftToRightInEveryLanguage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("English") << QStringLiteral("en");
        QTest::newRow("Arabic") << QStringLiteral("ar");
    }
    void theLatinKeysReadLeftToRightInEveryLanguage()
    {
        QFETCH(QString, language);
        UiLocale::instance().set(QLocale(language));
        Shell shell;
        QVERIFY(WidgetTest::showAndActivate(&shell.window, QSize(1280, 720)));
        SearchScreen& screen = *shell.screen;
        QTRY_COMPARE(Shell::focusedName(), QStringLiteral("searchKey_A"));
        const auto leftOf = [&](const QString& name) {
            QWidget* key = screen.keyboard()->key(name);
            return key ? key->mapTo(&shell.window, QPoint(0, 0)).x() : -1;
        };
        for (const QStringList& row :
            { QStringList { "A", "B", "C", "D", "E", "F" }, QStringList { "G", "H", "I", "J", "K", "L" },
                QStringList { "5", "6", "7", "8", "9", "0" }, QStringList { "space", "backspace", "clear" } }) {
            for (qsizetype i = 1; i < row.size(); ++i)
                QVERIFY2(leftOf(row.at(i - 1)) < leftOf(row.at(i)), qPrintable(row.at(i - 1) + " " + row.at(i)));
        }
        QCOMPARE(leftOf(QStringLiteral("G")), leftOf(QStringLiteral("A")));
        // The arrows follow what is seen.
        WidgetTest::sendKey(Qt::Key_Right);
        QCOMPARE(Shell::focusedName(), QStringLiteral("searchKey_B"));
        // The page is mirrored around the keys: the keyboard is on the reading side, the results beside it.
        QCOMPARE(leftOf(QStringLiteral("A")) > shell.window.width() / 2, language == QLatin1String("ar"));
        WidgetTest::saveScreenshot(&shell.window, QStringLiteral("search_keys_") + language);
    }

    // Enter 3 seconds or more after the last typed key presses the focused on-screen key; the mouse works too.
    void enterAfterTheTypingWindowPressesTheKeyAndClicksWork()
    {
        Shell shell;
        QVERIFY(WidgetTest::showAndActivate(&shell.window, QSize(1280, 720)));
        SearchScreen& screen = *shell.screen;
        QTRY_COMPARE(Shell::focusedName(), QStringLiteral("searchKey_A"));
        type(QStringLiteral("h"));
        QTRY_VERIFY(!screen.state().typedRecently());
        WidgetTest::sendKey(Qt::Key_Return);
        QCOMPARE(screen.state().query(), QStringLiteral("ha"));
        QCOMPARE(Shell::focusedName(), QStringLiteral("searchKey_A"));

        QTest::mouseClick(screen.keyboard()->key(QStringLiteral("R")), Qt::LeftButton);
        QTest::mouseClick(screen.keyboard()->key(QStringLiteral("space")), Qt::LeftButton);
        QCOMPARE(screen.state().query(), QStringLiteral("har "));
        QTest::mouseClick(screen.keyboard()->key(QStringLiteral("backspace")), Qt::LeftButton);
        QTRY_VERIFY(shell.settled());
        QCOMPARE(shell.shownHits(), QStringList { "The Harbor" });
        const QRect row = screen.resultsView()->visualRect(screen.resultsView()->model()->index(0, 0));
        QTest::mouseClick(screen.resultsView()->viewport(), Qt::LeftButton, {}, row.center());
        QCOMPARE(shell.opened.size(), 1);
        QCOMPARE(shell.opened.first().title, QStringLiteral("The Harbor"));
        QTest::mouseClick(screen.keyboard()->key(QStringLiteral("clear")), Qt::LeftButton);
        QCOMPARE(screen.state().query(), QString());
        // An accented letter is left to the focused control: nothing is typed.
        QWindow* window = shell.window.windowHandle();
        QTest::sendKeyEvent(QTest::KeyAction::Click, window, Qt::Key_Eacute, QStringLiteral("é"), Qt::NoModifier);
        QCOMPARE(screen.state().query(), QString());
    }

    // The keys go to what covers the screen: a page opened from a hit gets its letters untouched.
    void keysAreLeftAloneWhileAnotherPageCoversTheScreen()
    {
        Shell shell;
        QVERIFY(WidgetTest::showAndActivate(&shell.window, QSize(1280, 720)));
        SearchScreen& screen = *shell.screen;
        QTRY_COMPARE(Shell::focusedName(), QStringLiteral("searchKey_A"));
        type(QStringLiteral("sk"));
        auto* cover = new TvTextField;
        spawn(shell.window.navigator().push(cover), QStringLiteral("test"));
        QTRY_VERIFY(cover->isVisible());
        cover->setFocus();
        type(QStringLiteral("m"));
        QCOMPARE(screen.state().query(), QStringLiteral("sk"));
        QCOMPARE(cover->text(), QStringLiteral("m"));
        shell.window.navigator().pop();
        QTRY_VERIFY(shell.screen->isVisible());
        type(QStringLiteral("y"));
        QCOMPARE(screen.state().query(), QStringLiteral("sky"));
        QTRY_VERIFY(shell.settled());
        QCOMPARE(shell.shownHits(), QStringList { "Sky Sports" });
    }

    // A text from the phone replaces the query and searches after the pause; while the catalog is empty the hint
    // says it is syncing and the provider is searched.
    void remoteTextAndAnEmptyCatalog()
    {
        Shell shell(false);
        Category news;
        news.id = QStringLiteral("1");
        news.name = QStringLiteral("News");
        shell.client->liveCategories = { news };
        shell.client->channels.insert(QStringLiteral("1"), { fixtureChannel(1, QStringLiteral("Storm News HD")) });
        QVERIFY(WidgetTest::showAndActivate(&shell.window, QSize(800, 600)));
        SearchScreen& screen = *shell.screen;
        QTRY_COMPARE(Shell::focusedName(), QStringLiteral("searchField"));
        QCOMPARE(screen.searchField()->placeholderText(), QStringLiteral("Search (syncing catalog...)"));
        QCOMPARE(screen.areaMessage(), QStringLiteral("Catalog is syncing..."));
        WidgetTest::saveScreenshot(&shell.window, QStringLiteral("search_syncing_en_narrow"));
        type(QStringLiteral("abc"));
        screen.setQueryFromRemote(QStringLiteral("storm news"));
        QCOMPARE(screen.searchField()->text(), QStringLiteral("storm news"));
        QCOMPARE(screen.searchField()->cursorPosition(), 10);
        QTRY_VERIFY(shell.settled());
        QCOMPARE(shell.shownHits(), QStringList { "Storm News HD" });
        QVERIFY(shell.client->asked.contains(QStringLiteral("live:1")));
        // The field's clear button empties the query and leaves the focus in the field.
        QVERIFY(screen.clearButton()->isVisible());
        QTest::mouseClick(screen.clearButton(), Qt::LeftButton);
        QCOMPARE(screen.searchField()->text(), QString());
        QVERIFY(!screen.clearButton()->isVisible());
        QCOMPARE(Shell::focusedName(), QStringLiteral("searchField"));
    }
};

QTEST_MAIN(SearchScreenTest)
#include "tst_SearchScreen.moc"
