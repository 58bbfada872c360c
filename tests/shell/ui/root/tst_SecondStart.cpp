#include "core/catalog/CatalogDatabase.h"
#include "core/catalog/sync/CatalogSync.h"
#include "core/ui/AppStyles.h"
#include "core/ui/artwork/ArtworkDiskCache.h"
#include "core/ui/artwork/ArtworkImage.h"
#include "core/ui/controls/FocusableTile.h"
#include "core/ui/window/AppWindow.h"
#include "platform/PreferenceKeys.h"
#include "platform/PreferenceStore.h"
#include "settings/ProfileStore.h"
#include "shell/home/HomeScreenState.h"
#include "shell/services/AppServices.h"
#include "shell/ui/home/AvatarLabel.h"
#include "shell/ui/home/HomeScreen.h"
#include "shell/ui/root/AppShell.h"
#include "support/AppWalk.h"
#include "support/FakeClock.h"
#include "support/PaintedArtworkLoader.h"
#include "support/ScriptedHttpServer.h"
#include "support/TaskWait.h"
#include "support/TempAppFolders.h"
#include "support/WidgetTestHelpers.h"

#include <QDir>
#include <QTest>

#include <memory>
#include <optional>

namespace {

using AppWalk::runUntil;

constexpr int filmCount = 25;

// Film i's kept poster: a colour of its own.
QColor filmColour(int i)
{
    return QColor(20 + i * 8, 90, 160);
}

// What one frame showed of the home, noted while it was being painted: the avatar and the posters of the film row.
struct HomeFrame
{
    bool avatarShown = false;
    QString avatar;
    // By film title: the colour the poster showed, or an invalid colour while it had none.
    QHash<QString, QColor> posters;
};

// Notes what the first frame that paints the film row shows, as it is painted.
class FirstHomeFrame : public QObject
{
public:
    FirstHomeFrame() { qApp->installEventFilter(this); }
    ~FirstHomeFrame() override { qApp->removeEventFilter(this); }

    std::optional<HomeFrame> frame;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Paint || frame || watched->objectName() != QLatin1String("row_Trending Movies"))
            return false;
        auto* row = static_cast<QWidget*>(watched);
        HomeFrame seen;
        if (auto* avatar = row->window()->findChild<AvatarLabel*>()) {
            seen.avatarShown = avatar->isAvatarShown();
            seen.avatar = avatar->avatar();
        }
        for (auto* tile : row->findChildren<FocusableTile*>()) {
            auto* image = tile->findChild<ArtworkImage*>();
            if (!image || !tile->isVisible())
                continue;
            const bool shown = image->state() == ArtworkImage::State::loaded && !image->image().isNull();
            seen.posters.insert(tile->property("homeTitle").toString(),
                shown ? image->image().pixelColor(image->image().rect().center()) : QColor());
        }
        frame = seen;
        return false;
    }
};

// A program that ran before: the playlist, a profile with its own avatar, a catalog synchronised a moment ago, and
// the film posters it fetched kept on disk. The provider answers the account check and nothing else: a poster
// asked of it fails.
struct KeptFolders
{
    TempAppFolders temp;
    FakeClock clock;
    ScriptedHttpServer provider;

    KeptFolders()
    {
        provider.setHandler(
            QStringLiteral("/player_api.php"), [](const RecordedRequest&) { return AppWalk::aliceAccountAnswer(); });
        auto preferences = temp.openPreferences();
        AppWalk::agreeAndAddLivingRoom(*preferences, clock, QStringLiteral("http://127.0.0.1:%1").arg(provider.port()));
        ProfileStore profiles(*preferences);
        profiles.save({ Profile { QStringLiteral("p1"), QStringLiteral("Robin"), QStringLiteral("🦊"), false } });
        profiles.setActive(QStringLiteral("p1"));
        preferences->setInt(PreferenceKeys::lastSyncTimestamp.key(), clock.nowMs());
        CatalogDatabase database(temp.folders().support);
        for (int i = 1; i <= filmCount; ++i) {
            waitForTask(database.execute(
                QStringLiteral("INSERT INTO movies (stream_id, name, clean_name, icon) VALUES (?, ?, ?, ?)"),
                QVariantList { i, filmTitle(i), filmTitle(i), posterUrl(i) }));
            keep(posterUrl(i), filmColour(i));
        }
    }

