/*
 * Turns remote commands, volume steps and the favourite and download controls into calls on the
 * player, the stores and the hooks, and copies the outcome into m_status, m_settings and
 * m_offline, from which the view is rebuilt. A running cast gets play, pause and seek after the
 * local player has been told, and its failures are only logged. The download flags are set ahead
 * by recordCurrentStream when the user presses the control, and by checkOfflineCopy and
 * onDownloadProgress from what the download side reports. Code that changes the state after a wait
 * first tests that the state still exists.
 */
#include "core/catalog/CatalogNameRules.h"
#include "core/log/AppLog.h"
#include "core/records/FavoriteItem.h"
#include "core/stores/FavoritesStore.h"
#include "platform/AppException.h"
#include "platform/PreferenceKeys.h"
#include "platform/PreferenceStore.h"
#include "platform/Spawn.h"
#include "playback/screen/PlayerHooks.h"
#include "playback/screen/PlayerScreenState.h"
#include "playback/screen/PlayerTexts.h"
#include "playback/screen/StreamUrl.h"

#include <QPointer>

#include <algorithm>
#include <cmath>
#include <utility>

// The player's connections to the phone remote, casting, the volume store, the favourites and the downloads.

using std::chrono::milliseconds;

namespace {

const QString castTag = QStringLiteral("cast");
// The remote has its own seek steps; they do not follow Settings::skipSeconds.
constexpr std::chrono::seconds remoteSeekForward { 30 };
constexpr std::chrono::seconds remoteSeekBackward { 10 };
// In points of the 0..100 volume scale.
constexpr double remoteVolumeStep = 5;
constexpr std::chrono::seconds noteDuration { 4 };

// Makes an error message fit for a note: "Exception: Disk full" becomes "Disk full", and a text
// without the prefix comes back unchanged.
QString withoutExceptionPrefix(QString text)
{
    const QString prefix = QStringLiteral("Exception: ");
    if (text.startsWith(prefix))
        text.remove(0, prefix.size());
    return text;
}

} // namespace

void PlayerScreenState::handleRemoteCommand(const QString& type, const nlohmann::ordered_json& payload)
{
    // A command that arrives after dispose() is dropped, also one that would go to the default
    // handler.
    if (!m_mounted)
        return;
    if (type == QLatin1String("ok") || type == QLatin1String("play_pause"))
        togglePlayPause();
    else if (type == QLatin1String("stop"))
        requestExit();
    else if (type == QLatin1String("next"))
        playNext();
    else if (type == QLatin1String("previous"))
        playPrevious();
    else if (type == QLatin1String("seek_forward"))
        seekTo(position() + remoteSeekForward);
    else if (type == QLatin1String("seek_backward"))
        seekTo(position() - remoteSeekBackward);
    else if (type == QLatin1String("volume_up"))
        changeVolume(remoteVolumeStep);
    else if (type == QLatin1String("volume_down"))
        changeVolume(-remoteVolumeStep);
    else if (type == QLatin1String("mute"))
        toggleMute();
    else
        hooks().handleDefaultRemoteCommand(type, payload);
}

void PlayerScreenState::publishRemoteState()
{
    if (!m_mounted)
        return;
    const PlayQueueItem item = currentItem();
    nlohmann::ordered_json state;
    state["playing"] = m_status.playing;
    // With an empty queue currentItem() has no title, so the one the screen was opened with is
    // sent.
    state["title"] = (m_queue.isEmpty() ? m_args.title : item.title).toStdString();
    // Whole seconds, cut and not rounded: 61,900 ms is sent as 61.
    state["position"] = std::chrono::duration_cast<std::chrono::seconds>(position()).count();
    state["duration"] = std::chrono::duration_cast<std::chrono::seconds>(duration()).count();
    state["live"] = isLive();
    state["volume"] = qint64(std::llround(m_settings.volume));
    hooks().broadcastRemoteState(state);
}

// There is no m_mounted test here, unlike in publishRemoteState: dispose() clears the flag before
// it calls this, and the phones must still hear that playback ended.
void PlayerScreenState::publishStoppedState()
{
    nlohmann::ordered_json state;
    state["playing"] = false;
    state["title"] = "";
    hooks().broadcastRemoteState(state);
}

