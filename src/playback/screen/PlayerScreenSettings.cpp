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
        m_settings.skipSeconds = int(PreferenceKeys::settingSkipDuration.readInt(preferences));
        // A damaged value must not give libmpv a buffer of nothing.
        m_settings.bufferSizeMb
            = int(std::clamp<qint64>(PreferenceKeys::settingBufferSize.readInt(preferences), 1, 1024));
        if (preferences.contains(PreferenceKeys::settingAutoplayNext.key()))
            m_settings.autoplayNext = PreferenceKeys::settingAutoplayNext.readBool(preferences);
        m_settings.volume = std::clamp(PreferenceKeys::playerVolume.readDouble(preferences), 0.0, 100.0);
        m_settings.lastAudibleVolume = m_settings.volume > 0 ? m_settings.volume : 100;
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
            m_settings.autoplayNext = value;
            rebuild();
        }
    } catch (const std::exception&) {
    }
    co_return;
}

QCoro::Task<> PlayerScreenState::loadNowNext()
{
    if (m_nowNext.loaded || !m_args.client || !m_args.liveStreamId)
        co_return;
    m_nowNext.loaded = true;
    QPointer self(this);
    const std::shared_ptr<PlaylistClient> client = m_args.client;
    try {
        EpgProgramList programs = co_await client->getShortEpg(*m_args.liveStreamId, 2);
        if (!self || !m_mounted || programs.isEmpty())
            co_return;
        m_nowNext.programs = std::move(programs);
        rebuild();
    } catch (const std::exception&) {
    }
}