    static QString filmTitle(int i) { return QStringLiteral("Film %1").arg(i); }
    QString posterUrl(int i) const { return provider.url(QStringLiteral("/posters/%1.png").arg(i)).toString(); }
    void keep(const QString& url, QColor colour) const
    {
        ArtworkDiskCache(QDir(temp.folders().cache).filePath(QStringLiteral("artwork")))
            .write(QUrl(url), solidPng(QSize(120, 180), colour));
    }
};

// The second start, as main makes it: the home's rows read ahead, then the window and the shell.
struct SecondStart
{
    AppServices services;
    AppWindow window;
    std::unique_ptr<AppShell> shell;

    explicit SecondStart(KeptFolders& kept)
        : services(kept.temp.folders(), &kept.clock)
    {
        services.catalogSync().readAhead();
    }

    bool start()
    {
        shell = std::make_unique<AppShell>(services, window);
        if (!WidgetTest::showAndActivate(&window, QSize(1280, 720)))
            return false;
        shell->start();
        return true;
    }
    HomeScreen* home() { return qobject_cast<HomeScreen*>(window.navigator().base()); }
};

} // namespace

class TestSecondStart : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { AppStyles::setAnimationScale(0); }

    void theFirstFrameOfTheHomeShowsTheKeptPicturesAndTheAvatar_data()
    {
        QTest::addColumn<bool>("catalogChanges");
        QTest::newRow("the catalog as read ahead") << false;
        QTest::newRow("a poster changed after the read-ahead") << true;
    }

    // The first frame that paints the home's rows shows every poster in view from its kept copy, and the profile's
    // avatar beside its name. A film given another poster between the read-ahead and the home shows the new one.
    void theFirstFrameOfTheHomeShowsTheKeptPicturesAndTheAvatar()
    {
        QFETCH(bool, catalogChanges);
        KeptFolders kept;
        const QColor changedColour(230, 200, 30);
        const QString changedUrl = kept.provider.url(QStringLiteral("/posters/new.png")).toString();
        kept.keep(changedUrl, changedColour);
        FirstHomeFrame first;
        SecondStart run(kept);
        // The newest film, first in its row.
        const QString changedFilm = KeptFolders::filmTitle(filmCount);
        if (catalogChanges) {
            waitForTask(
                run.services.database().execute(QStringLiteral("UPDATE movies SET icon = ? WHERE stream_id = ?"),
                    QVariantList { changedUrl, filmCount }));
        }
        QVERIFY(run.start());
        // The account check answered too: nothing still runs against this run's services when it ends.
        QVERIFY(runUntil(kept.clock, [&] {
            return first.frame && run.home() && !run.home()->state().loading()
                && run.home()->state().account().has_value();
        }));

        const HomeFrame& frame = *first.frame;
        QCOMPARE(frame.avatar, QStringLiteral("🦊"));
        QVERIFY(frame.avatarShown);
        QVERIFY(frame.posters.size() >= 5);
        for (auto poster = frame.posters.cbegin(); poster != frame.posters.cend(); ++poster) {
            const int film = poster.key().section(u' ', 1).toInt();
            const QColor expected = catalogChanges && poster.key() == changedFilm ? changedColour : filmColour(film);
            QVERIFY2(poster.value() == expected, qPrintable(poster.key()));
        }
        QVERIFY(frame.posters.contains(changedFilm));
        QCOMPARE(kept.provider.requestCount(QStringLiteral("/posters/%1.png").arg(filmCount)), 0);
        WidgetTest::saveScreenshot(&run.window, QStringLiteral("second-start-home"));
    }
};

QTEST_MAIN(TestSecondStart)
#include "tst_SecondStart.moc"
