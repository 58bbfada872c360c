/*
 * Feeds the settings screen with values and carries out what the user changes there. The loads
 * copy stored settings into members, the getters hand those out, and changed() tells the screen to
 * draw them again. An action writes to a store, a service or the program's root, then refreshes
 * the members it affects, either directly or by running the matching load again. Actions that make
 * the catalog follow another playlist may first ask the screen to close, and from then on they
 * work only with local copies. The free functions near the end supply the choices and texts for
 * the language and content-warning pickers.
 */
#include "settings/SettingsScreenState.h"

#include "core/catalog/CatalogDatabase.h"
#include "core/catalog/EpgTable.h"
#include "core/i18n/UiLocale.h"
#include "core/log/AppLog.h"
#include "core/log/CredentialRedaction.h"
#include "core/records/CatalogLanguageFilter.h"
#include "enrichment/EnrichmentServices.h"
#include "platform/AppException.h"
#include "platform/Clock.h"
#include "platform/PreferenceKeys.h"
#include "platform/PreferenceStore.h"
#include "playback/screen/PlayerPreferences.h"
#include "settings/ParentalControls.h"
#include "settings/ProfileStore.h"
#include "settings/SettingsRoot.h"
#include "settings/SettingsTexts.h"
#include "settings/StoredRecordsCheck.h"
#include "settings/backup/BackupService.h"

#include <QPointer>
#include <QTimer>

// The preferences and clock pointers are dereferenced here to build the playlist store, so both
// must be set before construction.
SettingsScreenState::SettingsScreenState(SettingsScreenArgs args, SettingsScreenServices services, QObject* parent)
    : QObject(parent)
    , m_args(std::move(args))
    , m_services(services)
    , m_playlistStore(*services.preferences, *services.clock)
{
    // Playlists that move or go keep their parental locks on the same categories.
    m_playlistStore.setLockRemapper(services.parental);
}

SettingsScreenState::~SettingsScreenState() = default;

// Until these loads have run, the getters return the initial values from the header, such as a 32
// MB buffer and empty profile and playlist lists.
void SettingsScreenState::start()
{
    // Each load on a turn of its own, tied to this state: one that comes after the screen closed is dropped.
    QTimer::singleShot(0, this, [this] { loadProfiles(); });
    QTimer::singleShot(0, this, [this] { loadParentalState(); });
    QTimer::singleShot(0, this, [this] { loadPreferences(); });
    QTimer::singleShot(0, this, [this] { loadContentWarningSettings(); });
    QTimer::singleShot(0, this, [this] { loadPlaylists(); });
}

void SettingsScreenState::loadProfiles()
{
    // The list is replaced whole. With nothing stored, the store answers with the default profile,
    // so the screen still has one to show.
    m_profiles = m_services.profiles->load();
    Q_EMIT changed();
}

void SettingsScreenState::loadParentalState()
{
    const ParentalControls& parental = *m_services.parental;
    // All three values are read into locals before a member is touched. If one of the reads
    // throws, the screen keeps its former, matching set instead of a mix of old and new.
    const bool enabled = parental.isEnabled();
    const bool hasPin = parental.hasPin();
    QStringList locked = parental.lockedCategories();
    m_parentalEnabled = enabled;
    m_hasPin = hasPin;
    m_lockedCategories = std::move(locked);
    Q_EMIT changed();
}

void SettingsScreenState::loadPreferences()
{
    const PreferenceStore& p = *m_services.preferences;
    using namespace PreferenceKeys;
    // What the player will use, which for a value out of its range is not what is stored.
    m_bufferMb = PlayerPreferences::bufferMb(p);
    m_skipSec = PlayerPreferences::skipSeconds(p);
    // The fallbacks here match the members' initial values, so with nothing stored the rows do not
    // change when this load arrives.
    m_autoplayNext = p.boolOr(settingAutoplayNext.key(), true);
    m_resumeLastChannel = p.boolOr(settingResumeLastChannel.key(), true);
    // At the stored width: a value past 32 bits (from a restored file) is shown as it is, not wrapped round.
    m_epgIntervalH = p.intOr(settingEpgUpdateInterval.key(), defaultEpgIntervalH);
    m_epgPastDays = p.intOr(settingEpgPastDays.key(), defaultEpgPastDays);
    m_confirmExit = p.boolOr(settingConfirmExit.key(), true);
    m_metadataLanguage = p.stringOr(PreferenceKeys::metadataLanguage.key(), QStringLiteral("auto"));
    Q_EMIT changed();
}

