#include "core/catalog/CatalogDatabase.h"
#include "core/records/CatalogLanguageFilter.h"
#include "core/stores/PlaylistStore.h"
#include "enrichment/EnrichmentServices.h"
#include "platform/PreferenceKeys.h"
#include "platform/PreferenceStore.h"
#include "settings/ParentalControls.h"
#include "settings/ProfileStore.h"
#include "settings/SettingsScreenState.h"
#include "shell/services/AppServices.h"
#include "support/FakeClock.h"
#include "support/RecordingSettingsHost.h"
#include "support/TaskWait.h"
#include "support/TempAppFolders.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

// Counts the resets of the enrichment's caches.
class CountingEnrichment : public EnrichmentServices
{
public:
    void resetEnrichmentCaches() override { ++resets; }
    int resets = 0;
};

PlaylistConfig configNamed(const QString& name, const QString& server = QStringLiteral("http://tv.example.test:8080/"))
{
    return PlaylistConfig { name, server, QStringLiteral("u"), QStringLiteral("p") };
}

// The settings state over stores in memory, with the playlists given stored first (the first one active).
struct Fixture
{
    FakeClock clock;
    PreferenceStore preferences;
    ProfileStore profiles { preferences };
    ParentalControls parental { preferences };
    RecordingSettingsHost host;
    CountingEnrichment enrichment;
    PlaylistStore playlists { preferences, clock };
    std::unique_ptr<SettingsScreenState> state;

    explicit Fixture(int playlistCount = 0, std::optional<AccountInfo> account = std::nullopt,
        PlaylistConfig config = configNamed(QStringLiteral("Home")))
    {
        for (int i = 0; i < playlistCount; ++i) {
            clock.advance(std::chrono::milliseconds(1));
            Playlist playlist;
            playlist.id = playlists.newPlaylistId();
            playlist.name = QStringLiteral("List %1").arg(i + 1);
            playlist.config = configNamed(playlist.name);
            QVERIFY(playlists.add(playlist));
        }
        SettingsScreenArgs args { config, account, QStringLiteral("Kelvora v1.4.0 (build 11)"),
            QStringLiteral("Faster guide.") };
        state = std::make_unique<SettingsScreenState>(
            args, SettingsScreenServices { &preferences, &profiles, &parental, &clock, &enrichment, &host });
        state->loadProfiles();
        state->loadParentalState();
        state->loadPreferences();
        state->loadContentWarningSettings();
        state->loadPlaylists();
    }

    Playlist playlist(int index) const { return state->playlists().at(index); }
};

} // namespace