void PlayerScreenState::togglePlayPause()
{
    PlayerBackend* player = m_player.get();
    if (!player)
        return;
    // Read once before any command goes out, so that the player, the status and the cast all take
    // the same direction. Asking again further down could already give the new state.
    const bool wasPlaying = player->isPlaying();
    spawn(wasPlaying ? player->pause() : player->play(), QStringLiteral("player.transport"));
    if (m_mounted) {
        // Shown at once; onPlayingChanged sets the flag again when the player reports.
        m_status.playing = !wasPlaying;
        rebuild();
    }
    if (hooks().isCasting()) {
        // The hooks and the flag are passed as parameters, not captured: a coroutine's parameters
        // live in its frame, while captures would die with the lambda object, which is gone when
        // this block ends.
        auto mirror = [](PlayerHooks& hooks, bool pause) -> QCoro::Task<> {
            try {
                co_await hooks.castPlayPause(pause);
            } catch (const std::exception& error) {
                AppLog::log(castTag, QStringLiteral("play/pause failed: ") + QString::fromUtf8(error.what()));
            }
        };
        spawn(mirror(hooks(), wasPlaying), castTag);
    }
}

void PlayerScreenState::seekTo(milliseconds target)
{
    // Ten seconds back from 0:04 would be -6 s and becomes 0. There is no upper limit here.
    target = std::max(target, milliseconds(0));
    if (PlayerBackend* player = m_player.get())
        spawn(player->seek(target), QStringLiteral("player.seek"));
    if (hooks().isCasting()) {
        auto mirror = [](PlayerHooks& hooks, milliseconds target) -> QCoro::Task<> {
            try {
                co_await hooks.castSeek(target);
            } catch (const std::exception& error) {
                AppLog::log(castTag, QStringLiteral("seek failed: ") + QString::fromUtf8(error.what()));
            }
        };
        spawn(mirror(hooks(), target), castTag);
    }
}

void PlayerScreenState::setVolume(double volume)
{
    // Callers may pass a sum that is out of range: changeVolume at 98 with a step of 5 asks for
    // 103 and gets 100.
    volume = std::clamp(volume, 0.0, 100.0);
    applyVolume(volume);
    // Stored last and with failures ignored: the new volume is already in force and stays so for
    // this screen.
    try {
        m_services.preferences->setDouble(PreferenceKeys::playerVolume.key(), volume);
    } catch (const std::exception&) {
    }
}

void PlayerScreenState::applyCastVolume(double volume)
{
    applyVolume(std::clamp(volume, 0.0, 100.0));
}

void PlayerScreenState::applyVolume(double volume)
{
    m_settings.volume = volume;
    rebuild();
    if (PlayerBackend* player = m_player.get()) {
        // The task gets a guarded pointer because it is not waited for: if the player is deleted
        // before the task starts, the pointer reads null and nothing is called.
        auto apply = [](QPointer<PlayerBackend> player, double volume) -> QCoro::Task<> {
            try {
                if (player)
                    co_await player->setVolume(volume);
            } catch (const std::exception&) {
            }
        };
        spawn(apply(player, volume), QStringLiteral("player.volume"));
    }
}

void PlayerScreenState::showNote(const QString& text)
{
    Q_EMIT noteRequested(text, noteDuration);
}

void PlayerScreenState::changeVolume(double delta)
{
    setVolume(m_settings.volume + delta);
    showControls();
}

void PlayerScreenState::toggleMute()
{
    // Muting at 40 keeps 40 and sets 0; the next call finds 0 and goes back to 40. The mute goes
    // through setVolume and so is stored as a volume of 0; a screen that starts from that has 100
    // as its audible volume (readPlayerSettings).
    if (m_settings.volume > 0) {
        m_settings.lastAudibleVolume = m_settings.volume;
        setVolume(0);
    } else {
        setVolume(m_settings.lastAudibleVolume > 0 ? m_settings.lastAudibleVolume : 100);
    }
    showControls();
}

QCoro::Task<> PlayerScreenState::loadFavoriteState()
{
    const QString url = currentItem().url;
    const qint64 id = contentIdFromUrl(url);
    // An id of 0 or less means that the URL names no content that could be a favourite.
    if (id <= 0 || !m_services.favorites)
        co_return;
    try {
        const bool favourite = m_services.favorites->contains(id, contentKindFromUrl(url));
        if (m_mounted) {
            m_offline.isFavorite = favourite;
            rebuild();
        }
    } catch (const std::exception&) {
    }
}

QCoro::Task<> PlayerScreenState::toggleFavorite()
{
    const PlayQueueItem item = currentItem();
    const qint64 id = contentIdFromUrl(item.url);
    if (id <= 0 || !m_services.favorites)
        co_return;
    FavoriteItem favourite;
    favourite.id = id;
    favourite.name = item.title;
    favourite.icon = item.icon;
    favourite.type = contentKindFromUrl(item.url);
    favourite.url = item.url;
    try {
        // The shown state is taken from the store's answer, not by flipping isFavorite, so it is
        // right even if loadFavoriteState has not run or failed.
        const bool now = m_services.favorites->toggle(favourite);
        if (m_mounted) {
            m_offline.isFavorite = now;
            rebuild();
        }
    } catch (const std::exception&) {
        // The store failed: nothing changed.
    }
}