void SettingsScreenState::loadContentWarningSettings()
{
    // saveContentWarningSettings writes all three keys from this struct, so it must hold the
    // stored values before any action changes one part of it and saves.
    m_contentWarnings = ContentWarningSettings::load(*m_services.preferences);
    Q_EMIT changed();
}

void SettingsScreenState::loadPlaylists()
{
    m_playlists = m_playlistStore.load();
    Q_EMIT changed();
}

QString SettingsScreenState::activeProfileId() const
{
    // Asked of the store each time rather than kept in a member: deleting the profile in force
    // moves the id inside the store, and the next call already sees that.
    return m_services.profiles->activeProfileId();
}

bool SettingsScreenState::englishOnly()
{
    // Reads the running filter, not the stored preference; setEnglishOnlyFilter has to set both.
    return CatalogLanguageFilter::isEnabled();
}

QList<SettingsScreenState::AccountRow> SettingsScreenState::accountRows() const
{
    // Rebuilt on each call, with five rows, or six when an expiry date is known. Without account
    // information the status reads as unknown and the connection limit as 1.
    const std::optional<AccountInfo>& account = m_args.account;
    QList<AccountRow> rows {
        { SettingsTexts::accountPlaylist(), m_args.config.name },
        // An M3U playlist's address may carry the account in it; shown masked, like every stored address.
        { SettingsTexts::accountServer(), redactCredentials(m_args.config.baseUrl()) },
        { SettingsTexts::accountUsername(), m_args.config.username },
        { SettingsTexts::accountStatus(), account ? account->status : SettingsTexts::unknownStatus() },
    };
    if (account && account->expiresAt) {
        // Converted to local time before the date is taken, so the day is the viewer's: an expiry
        // at 23:30 UTC on 4 March falls on 5 March one hour further east. Day and month are not
        // padded, giving 5/3/2026.
        const QDate date = account->expiresAt->toLocalTime().date();
        rows.append({ SettingsTexts::accountExpires(),
            QStringLiteral("%1/%2/%3").arg(date.day()).arg(date.month()).arg(date.year()) });
    }
    rows.append({ SettingsTexts::accountMaxConnections(), QString::number(account ? account->maxConnections : 1) });
    return rows;
}

// Without account information the answer is false, which agrees with the unknown status shown in
// the row.
bool SettingsScreenState::statusIsActive() const
{
    // Exactly "Active": providers that answer "active" are shown as not active, as they are elsewhere.
    return m_args.account && m_args.account->status == SettingsTexts::activeStatus();
}

// U+2068 opens an isolate that takes its direction from its first strong character, and U+2069
// closes it; the two must stay paired. The leading text is outside them and follows the page's
// direction.
QString SettingsScreenState::aboutSubtitle() const
{
    // The changes are written in English whatever the interface language: isolated, they read in their own
    // direction on an Arabic page too, instead of having the full stop and the marks at a line's edge moved to
    // its other end.
    return SettingsTexts::thisBuild() + QChar(0x2068) + m_args.versionChanges + QChar(0x2069);
}

void SettingsScreenState::toggleConfirmExit()
{
    // The new value is worked out and stored before the member changes. If the write throws, the
    // row still shows what is stored.
    const bool value = !m_confirmExit;
    m_services.preferences->setBool(PreferenceKeys::settingConfirmExit.key(), value);
    m_confirmExit = value;
    Q_EMIT changed();
}

