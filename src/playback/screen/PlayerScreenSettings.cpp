#include "core/sources/PlaylistClient.h"
#include "platform/PreferenceKeys.h"
#include "platform/PreferenceStore.h"
#include "playback/screen/PlayerScreenState.h"
#include "playback/tracks/TrackMemory.h"

#include <QPointer>

#include <algorithm>

// The preference store answers at once, so the reads are done before the player is created; the remembered
// tracks need the player and are restored right after it exists.
void PlayerScreenState::readPlayerSettings()
{
    const PreferenceStore& preferences = *m_services.preferences;
    try {
        skipSeconds = int(PreferenceKeys::settingSkipDuration.readInt(preferences));
        // A damaged value must not give libmpv a buffer of nothing.
        bufferSizeMb = int(std::clamp<qint64>(PreferenceKeys::settingBufferSize.readInt(preferences), 1, 1024));
        if (preferences.contains(PreferenceKeys::settingAutoplayNext.key()))
            autoplayNext = PreferenceKeys::settingAutoplayNext.readBool(preferences);
        volume = std::clamp(PreferenceKeys::playerVolume.readDouble(preferences), 0.0, 100.0);
        lastAudibleVolume = volume > 0 ? volume : 100;
    } catch (const std::exception&) {
        // What was read so far stays; the rest keeps its default.
    }
}

QCoro::Task<> PlayerScreenState::loadPlayerSettings()
{
    readPlayerSettings();
    if (m_trackMemory)
        co_await m_trackMemory->restoreRememberedTracks();
}

// The player's own autoplay switch decides; the settings screen writes both keys (one setting).
QCoro::Task<> PlayerScreenState::loadAutoplayNextEpisode()
{
    try {
        const bool value = PreferenceKeys::autoplayNextEpisode.readBool(*m_services.preferences);
        if (m_mounted) {
            autoplayNext = value;
            rebuild();
        }
    } catch (const std::exception&) {
    }
    co_return;
}

QCoro::Task<> PlayerScreenState::loadNowNext()
{
    if (nowNextLoaded || !m_args.client || !m_args.liveStreamId)
        co_return;
    nowNextLoaded = true;
    QPointer self(this);
    const std::shared_ptr<PlaylistClient> client = m_args.client;
    try {
        EpgProgramList programs = co_await client->getShortEpg(*m_args.liveStreamId, 2);
        if (!self || !m_mounted || programs.isEmpty())
            co_return;
        nowNext = std::move(programs);
        rebuild();
    } catch (const std::exception&) {
    }
}