QCoro::Task<> PlayerScreenState::checkOfflineCopy()
{
    const QString url = currentItem().url;
    if (isLiveStreamUrl(url))
        co_return;
    QPointer self(this);
    try {
        const PlayerHooks::OfflineCopy copy = co_await hooks().offlineCopyOf(url);
        // The order matters: m_mounted is a member and may only be read once self shows that the
        // object still exists.
        if (!self || !m_mounted)
            co_return;
        m_offline.savedOffline = copy.saved;
        m_offline.downloadPaused = copy.paused;
        m_offline.downloading = copy.downloading;
        rebuild();
    } catch (const std::exception&) {
    }
}

void PlayerScreenState::onDownloadProgress(const PlayerDownloadEvent& event)
{
    // Events of other downloads are ignored. The test for an empty id keeps an event without one
    // from matching an item that has no download id either.
    if (!m_mounted || event.id.isEmpty() || event.id != hooks().downloadIdFor(currentItem().url))
        return;
    // Each kind but progress ends the call inside the switch; only progress goes on to the
    // fraction below.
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
    // Progress means that the download runs, so an event that finds the flags idle or paused sets
    // them to downloading and rebuilds, whatever its fraction.
    const double fraction = event.fraction;
    const bool visible
        = !m_offline.downloading || m_offline.downloadPaused || std::abs(fraction - m_offline.downloadFraction) >= 0.01;
    m_offline.downloadFraction = fraction;
    if (visible) {
        m_offline.downloading = true;
        m_offline.downloadPaused = false;
        rebuild();
    }
}

// One control for start, pause and resume; the flags choose the branch and the order of the tests
// counts. While an enqueue is under way m_offline.downloading is usually set too, so
// m_enqueuingUrl has to be tested first, or the press would try to pause a download that does not
// exist yet.
QCoro::Task<> PlayerScreenState::recordCurrentStream()
{
    const PlayQueueItem item = currentItem();
    if (isLiveStreamUrl(item.url))
        co_return;
    QPointer self(this);
    PlayerHooks& hooks = this->hooks();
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
        // The flags are not touched here; they change when onDownloadProgress gets the paused
        // event.
        co_await hooks.pauseDownload(item.url);
        co_return;
    }
    if (m_offline.downloadPaused) {
        // Shown as running before the wait, so that the control answers the press at once.
        m_offline.downloadPaused = false;
        m_offline.downloading = true;
        rebuild();
        const bool resumed = co_await hooks.resumeDownload(item.url);
        if (!resumed && self && m_mounted) {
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
        if (!m_mounted)
            co_return;
        // Stays empty when no prompt is set, which then counts as not accepted.
        std::optional<bool> accepted;
        if (m_consentPrompt)
            accepted = co_await m_consentPrompt();
        // Both false (cancelled) and none (dismissed) differ from true and end here, before the
        // terms are marked as shown, so the next press asks again.
        if (!self || accepted != std::optional<bool>(true))
            co_return;
        hooks.markDownloadDisclaimerShown();
    }
    m_offline.downloading = true;
    rebuild();
    const QString kind
        = item.url.contains(QLatin1String("/movie/")) ? QStringLiteral("movie") : QStringLiteral("series");
    // Set before the wait, because a press during it is recognised by this URL.
    m_enqueuingUrl = item.url;
    m_pauseAfterEnqueue = false;
    try {
        co_await hooks.enqueueDownload(item.icon, applyNameRules(item.title), kind, item.url);
    } catch (const AppException& error) {
        // The enqueue marks are cleared whenever the object still exists; the flags and the note
        // also need a mounted screen.
        if (self) {
            m_enqueuingUrl.clear();
            m_pauseAfterEnqueue = false;
        }
        if (self && m_mounted) {
            m_offline.downloading = false;
            m_offline.downloadPaused = false;
            rebuild();
            Q_EMIT noteRequested(withoutExceptionPrefix(error.message()), noteDuration);
        }
        co_return;
    }
    if (!self)
        co_return;
    m_enqueuingUrl.clear();
    // Reads and clears the kept press in one step, so that it cannot pause a later recording as
    // well.
    if (std::exchange(m_pauseAfterEnqueue, false))
        co_await hooks.pauseDownload(item.url);
}