void SettingsScreenState::setEnglishOnlyFilter(bool on)
{
    // Off is stored as an empty text, not as a missing key.
    const QString value = on ? QStringLiteral("en") : QString();
    // englishOnly() answers from this filter, so this call is what moves the switch on the screen;
    // the preference written next keeps the choice.
    CatalogLanguageFilter::setSetting(value);
    m_services.preferences->setString(PreferenceKeys::settingLangFilter.key(), value);
    Q_EMIT changed();
    Q_EMIT message(SettingsTexts::filterSaved());
}

QCoro::Task<QString> SettingsScreenState::logViewerText()
{
    // No member is used after this wait, so the screen may close meanwhile without the guard that
    // setAppLanguage needs.
    QString text = co_await AppLog::readLogFile();
    if (text.isEmpty())
        text = AppLog::memoryText();
    co_return text;
}

void SettingsScreenState::clearLogLines()
{
    // The viewer prefers the log file, so while that has content its text looks the same after
    // this call.
    AppLog::logLines().clear();
}

void SettingsScreenState::logout()
{
    // The pointer is copied first because the screen may destroy this state while handling
    // closeRequested(). No member may be read after that signal.
    SettingsRoot* root = m_services.root;
    Q_EMIT closeRequested();
    root->removeActivePlaylist();
}

// The store has the final word on the limit, since canAddPlaylist() looks only at the list last
// loaded. An empty name is replaced on the playlist record, while the configuration inside it is
// stored as given.
bool SettingsScreenState::addPlaylist(const PlaylistConfig& config)
{
    Playlist playlist;
    playlist.id = m_playlistStore.newPlaylistId();
    playlist.name = config.name.isEmpty() ? SettingsTexts::defaultPlaylistName() : config.name;
    playlist.config = config;
    playlist.addedAt = m_services.clock->now();
    // Adding does not change which playlist is active. That is why the reload below is asked for
    // the active playlist and not for the new one, and why none starts when no playlist is active.
    playlist.isActive = false;
    playlist.enabled = true;
    if (!m_playlistStore.add(playlist))
        return false;
    // The active playlist's catalog now merges the new one.
    if (const std::optional<Playlist> active = m_playlistStore.active())
        m_services.root->switchToPlaylist(*active);
    loadPlaylists();
    Q_EMIT message(SettingsTexts::playlistAdded(playlist.name));
    return true;
}

void SettingsScreenState::activatePlaylist(const Playlist& playlist)
{
    if (playlist.isActive)
        return;
    m_playlistStore.setActive(playlist.id);
    SettingsRoot* root = m_services.root;
    // The record passed in still says it is not active, so the root receives a changed copy. The
    // copy is made before closeRequested() because the argument may refer to this state's own
    // list, which goes away with the state.
    const Playlist chosen = playlist.copyWith(true);
    Q_EMIT closeRequested();
    root->switchToPlaylist(chosen);
}

void SettingsScreenState::renamePlaylist(const Playlist& playlist, const QString& name)
{
    // The configuration keeps its own name; the home shows the new one when the playlist is next loaded.
    m_playlistStore.update(playlist.copyWith(std::nullopt, std::nullopt, std::nullopt, name));
    loadPlaylists();
    Q_EMIT message(SettingsTexts::renamedTo(name));
}

void SettingsScreenState::deletePlaylist(const Playlist& playlist)
{
    const bool wasActive = playlist.isActive;
    m_playlistStore.remove(playlist.id);
    loadPlaylists();
    Q_EMIT message(SettingsTexts::playlistDeleted(playlist.name));
    if (!wasActive)
        return;
    // The root and the remaining playlists are fetched before closeRequested(), as this state may
    // be gone afterwards. With none left, the root's own removal is still called, because it
    // clears the catalog and brings up the add-playlist screen.
    SettingsRoot* root = m_services.root;
    const QList<Playlist> remaining = m_playlistStore.load();
    Q_EMIT closeRequested();
    if (remaining.isEmpty())
        root->removeActivePlaylist();
    else
        root->switchToPlaylist(remaining.first());
}