class TestSettingsScreenState : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void cleanup() { CatalogLanguageFilter::setSetting(QString()); }

    void showsDefaultsWithNothingStored()
    {
        Fixture f;
        QCOMPARE(f.state->bufferMb(), 32);
        QCOMPARE(f.state->skipSec(), 10);
        QVERIFY(f.state->autoplayNext());
        QVERIFY(f.state->resumeLastChannel());
        QCOMPARE(f.state->epgIntervalH(), qint64(12));
        QCOMPARE(f.state->epgPastDays(), qint64(3));
        QVERIFY(f.state->confirmExit());
        QCOMPARE(f.state->metadataLanguage(), QStringLiteral("auto"));
        QVERIFY(f.state->contentWarnings().show);
        QCOMPARE(f.state->contentWarnings().mode, ContentFilterMode::off);
        QVERIFY(!f.state->hasPin());
        QVERIFY(!f.state->parentalEnabled());
        QCOMPARE(f.state->profiles().size(), 1);
        QVERIFY(f.state->playlists().isEmpty());
    }

    void loadsThatArriveAfterTheScreenClosedAreDropped()
    {
        Fixture f;
        f.preferences.setInt(PreferenceKeys::settingBufferSize.key(), 64);
        f.parental.setPin(QStringLiteral("1234"));
        SettingsScreenState* state = f.state.get();
        QSignalSpy changes(state, &SettingsScreenState::changed);
        state->start();
        // Nothing is read before the loads' turn comes.
        QCOMPARE(state->bufferMb(), 32);
        QTRY_COMPARE(state->bufferMb(), 64);
        QVERIFY(state->hasPin());
        QCOMPARE(changes.size(), 5);

        // A state that goes before its loads run leaves them undone (and nothing runs on a deleted object).
        auto closing = std::make_unique<SettingsScreenState>(SettingsScreenArgs {},
            SettingsScreenServices { &f.preferences, &f.profiles, &f.parental, &f.clock, nullptr, &f.host });
        QSignalSpy closedChanges(closing.get(), &SettingsScreenState::changed);
        closing->start();
        closing.reset();
        QTest::qWait(20);
        QCOMPARE(closedChanges.size(), 0);
    }

    void accountRows_data()
    {
        QTest::addColumn<std::optional<AccountInfo>>("account");
        QTest::addColumn<PlaylistConfig>("config");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<bool>("statusActive");

        const PlaylistConfig xtream = configNamed(QStringLiteral("Home"));
        QTest::newRow("no account information") << std::optional<AccountInfo>() << xtream
                                                << QStringList { "Playlist=Home", "Server=http://tv.example.test:8080",
                                                       "Username=u", "Status=Unknown", "Max Connections=1" }
                                                << false;
        AccountInfo active { QStringLiteral("Active"), QDateTime(QDate(2026, 3, 7), QTime(10, 0)), 3, 0 };
        QTest::newRow("active with an expiry")
            << std::optional<AccountInfo>(active) << xtream
            << QStringList { "Playlist=Home", "Server=http://tv.example.test:8080", "Username=u", "Status=Active",
                   "Expires=7/3/2026", "Max Connections=3" }
            << true;
        AccountInfo lower { QStringLiteral("active"), std::nullopt, 2, 0 };
        QTest::newRow("active in lower case is not active")
            << std::optional<AccountInfo>(lower) << xtream
            << QStringList { "Playlist=Home", "Server=http://tv.example.test:8080", "Username=u", "Status=active",
                   "Max Connections=2" }
            << false;
        const PlaylistConfig m3u { QStringLiteral("Files"), QStringLiteral("http://lists.example.test/a.m3u"),
            PlaylistConfig::m3uMarker, QString() };
        QTest::newRow("M3U shows its username marker as stored")
            << std::optional<AccountInfo>() << m3u
            << QStringList { "Playlist=Files", "Server=http://lists.example.test/a.m3u", "Username=__m3u__",
                   "Status=Unknown", "Max Connections=1" }
            << false;
        // An M3U address carries the account in it: the row masks it as the playlist rows do.
        const PlaylistConfig withCredentials { QStringLiteral("Files"),
            QStringLiteral("http://bob:SECRETPW@lists.example.test/get.php?username=bob&password=SECRETPW&type=m3u"),
            PlaylistConfig::m3uMarker, QString() };
        QTest::newRow("an M3U address with credentials is masked")
            << std::optional<AccountInfo>() << withCredentials
            << QStringList { "Playlist=Files",
                   "Server=http://***@lists.example.test/get.php?username=***&password=***&type=m3u",
                   "Username=__m3u__", "Status=Unknown", "Max Connections=1" }
            << false;
    }

    void accountRows()
    {
        QFETCH(std::optional<AccountInfo>, account);
        QFETCH(PlaylistConfig, config);
        QFETCH(QStringList, rows);
        QFETCH(bool, statusActive);
        Fixture f(0, account, config);
        QStringList shown;
        for (const auto& row : f.state->accountRows())
            shown << row.label + QLatin1Char('=') + row.value;
        QCOMPARE(shown, rows);
        QCOMPARE(f.state->statusIsActive(), statusActive);
    }

    // Each action: what it stores under which key, and the message the user sees.
    void actionsWriteTheirKeysAndSayWhatHappened_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("snackbar");
        QTest::newRow("Confirm Exit off") << "confirmExit"
                                          << "setting_confirm_exit"
                                          << "false"
                                          << "";
        QTest::newRow("English only on") << "englishOn"
                                         << "setting_lang_filter"
                                         << "en"
                                         << "Filter saved — switch tabs or categories to apply.";
        QTest::newRow("English only off stores an empty text") << "englishOff"
                                                               << "setting_lang_filter"
                                                               << ""
                                                               << "Filter saved — switch tabs or categories to apply.";
    }

    void actionsWriteTheirKeysAndSayWhatHappened()
    {
        QFETCH(QString, action);
        QFETCH(QString, key);
        QFETCH(QString, stored);
        QFETCH(QString, snackbar);
        Fixture f;
        QSignalSpy messages(f.state.get(), &SettingsScreenState::message);
        if (action == QLatin1String("confirmExit"))
            f.state->toggleConfirmExit();
        else if (action == QLatin1String("englishOn"))
            f.state->setEnglishOnlyFilter(true);
        else if (action == QLatin1String("englishOff"))
            f.state->setEnglishOnlyFilter(false);
        QVERIFY2(f.preferences.contains(key), qPrintable(key));
        QString value;
        if (auto text = f.preferences.getString(key))
            value = *text;
        else if (auto flag = f.preferences.getBool(key))
            value = *flag ? QStringLiteral("true") : QStringLiteral("false");
        QCOMPARE(value, stored);
        QCOMPARE(messages.size(), snackbar.isEmpty() ? 0 : 1);
        if (!snackbar.isEmpty())
            QCOMPARE(messages.first().first().toString(), snackbar);
    }

    void englishOnlyChangesTheFilterInForceAtOnce()
    {
        Fixture f;
        f.state->setEnglishOnlyFilter(true);
        QVERIFY(SettingsScreenState::englishOnly());
        f.state->setEnglishOnlyFilter(false);
        QVERIFY(!SettingsScreenState::englishOnly());
    }

    void confirmExitFlipsTheStoredValueEachTime()
    {
        Fixture f;
        f.state->toggleConfirmExit();
        f.state->toggleConfirmExit();
        QCOMPARE(f.preferences.getBool(PreferenceKeys::settingConfirmExit.key()), std::optional<bool>(true));
        QVERIFY(f.state->confirmExit());
    }

    void logoutClosesFirstThenRemovesTheActivePlaylist()
    {
        Fixture f(1);
        QStringList order;
        connect(f.state.get(), &SettingsScreenState::closeRequested, this,
            [&] { order << QStringLiteral("close") + QString::number(f.host.removals); });
        f.state->logout();
        QCOMPARE(order, QStringList { "close0" });
        QCOMPARE(f.host.removals, 1);
    }

    void addingAPlaylist()
    {
        Fixture f(3);
        QSignalSpy messages(f.state.get(), &SettingsScreenState::message);
        QVERIFY(f.state->addPlaylist(configNamed(QString())));
        QCOMPARE(f.state->playlists().size(), 4);
        const Playlist added = f.state->playlists().last();
        QCOMPARE(added.name, QStringLiteral("My IPTV"));
        QVERIFY(!added.isActive);
        QVERIFY(added.enabled);
        QCOMPARE(messages.first().first().toString(), QStringLiteral("Playlist \"My IPTV\" added"));
        // The active catalog is reloaded so that it merges the new playlist.
        QCOMPARE(f.host.switched.size(), 1);
        QCOMPARE(f.host.switched.first().id, f.playlist(0).id);
    }

    void tenPlaylistsHideTheAddRowAndTheStoreRefusesMore()
    {
        Fixture f(10);
        QVERIFY(!f.state->canAddPlaylist());
        QSignalSpy messages(f.state.get(), &SettingsScreenState::message);
        QVERIFY(!f.state->addPlaylist(configNamed(QStringLiteral("Eleventh"))));
        QCOMPARE(messages.size(), 0);
        QCOMPARE(f.host.switched.size(), 0);
    }

    void renamingKeepsTheConfigurationName()
    {
        Fixture f(2);
        QSignalSpy messages(f.state.get(), &SettingsScreenState::message);
        f.state->renamePlaylist(f.playlist(1), QStringLiteral("Kitchen"));
        QCOMPARE(f.playlist(1).name, QStringLiteral("Kitchen"));
        QCOMPARE(f.playlist(1).config.name, QStringLiteral("List 2"));
        QCOMPARE(messages.first().first().toString(), QStringLiteral("Renamed to \"Kitchen\""));
        QVERIFY(f.host.switched.isEmpty());
    }

    void switchingPlaylistsClosesSettingsAndReloads()
    {
        Fixture f(2);
        QSignalSpy closes(f.state.get(), &SettingsScreenState::closeRequested);
        // The active playlist's row does nothing.
        f.state->activatePlaylist(f.playlist(0));
        QCOMPARE(closes.size(), 0);
        QVERIFY(f.host.switched.isEmpty());
        const QString other = f.playlist(1).id;
        f.state->activatePlaylist(f.playlist(1));
        QCOMPARE(closes.size(), 1);
        QCOMPARE(f.host.switched.size(), 1);
        QCOMPARE(f.host.switched.first().id, other);
        QVERIFY(f.host.switched.first().isActive);
        QCOMPARE(f.playlists.active()->id, other);
    }

    void deletingPlaylists_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("deleted");
        QTest::addColumn<bool>("closes");
        QTest::addColumn<int>("switches");
        QTest::addColumn<int>("removals");
        QTest::newRow("another playlist: settings stay") << 2 << 1 << false << 0 << 0;
        QTest::newRow("the active one: the first remaining loads") << 3 << 0 << true << 1 << 0;
        QTest::newRow("the only one: back to adding a playlist") << 1 << 0 << true << 0 << 1;
    }

    void deletingPlaylists()
    {
        QFETCH(int, count);
        QFETCH(int, deleted);
        QFETCH(bool, closes);
        QFETCH(int, switches);
        QFETCH(int, removals);
        Fixture f(count);
        QSignalSpy closed(f.state.get(), &SettingsScreenState::closeRequested);
        QSignalSpy messages(f.state.get(), &SettingsScreenState::message);
        const Playlist gone = f.playlist(deleted);
        f.state->deletePlaylist(gone);
        QCOMPARE(f.state->playlists().size(), count - 1);
        QCOMPARE(messages.first().first().toString(), QStringLiteral("\"%1\" deleted").arg(gone.name));
        QCOMPARE(closed.size(), closes ? 1 : 0);
        QCOMPARE(f.host.switched.size(), switches);
        QCOMPARE(f.host.removals, removals);
        if (switches)
            QCOMPARE(f.host.switched.first().id, f.playlist(0).id);
    }

    void turningPlaylistsOnAndOff()
    {
        Fixture f(3);
        QSignalSpy messages(f.state.get(), &SettingsScreenState::message);
        QSignalSpy closes(f.state.get(), &SettingsScreenState::closeRequested);
        // Off for a playlist that is not active: the active catalog reloads without it.
        f.state->setPlaylistEnabled(f.playlist(2), false);
        QVERIFY(!f.playlist(2).enabled);
        QCOMPARE(f.host.switched.last().id, f.playlist(0).id);
        // Off for the active one: the first one still on takes its place.
        f.state->setPlaylistEnabled(f.playlist(0), false);
        QVERIFY(f.playlist(1).isActive);
        QCOMPARE(f.host.switched.last().id, f.playlist(1).id);
        QVERIFY(f.host.switched.last().isActive);
        // The last one on stays on.
        f.state->setPlaylistEnabled(f.playlist(1), false);
        QVERIFY(f.playlist(1).enabled);
        QCOMPARE(messages.last().first().toString(), QStringLiteral("At least one playlist must stay on."));
        QCOMPARE(f.host.switched.size(), 2);
        QCOMPARE(closes.size(), 0);
    }

    void parentalLocksFollowTheirPlaylistWhenPlaylistsChange()
    {
        // Locks on the active playlist's category 10 and on the third playlist's category 55 (merged under its
        // position while another playlist is active).
        Fixture f(3);
        f.parental.setPin(QStringLiteral("1234"));
        f.parental.saveLockedCategories({ QStringLiteral("10"), QStringLiteral("ag2:55") });
        // The first playlist goes: its lock goes with it, and the third one now sits at position 1.
        f.state->deletePlaylist(f.playlist(0));
        QCOMPARE(f.parental.lockedCategories(), QStringList { "ag1:55" });
        // Switching to the third playlist: its own ids carry no prefix.
        f.state->activatePlaylist(f.playlist(1));
        QCOMPARE(f.parental.lockedCategories(), QStringList { "55" });
        // Turning the active third playlist off hands the catalog back to the second.
        f.state->loadPlaylists();
        f.state->setPlaylistEnabled(f.playlist(1), false);
        QVERIFY(f.playlist(0).isActive);
        QCOMPARE(f.parental.lockedCategories(), QStringList { "ag1:55" });
    }

    void profiles()
    {
        Fixture f;
        QVERIFY(!f.state->createProfile(QStringLiteral("   "), QStringLiteral("👤"), false));
        QCOMPARE(f.state->profiles().size(), 1);
        for (int i = 2; i <= 5; ++i) {
            f.clock.advance(std::chrono::milliseconds(1));
            QVERIFY(f.state->createProfile(QStringLiteral(" Kid %1 ").arg(i), QStringLiteral("🐼"), true));
        }
        QCOMPARE(f.state->profiles().size(), 5);
        QCOMPARE(f.state->profiles().last().name, QStringLiteral("Kid 5"));
        QVERIFY(f.state->profiles().last().isKid);
        QCOMPARE(f.state->activeProfileId(), QStringLiteral("default"));
        QVERIFY(!f.state->canAddProfile());
        QVERIFY(!f.state->createProfile(QStringLiteral("Sixth"), QStringLiteral("👤"), false));
        f.state->deleteProfile(f.state->profiles().at(1));
        QCOMPARE(f.state->profiles().size(), 4);
        QVERIFY(f.state->canAddProfile());
    }

    void settingAndChangingThePin()
    {
        Fixture f;
        QSignalSpy messages(f.state.get(), &SettingsScreenState::message);
        using Save = SettingsScreenState::PinSave;
        // Too short: nothing at all.
        QCOMPARE(f.state->savePin(false, QString(), QStringLiteral("123"), QStringLiteral("123")), Save::incomplete);
        QCOMPARE(messages.size(), 0);
        QCOMPARE(f.state->savePin(false, QString(), QStringLiteral("1234"), QStringLiteral("1243")), Save::mismatch);
        QCOMPARE(messages.takeLast().first().toString(), QStringLiteral("PINs do not match"));
        QVERIFY(!f.parental.hasPin());
        QCOMPARE(f.state->savePin(false, QString(), QStringLiteral("1234"), QStringLiteral("1234")), Save::saved);
        QCOMPARE(messages.takeLast().first().toString(), QStringLiteral("PIN set successfully"));
        QVERIFY(f.state->hasPin());
        QVERIFY(f.state->parentalEnabled());
        // Only a salted hash is stored.
        QVERIFY(!f.preferences.getString(PreferenceKeys::parentalPin.key())->contains(QStringLiteral("1234")));

        // A wrong current PIN keeps the old one.
        QCOMPARE(f.state->savePin(true, QStringLiteral("9999"), QStringLiteral("5678"), QStringLiteral("5678")),
            Save::incorrectCurrent);
        QCOMPARE(messages.takeLast().first().toString(), QStringLiteral("Incorrect current PIN"));
        QVERIFY(f.parental.verifyPin(QStringLiteral("1234")));
        // A change while the lock is off turns it on again.
        f.state->setParentalEnabled(false);
        QVERIFY(!f.parental.isEnabled());
        QCOMPARE(f.state->savePin(true, QStringLiteral("1234"), QStringLiteral("5678"), QStringLiteral("5678")),
            Save::saved);
        QVERIFY(f.parental.verifyPin(QStringLiteral("5678")));
        QVERIFY(f.state->parentalEnabled());
        for (const QList<QVariant>& said : messages)
            QVERIFY(!said.first().toString().contains(QStringLiteral("5678")));
    }

    void removingThePinKeepsTheLockedCategories()
    {
        Fixture f;
        f.parental.setPin(QStringLiteral("1234"));
        f.state->lockCategory(QStringLiteral("  42 "));
        f.state->lockCategory(QStringLiteral("42"));
        f.state->lockCategory(QStringLiteral("   "));
        f.state->lockCategory(QStringLiteral("ag1:7"));
        QCOMPARE(f.state->lockedCategories(), (QStringList { "42", "ag1:7" }));
        f.state->unlockCategory(QStringLiteral("ag1:7"));
        QCOMPARE(f.state->lockedCategories(), QStringList { "42" });

        QSignalSpy messages(f.state.get(), &SettingsScreenState::message);
        QVERIFY(!f.state->removePin(QStringLiteral("4321")));
        QCOMPARE(messages.takeLast().first().toString(), QStringLiteral("Incorrect PIN"));
        QVERIFY(f.state->hasPin());
        QVERIFY(f.state->removePin(QStringLiteral("1234")));
        QCOMPARE(messages.takeLast().first().toString(), QStringLiteral("PIN removed. Parental controls disabled."));
        QVERIFY(!f.state->hasPin());
        QVERIFY(!f.state->parentalEnabled());
        QCOMPARE(f.parental.lockedCategories(), QStringList { "42" });
    }

    // The content-warning choices: each writes all three keys, and only the one it changes differs.
    void contentWarningChoices_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("show");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QStringList>("custom");
        QTest::newRow("show off keeps the mode and categories") << "showOff" << false << 3 << QStringList { "Gore" };
        QTest::newRow("another mode keeps the custom categories") << "family" << true << 1 << QStringList { "Gore" };
        QTest::newRow("custom categories keep the order they were picked")
            << "pick" << true << 3 << QStringList { "Suicide", "Gore", "Sex" };
    }

    void contentWarningChoices()
    {
        QFETCH(QString, action);
        QFETCH(bool, show);
        QFETCH(int, mode);
        QFETCH(QStringList, custom);
        Fixture f;
        f.state->setFilterMode(ContentFilterMode::custom);
        f.state->setCustomCategories({ QStringLiteral("Gore") });
        if (action == QLatin1String("showOff"))
            f.state->toggleShowWarnings();
        else if (action == QLatin1String("family"))
            f.state->setFilterMode(ContentFilterMode::family);
        else
            f.state->setCustomCategories(
                { QStringLiteral("Suicide"), QStringLiteral("Gore"), QStringLiteral("Sex"), QStringLiteral("Gore") });
        QCOMPARE(f.preferences.getBool(PreferenceKeys::contentWarningShow.key()), std::optional<bool>(show));
        QCOMPARE(f.preferences.getInt(PreferenceKeys::contentWarningMode.key()), std::optional<qint64>(mode));
        QCOMPARE(f.preferences.getStringList(PreferenceKeys::contentWarningCustom.key()), std::optional(custom));
        // What the details pages read back is the same.
        const ContentWarningSettings read = ContentWarningSettings::load(f.preferences);
        QCOMPARE(read.customCategories, custom);
        QCOMPARE(int(read.mode), mode);
    }

    void aNewSynopsisLanguageIsStoredAndResetsTheEnrichmentCaches()
    {
        Fixture f;
        QCOMPARE(metadataLanguageName(f.state->metadataLanguage()), QStringLiteral("System language"));
        f.state->setMetadataLanguage(QStringLiteral("fr-FR"));
        QCOMPARE(f.preferences.getString(PreferenceKeys::metadataLanguage.key()), std::optional<QString>("fr-FR"));
        QCOMPARE(f.enrichment.resets, 1);
        QCOMPARE(metadataLanguageName(f.state->metadataLanguage()), QStringLiteral("Français"));
        // "auto" is written, not removed; the same language again is stored and resets again.
        f.state->setMetadataLanguage(QStringLiteral("auto"));
        f.state->setMetadataLanguage(QStringLiteral("auto"));
        QCOMPARE(f.preferences.getString(PreferenceKeys::metadataLanguage.key()), std::optional<QString>("auto"));
        QCOMPARE(f.enrichment.resets, 3);
        QCOMPARE(metadataLanguageName(QStringLiteral("xx-YY")), QStringLiteral("xx-YY"));
    }

    // The player and guide pickers and switches: the key each writes and the value the row then shows.
    void playerAndGuideOptions_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("stored");
        QTest::newRow("buffer") << "buffer"
                                << "setting_buffer_size" << QVariant(qint64(64));
        QTest::newRow("skip") << "skip"
                              << "setting_skip_duration" << QVariant(qint64(30));
        QTest::newRow("guide interval") << "interval"
                                        << "setting_epg_update_interval" << QVariant(qint64(6));
        QTest::newRow("past days") << "days"
                                   << "setting_epg_past_days" << QVariant(qint64(1));
        QTest::newRow("auto-play off") << "autoplay"
                                       << "setting_autoplay_next" << QVariant(false);
        QTest::newRow("auto-play off reaches the player's own key") << "autoplay"
                                                                    << "autoplay_next_episode" << QVariant(false);
        QTest::newRow("resume off") << "resume"
                                    << "setting_resume_last_channel" << QVariant(false);
    }

    void playerAndGuideOptions()
    {
        QFETCH(QString, action);
        QFETCH(QString, key);
        QFETCH(QVariant, stored);
        Fixture f;
        if (action == QLatin1String("buffer"))
            f.state->setBufferMb(64);
        else if (action == QLatin1String("skip"))
            f.state->setSkipSec(30);
        else if (action == QLatin1String("interval"))
            f.state->setEpgIntervalH(6);
        else if (action == QLatin1String("days"))
            f.state->setEpgPastDays(1);
        else if (action == QLatin1String("autoplay"))
            f.state->toggleAutoplayNext();
        else
            f.state->toggleResumeLastChannel();
        if (stored.typeId() == QMetaType::Bool)
            QCOMPARE(f.preferences.getBool(key), std::optional<bool>(stored.toBool()));
        else
            QCOMPARE(f.preferences.getInt(key), std::optional<qint64>(stored.toLongLong()));
        // The screen's value follows the store.
        f.state->loadPreferences();
        QCOMPARE(f.state->bufferMb(), action == QLatin1String("buffer") ? 64 : 32);
        QCOMPARE(f.state->epgPastDays(), qint64(action == QLatin1String("days") ? 1 : 3));
        QCOMPARE(f.state->autoplayNext(), action != QLatin1String("autoplay"));
    }

    void theSharedAddressCarriesTheCredentialsEncoded_data()
    {
        QTest::addColumn<PlaylistConfig>("config");
        QTest::addColumn<QString>("url");
        QTest::newRow("trailing slash dropped") << PlaylistConfig { "Home", "http://tv.example.test:8080/", "u",
            "p" } << "http://tv.example.test:8080/get.php?username=u&password=p&type=m3u_plus";
        QTest::newRow("credentials that would split the query") << PlaylistConfig { "Home", "http://tv.example.test",
            "a&b", "p#1+%" } << "http://tv.example.test/get.php?username=a%26b&password=p%231%2B%25&type=m3u_plus";
        QTest::newRow("M3U from its stored fields")
            << PlaylistConfig { "Files", "http://lists.example.test/a.m3u", PlaylistConfig::m3uMarker, "" }
            << "http://lists.example.test/a.m3u/get.php?username=__m3u__&password=&type=m3u_plus";
    }

    void theSharedAddressCarriesTheCredentialsEncoded()
    {
        QFETCH(PlaylistConfig, config);
        QFETCH(QString, url);
        QCOMPARE(SettingsScreenState::shareablePlaylistUrl(config), url);
    }

    void clearingTheGuideKeepsWhatEndedWithinTwoHours()
    {
        TempAppFolders temp;
        FakeClock clock;
        AppServices services(temp.folders(), &clock);
        CatalogDatabase& database = services.database();
        const qint64 now = clock.nowMs() / 1000;
        const QList<QPair<QString, qint64>> programmes {
            { QStringLiteral("ended three hours ago"), now - 3 * 3600 },
            { QStringLiteral("ended an hour ago"), now - 3600 },
            { QStringLiteral("on now"), now + 600 },
        };
        for (const auto& [title, end] : programmes) {
            waitForTask(database.execute(QStringLiteral("INSERT INTO epg (id, epg_id, title, start, \"end\") "
                                                        "VALUES (?, 'ch', ?, ?, ?)"),
                { title, title, end - 1800, end }));
        }
        RecordingSettingsHost host;
        SettingsScreenState state({},
            { &services.preferences(), &services.profiles(), &services.parental(), &clock, nullptr, &host, &database });
        QSignalSpy messages(&state, &SettingsScreenState::message);
        waitForTask(state.clearOldEpg());
        const CatalogRows rows = waitForTask(database.query(QStringLiteral("SELECT title FROM epg ORDER BY \"end\"")));
        QStringList left;
        for (const auto& row : rows)
            left << row.value(QStringLiteral("title")).toString();
        QCOMPARE(left, (QStringList { "ended an hour ago", "on now" }));
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages.first().first().toString(), QStringLiteral("EPG data cleared."));
    }
};

QTEST_GUILESS_MAIN(TestSettingsScreenState)
#include "tst_SettingsScreenState.moc"
