/*
 * Carries remote commands, favourite changes and download events into the screen state, and sends
 * the user's presses back out through the session's hooks and stores. The favourite and download
 * methods take the current item from the session, do their work on its address, update the flags
 * in m_offline and call rebuild. A mounted check precedes most of those updates, and code that
 * resumes after a wait first tests a QPointer, because the screen may be gone by then.
 * recordCurrentStream starts, pauses and resumes a download, while onDownloadProgress reports how
 * it goes on.
 */
#include "core/catalog/names/CatalogNameRules.h"
#include "core/records/FavoriteItem.h"
#include "core/stores/FavoritesStore.h"
#include "platform/AppException.h"
#include "playback/screen/PlayerHooks.h"
#include "playback/screen/PlayerTexts.h"
#include "playback/screen/StreamUrl.h"
#include "playback/screen/state/PlayerScreenState.h"

#include <QPointer>

#include <cmath>
#include <utility>

// The player's connections to the phone remote, the favourites and the downloads.

namespace {

// Fixed steps for the remote; the arrow keys in handleKey use the skipSeconds setting instead.
constexpr std::chrono::seconds remoteSeekForward { 30 };
constexpr std::chrono::seconds remoteSeekBackward { 10 };
constexpr double remoteVolumeStep = 5;
constexpr std::chrono::seconds noteDuration { 4 };

// Removes the prefix only at the very start, so "Exception: Disk full" becomes "Disk full" and
// other texts pass unchanged.
QString withoutExceptionPrefix(QString text)
{
    const QString prefix = QStringLiteral("Exception: ");
    if (text.startsWith(prefix))
        text.remove(0, prefix.size());
    return text;
}

} // namespace

// Volume, mute, next, previous and stop go through this class's own methods, play/pause and
// seeking straight to the session. A type not matched here goes with its payload to the default
// handler, the only place the payload is used.
void PlayerScreenState::handleRemoteCommand(const QString& type, const nlohmann::ordered_json& payload)
{
    PlaybackSession& session = *m_session;
    if (!session.isMounted())
        return;
    if (type == QLatin1String("ok") || type == QLatin1String("play_pause"))
        session.togglePlayPause();
    else if (type == QLatin1String("stop"))
        requestExit();
    else if (type == QLatin1String("next"))
        playNext();
    else if (type == QLatin1String("previous"))
        playPrevious();
    else if (type == QLatin1String("seek_forward"))
        session.seekTo(session.position() + remoteSeekForward);
    else if (type == QLatin1String("seek_backward"))
        session.seekTo(session.position() - remoteSeekBackward);
    else if (type == QLatin1String("volume_up"))
        changeVolume(remoteVolumeStep);
    else if (type == QLatin1String("volume_down"))
        changeVolume(-remoteVolumeStep);
    else if (type == QLatin1String("mute"))
        toggleMute();
    else
        session.hooks().handleDefaultRemoteCommand(type, payload);
}

// Shared by the remote and the key table; showing the controls gives the user feedback on the
// change.
void PlayerScreenState::changeVolume(double delta)
{
    m_session->changeVolume(delta);
    showControls();
}

void PlayerScreenState::toggleMute()
{
    m_session->toggleMute();
    showControls();
}

QCoro::Task<> PlayerScreenState::loadFavoriteState()
{
    const QString url = m_session->currentItem().url;
    const qint64 id = contentIdFromUrl(url);
    // Without a positive content id or a favourites store there is nothing to look up, and the
    // flag keeps its value.
    if (id <= 0 || !m_session->services().favorites)
        co_return;
    try {
        const bool favourite = m_session->services().favorites->contains(id, contentKindFromUrl(url));
        if (m_session->isMounted()) {
            m_offline.isFavorite = favourite;
            rebuild();
        }
    } catch (const std::exception&) {
    }
}

QCoro::Task<> PlayerScreenState::toggleFavorite()
{
    const PlayQueueItem item = m_session->currentItem();
    const qint64 id = contentIdFromUrl(item.url);
    if (id <= 0 || !m_session->services().favorites)
        co_return;
    FavoriteItem favourite;
    favourite.id = id;
    favourite.name = item.title;
    favourite.icon = item.icon;
    favourite.type = contentKindFromUrl(item.url);
    favourite.url = item.url;
    try {
        // The store decides the new state and returns it, so the flag follows the store and not a
        // guess made from the old flag.
        const bool now = m_session->services().favorites->toggle(favourite);
        if (m_session->isMounted()) {
            m_offline.isFavorite = now;
            rebuild();
        }
    } catch (const std::exception&) {
        // The store failed: nothing changed.
    }
}

QCoro::Task<> PlayerScreenState::checkOfflineCopy()
{
    const QString url = m_session->currentItem().url;
    if (isLiveStreamUrl(url))
        co_return;
    QPointer self(this);
    try {
        const PlayerHooks::OfflineCopy copy = co_await m_session->hooks().offlineCopyOf(url);
        // The wait may outlive the screen: self has to be tested first, since m_session is a
        // member of the object that may be gone.
        if (!self || !m_session->isMounted())
            co_return;
        m_offline.savedOffline = copy.saved;
        m_offline.downloadPaused = copy.paused;
        m_offline.downloading = copy.downloading;
        rebuild();
    } catch (const std::exception&) {
    }
}