void SettingsScreenState::setPlaylistEnabled(const Playlist& playlist, bool enabled)
{
    // At least one playlist must stay on. With two on, one may be turned off; with one on, the
    // request is refused and nothing is stored. The count comes from the list last loaded, so that
    // list has to be current.
    if (!enabled) {
        const auto on
            = std::count_if(m_playlists.begin(), m_playlists.end(), [](const Playlist& each) { return each.enabled; });
        if (on <= 1) {
            Q_EMIT message(SettingsTexts::lastPlaylistOn());
            // No value changed, but the switch the user moved has to be drawn again in its real
            // position.
            Q_EMIT changed();
            return;
        }
    }
    m_playlistStore.setEnabled(playlist.id, enabled);
    // The active playlist stays the same here, but the set merged into its catalog has changed, so
    // it is loaded again. This path does not ask the screen to close.
    if (enabled || !playlist.isActive) {
        loadPlaylists();
        if (const std::optional<Playlist> active = m_playlistStore.active())
            m_services.root->switchToPlaylist(*active);
        return;
    }
    // The active playlist went off: the first one still on takes its place.
    const QList<Playlist> stored = m_playlistStore.load();
    if (stored.isEmpty())
        return;
    // The list was read after the switch-off was stored, so the playlist just turned off is passed
    // over. With A just turned off, B off and C on, C is chosen. If none is on, the first stored
    // playlist is taken.
    auto firstOn = std::find_if(stored.begin(), stored.end(), [](const Playlist& each) { return each.enabled; });
    const Playlist next = (firstOn != stored.end() ? *firstOn : stored.first()).copyWith(true);
    // Stored before the list is loaded again, so that the rows show the new active playlist.
    m_playlistStore.setActive(next.id);
    loadPlaylists();
    m_services.root->switchToPlaylist(next);
}

bool SettingsScreenState::canAddProfile() const
{
    // Counts only the profiles that could be read, whereas the store also counts damaged elements.
    // With four readable and one damaged this is true, yet createProfile returns false.
    return m_profiles.size() < ProfileStore::maxProfiles;
}

bool SettingsScreenState::createProfile(const QString& name, const QString& avatar, bool isKid)
{
    // Surrounding spaces are dropped before the test and the storing: "  Kids " becomes "Kids",
    // and a name of spaces alone is refused. The new profile is not made the one in force.
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return false;
    Profile profile { Profile::newProfileId(m_services.clock->nowMs()), trimmed, avatar, isKid };
    if (!m_services.profiles->add(profile))
        return false;
    loadProfiles();
    return true;
}

void SettingsScreenState::deleteProfile(const Profile& profile)
{
    // The store refuses to remove the last profile. The result is not examined, because the reload
    // that follows shows the list as it stands either way.
    m_services.profiles->remove(profile.id);
    loadProfiles();
}

QCoro::Task<> SettingsScreenState::setAppLanguage(QString code)
{
    // The language change may finish after the screen has closed. The guarded pointer turns null
    // when this state is destroyed, so it must be tested before any member is used after the wait.
    // The code is taken by value so that it lives as long as the coroutine.
    QPointer self(this);
    PreferenceStore* preferences = m_services.preferences;
    auto setting = setUiLanguage(*preferences, code);
    co_await std::move(setting);
    if (self)
        Q_EMIT changed();
}

SettingsScreenState::PinSave SettingsScreenState::savePin(
    bool isChange, const QString& current, const QString& newPin, const QString& confirm)
{
    ParentalControls& parental = *m_services.parental;
    // On a change the current PIN is checked before the new one is looked at, so a wrong current
    // PIN is the error reported even when the new entries are faulty too.
    if (isChange && !parental.verifyPin(current)) {
        Q_EMIT message(SettingsTexts::incorrectCurrentPin());
        return PinSave::incorrectCurrent;
    }
    // "123" stops here with a result but no message, unlike the other two refusals. "1234"
    // confirmed as "1235" passes this test and fails the next.
    if (newPin.size() != 4)
        return PinSave::incomplete;
    if (newPin != confirm) {
        Q_EMIT message(SettingsTexts::pinsDoNotMatch());
        return PinSave::mismatch;
    }
    // Turns the lock on as well, also when a change finds it off.
    parental.setPin(newPin);
    // Read again in full because setting a PIN can change both whether one exists and whether the
    // lock is on.
    loadParentalState();
    Q_EMIT message(SettingsTexts::pinSet());
    return PinSave::saved;
}

bool SettingsScreenState::removePin(const QString& pin)
{
    ParentalControls& parental = *m_services.parental;
    if (!parental.verifyPin(pin)) {
        Q_EMIT message(SettingsTexts::incorrectPin());
        return false;
    }
    // The locked list stays: kids profiles are still refused those categories.
    parental.removePin();
    loadParentalState();
    Q_EMIT message(SettingsTexts::pinRemoved());
    return true;
}

bool SettingsScreenState::verifyPin(const QString& pin)
{
    // Says nothing to the user and changes no shown value; the caller reports a wrong PIN itself.
    return m_services.parental->verifyPin(pin);
}

void SettingsScreenState::setParentalEnabled(bool enabled)
{
    m_services.parental->setEnabled(enabled);
    // Only the switch changes here, so the member is set directly without reading the PIN state
    // and the locked list again.
    m_parentalEnabled = enabled;
    Q_EMIT changed();
}

void SettingsScreenState::lockCategory(const QString& categoryId)
{
    // " 42 " is locked as "42", so that spaces typed around an id do not make it a different
    // category.
    const QString id = categoryId.trimmed();
    if (id.isEmpty())
        return;
    m_services.parental->lockCategory(id);
    loadParentalState();
}

void SettingsScreenState::unlockCategory(const QString& categoryId)
{
    // The id is passed on untrimmed, so it has to be in its stored form, as lockedCategories()
    // gives it.
    m_services.parental->unlockCategory(categoryId);
    loadParentalState();
}

void SettingsScreenState::saveContentWarningSettings()
{
    PreferenceStore& p = *m_services.preferences;
    p.setBool(PreferenceKeys::contentWarningShow.key(), m_contentWarnings.show);
    // The mode is stored as its number. Renumbering the enumerators would change what existing
    // preferences mean.
    p.setInt(PreferenceKeys::contentWarningMode.key(), qint64(m_contentWarnings.mode));
    p.setStringList(PreferenceKeys::contentWarningCustom.key(), m_contentWarnings.customCategories);
}

void SettingsScreenState::toggleShowWarnings()
{
    // The struct changes before the write, unlike in the other toggles, because
    // saveContentWarningSettings takes its values from it.
    m_contentWarnings.show = !m_contentWarnings.show;
    Q_EMIT changed();
    saveContentWarningSettings();
}

void SettingsScreenState::setMetadataLanguage(const QString& tag)
{
    // The tag is stored before the caches are reset, so whatever fills them again can already read
    // the new language. The enrichment service may be absent; the choice is then simply stored and
    // shown.
    m_services.preferences->setString(PreferenceKeys::metadataLanguage.key(), tag);
    if (m_services.enrichment)
        m_services.enrichment->resetEnrichmentCaches();
    m_metadataLanguage = tag;
    Q_EMIT changed();
}

void SettingsScreenState::setFilterMode(ContentFilterMode mode)
{
    // The custom categories stay stored when another mode is chosen.
    m_contentWarnings.mode = mode;
    Q_EMIT changed();
    saveContentWarningSettings();
}