// Events of other downloads are dropped by comparing ids; the test for an empty id keeps an event
// without one from matching. The end states and the pause return from the switch, and only
// progress goes on below it.
void PlayerScreenState::onDownloadProgress(const PlayerDownloadEvent& event)
{
    if (!m_session->isMounted() || event.id.isEmpty()
        || event.id != m_session->hooks().downloadIdFor(m_session->currentItem().url))
        return;
    switch (event.kind) {
    case PlayerDownloadEvent::Kind::done:
        m_offline.downloading = false;
        m_offline.downloadPaused = false;
        m_offline.savedOffline = true;
        rebuild();
        Q_EMIT noteRequested(PlayerTexts::savedForOffline(), noteDuration);
        return;
    case PlayerDownloadEvent::Kind::failed:
        m_offline.downloading = false;
        m_offline.downloadPaused = false;
        rebuild();
        Q_EMIT noteRequested(
            PlayerTexts::saveFailed() + event.error.value_or(PlayerTexts::unknownError()), noteDuration);
        return;
    case PlayerDownloadEvent::Kind::cancelled:
        m_offline.downloading = false;
        m_offline.downloadPaused = false;
        rebuild();
        return;
    case PlayerDownloadEvent::Kind::paused:
        m_offline.downloading = false;
        m_offline.downloadPaused = true;
        rebuild();
        return;
    case PlayerDownloadEvent::Kind::progress:
        break;
    }
    const double fraction = event.fraction;
    // The first progress event after a start or a resume counts as visible whatever its fraction,
    // since the flags still have to change to downloading.
    const bool visible
        = !m_offline.downloading || m_offline.downloadPaused || std::abs(fraction - m_offline.downloadFraction) >= 0.01;
    m_offline.downloadFraction = fraction;
    if (visible) {
        m_offline.downloading = true;
        m_offline.downloadPaused = false;
        rebuild();
    }
}

// One button whose meaning depends on the state, so the order of the checks matters. The pending
// enqueue comes first because downloading is already true during it, and the next branch would ask
// to pause a download that does not exist yet. The item is copied at the start, so the later steps
// keep to the same address even if the queue moves on during a wait.
QCoro::Task<> PlayerScreenState::recordCurrentStream()
{
    const PlayQueueItem item = m_session->currentItem();
    if (isLiveStreamUrl(item.url))
        co_return;
    QPointer self(this);
    PlayerHooks& hooks = m_session->hooks();
    if (m_enqueuingUrl == item.url) {
        // The enqueue still checks the connection and there is no download to pause yet: the press is kept and
        // pauses the download once it exists (a further press takes it back).
        m_pauseAfterEnqueue = !m_pauseAfterEnqueue;
        m_offline.downloading = !m_pauseAfterEnqueue;
        m_offline.downloadPaused = m_pauseAfterEnqueue;
        rebuild();
        co_return;
    }
    if (m_offline.downloading) {
        // No flag changes here; the button follows when the paused event reaches
        // onDownloadProgress.
        co_await hooks.pauseDownload(item.url);
        co_return;
    }
    if (m_offline.downloadPaused) {
        // The button switches before the answer arrives and is set back below if the resume is
        // refused.
        m_offline.downloadPaused = false;
        m_offline.downloading = true;
        rebuild();
        const bool resumed = co_await hooks.resumeDownload(item.url);
        if (!resumed && self && m_session->isMounted()) {
            // No record to resume after all: the button shows what it showed.
            m_offline.downloadPaused = true;
            m_offline.downloading = false;
            rebuild();
        }
        co_return;
    }
    if (m_offline.savedOffline)
        co_return;

    if (!hooks.isDownloadDisclaimerShown()) {
        if (!m_session->isMounted())
            co_return;
        // Stays empty when no prompt is set, which counts as a refusal just like false. The
        // disclaimer is marked as shown only after a yes, so a refusal leads to the same question
        // at the next press.
        std::optional<bool> accepted;
        if (m_consentPrompt)
            accepted = co_await m_consentPrompt();
        if (!self || accepted != std::optional<bool>(true))
            co_return;
        hooks.markDownloadDisclaimerShown();
    }
    m_offline.downloading = true;
    rebuild();
    // Live addresses have already returned above, so whatever is not a movie is filed as a series.
    const QString kind
        = item.url.contains(QLatin1String("/movie/")) ? QStringLiteral("movie") : QStringLiteral("series");
    // Marks the enqueue as pending for this address. Example: a second press during the wait sets
    // m_pauseAfterEnqueue and the button shows paused; a third clears it again. Only the value
    // left when the enqueue returns counts.
    m_enqueuingUrl = item.url;
    m_pauseAfterEnqueue = false;
    try {
        co_await hooks.enqueueDownload(item.icon, applyNameRules(item.title), kind, item.url);
    } catch (const AppException& error) {
        // The pending marks are cleared even on an unmounted screen; only the button and the note
        // need a mounted one.
        if (self) {
            m_enqueuingUrl.clear();
            m_pauseAfterEnqueue = false;
        }
        if (self && m_session->isMounted()) {
            m_offline.downloading = false;
            m_offline.downloadPaused = false;
            rebuild();
            Q_EMIT noteRequested(withoutExceptionPrefix(error.message()), noteDuration);
        }
        co_return;
    }
    if (!self)
        co_return;
    // Cleared before the pause, so that a press from here on takes the ordinary pause and resume
    // branches.
    m_enqueuingUrl.clear();
    if (std::exchange(m_pauseAfterEnqueue, false))
        co_await hooks.pauseDownload(item.url);
}