void SettingsScreenState::setCustomCategories(const QStringList& categories)
{
    QStringList ordered = categories;
    // The first occurrence of each name keeps its place: Gore, Sex, Gore becomes Gore, Sex. The
    // filter mode is left alone, so the list can be edited while another mode is chosen.
    ordered.removeDuplicates();
    m_contentWarnings.customCategories = ordered;
    Q_EMIT changed();
    saveContentWarningSettings();
}

QString metadataLanguageName(const QString& tag)
{
    // Built once, which suits these names because each is written in its own language. "auto" is
    // kept out of the table since its text follows the interface language and must be looked up on
    // each call.
    static const QList<QPair<QString, QString>> names {
        { QStringLiteral("en-US"), QStringLiteral("English") },
        { QStringLiteral("fr-FR"), QStringLiteral("Français") },
        { QStringLiteral("ar"), QStringLiteral("العربية") },
        { QStringLiteral("de-DE"), QStringLiteral("Deutsch") },
        { QStringLiteral("es-ES"), QStringLiteral("Español") },
        { QStringLiteral("it-IT"), QStringLiteral("Italiano") },
        { QStringLiteral("pt-PT"), QStringLiteral("Português") },
        { QStringLiteral("tr-TR"), QStringLiteral("Türkçe") },
    };
    if (tag == QLatin1String("auto"))
        return SettingsTexts::systemLanguage();
    for (const auto& [each, name] : names) {
        if (each == tag)
            return name;
    }
    return tag;
}

const QStringList& metadataLanguageTags()
{
    // Each tag except "auto" needs an entry in metadataLanguageName's table, or the picker shows
    // the bare tag. The list lives until the program ends, so the returned reference stays valid.
    static const QStringList tags { QStringLiteral("auto"), QStringLiteral("en-US"), QStringLiteral("fr-FR"),
        QStringLiteral("ar"), QStringLiteral("de-DE"), QStringLiteral("es-ES"), QStringLiteral("it-IT"),
        QStringLiteral("pt-PT"), QStringLiteral("tr-TR") };
    return tags;
}

QString filterModeLabel(ContentFilterMode mode)
{
    // There is no default case, so a compiler can warn when a new mode lacks a label. A value that
    // matches none of the cases gives an empty text.
    switch (mode) {
    case ContentFilterMode::off:
        return translate(QStringLiteral("settings.filterOff"));
    case ContentFilterMode::family:
        return translate(QStringLiteral("settings.filterFamily"));
    case ContentFilterMode::kidSafe:
        return translate(QStringLiteral("settings.filterKids"));
    case ContentFilterMode::custom:
        return translate(QStringLiteral("settings.filterCustom"));
    }
    return {};
}

QString filterModeDescription(ContentFilterMode mode)
{
    // A mode added to filterModeLabel needs its case here too, or its description stays blank.
    switch (mode) {
    case ContentFilterMode::off:
        return translate(QStringLiteral("settings.filterOffSub"));
    case ContentFilterMode::family:
        return translate(QStringLiteral("settings.filterFamilySub"));
    case ContentFilterMode::kidSafe:
        return translate(QStringLiteral("settings.filterKidsSub"));
    case ContentFilterMode::custom:
        return translate(QStringLiteral("settings.filterCustomSub"));
    }
    return {};
}

QList<CustomCategory> customCategoryLabels()
{
    // These English names are what gets stored, so rewording one would separate it from choices
    // already saved. The labels are made on each call and can follow a change of interface
    // language.
    static const QStringList categories { QStringLiteral("Sex"), QStringLiteral("LGBTQ+"), QStringLiteral("Nudity"),
        QStringLiteral("Violence"), QStringLiteral("Bodily Harm"), QStringLiteral("Gore"), QStringLiteral("Abuse"),
        QStringLiteral("Drugs/Alcohol"), QStringLiteral("Addiction"), QStringLiteral("Mental Health"),
        QStringLiteral("Religious"), QStringLiteral("Suicide"), QStringLiteral("Self-Harm") };
    QList<CustomCategory> labels;
    for (const QString& category : categories)
        labels.append({ category, SettingsTexts::advisoryCategory(category) });
    return labels;
}

namespace {

// A template because the fields differ in width: the buffer and skip values are int, the two guide
// values qint64. The field is assigned after the write, so it keeps the old value if the write
// throws.
template <typename Field> void writeInt(PreferenceStore& preferences, const PreferenceKey& key, int value, Field& field)
{
    preferences.setInt(key.key(), value);
    field = value;
}

} // namespace

void SettingsScreenState::setBufferMb(int megabytes)
{
    // The number is stored and shown as given, with no range check here. The next loadPreferences
    // asks PlayerPreferences instead, which may answer differently for a value out of range.
    writeInt(*m_services.preferences, PreferenceKeys::settingBufferSize, megabytes, m_bufferMb);
    Q_EMIT changed();
}

void SettingsScreenState::setSkipSec(int seconds)
{
    writeInt(*m_services.preferences, PreferenceKeys::settingSkipDuration, seconds, m_skipSec);
    Q_EMIT changed();
}

void SettingsScreenState::setEpgIntervalH(int hours)
{
    writeInt(*m_services.preferences, PreferenceKeys::settingEpgUpdateInterval, hours, m_epgIntervalH);
    Q_EMIT changed();
}

void SettingsScreenState::setEpgPastDays(int days)
{
    writeInt(*m_services.preferences, PreferenceKeys::settingEpgPastDays, days, m_epgPastDays);
    Q_EMIT changed();
}

void SettingsScreenState::toggleAutoplayNext()
{
    // Worked out from the settings value alone. If the player's key held something else, this
    // toggle brings the two back together.
    const bool value = !m_autoplayNext;
    m_services.preferences->setBool(PreferenceKeys::settingAutoplayNext.key(), value);
    // The player reads its own key; one switch, one setting.
    m_services.preferences->setBool(PreferenceKeys::autoplayNextEpisode.key(), value);
    m_autoplayNext = value;
    Q_EMIT changed();
}

void SettingsScreenState::toggleResumeLastChannel()
{
    const bool value = !m_resumeLastChannel;
    m_services.preferences->setBool(PreferenceKeys::settingResumeLastChannel.key(), value);
    m_resumeLastChannel = value;
    Q_EMIT changed();
}

// The clock gives milliseconds and the cutoff is in seconds: 1,700,000,000,000 becomes
// 1,700,000,000, and taking off 7,200 gives 1,699,992,800.
QCoro::Task<> SettingsScreenState::clearOldEpg()
{
    QPointer self(this);
    // Programmes on now, still to come or ended within the last two hours stay.
    const qint64 cutoff = m_services.clock->nowMs() / 1000 - 7200;
    // The database outlives the screen, so the deletion may go on after it closes; only the
    // message is then dropped. No changed() follows, as none of the values held here depends on
    // the guide's programmes.
    auto deleting = EpgTable::removeEndedBefore(*m_services.database, cutoff);
    co_await std::move(deleting);
    if (self)
        Q_EMIT message(SettingsTexts::epgCleared());
}

QString SettingsScreenState::shareablePlaylistUrl(const PlaylistConfig& config)
{
    // The address is not masked, unlike the server row of accountRows, so the result must stay out
    // of logs and messages.
    return config.getPhpUrl();
}

QString SettingsScreenState::createBackup()
{
    // Throws instead of returning an empty path, so the caller handles a missing service in the
    // same way as a failed backup.
    if (!m_services.backup)
        throw AppException(QStringLiteral("Backups are not available"));
    return m_services.backup->createBackup();
}

bool SettingsScreenState::restoreBackup(const QString& path)
{
    // A missing service and a refused file both give false, and in either case the values on the
    // screen are not read again.
    if (!m_services.backup || !m_services.backup->restoreBackup(path, StoredRecordsCheck()))
        return false;
    // Only what this screen shows from the preferences and the profiles; the other sections keep their values.
    loadPreferences();
    loadProfiles();
    return true;
}
