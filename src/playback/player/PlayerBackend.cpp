/*
 * Holds the last state a player reported and turns reports into signals. Except for position,
 * which is emitted on each report, an unchanged value is normally dropped; a new one is stored
 * before its signal goes out, so a slot that calls the getters already sees it. Track lists and
 * the ids in use arrive separately and are joined by findTrack whenever the current track is read.
 */
#include "playback/player/PlayerBackend.h"

void PlayerBackend::updatePlaying(bool playing)
{
    if (playing == m_playing)
        return;
    m_playing = playing;
    Q_EMIT playingChanged(playing);
}

void PlayerBackend::updateBuffering(bool buffering)
{
    if (buffering == m_buffering)
        return;
    m_buffering = buffering;
    Q_EMIT bufferingChanged(buffering);
}

void PlayerBackend::updatePosition(std::chrono::milliseconds position)
{
    m_position = position;
    Q_EMIT positionChanged(position);
}

void PlayerBackend::updateDuration(std::chrono::milliseconds duration)
{
    // After forgetDuration the stored value is 0, so a second item of 60000 ms passes this check
    // like the first, while a report of 0 is dropped.
    if (duration == m_duration)
        return;
    m_duration = duration;
    Q_EMIT durationChanged(duration);
}

void PlayerBackend::updateTracks(const TrackLists& tracks, bool reportAlways)
{
    if (tracks == m_tracks && !reportAlways)
        return;
    m_tracks = tracks;
    Q_EMIT tracksChanged(m_tracks);
    // The entries of the current ids may have gained titles or languages.
    Q_EMIT currentTracksChanged(currentAudioTrack(), currentSubtitleTrack());
}

void PlayerBackend::updateCurrentTracks(const QString& audioId, const QString& subtitleId)
{
    if (audioId == m_currentAudioId && subtitleId == m_currentSubtitleId)
        return;
    m_currentAudioId = audioId;
    m_currentSubtitleId = subtitleId;
    Q_EMIT currentTracksChanged(currentAudioTrack(), currentSubtitleTrack());
}

void PlayerBackend::updateVideoWidth(std::optional<int> width)
{
    if (width == m_videoWidth)
        return;
    m_videoWidth = width;
    Q_EMIT videoWidthChanged(width);
}

void PlayerBackend::updateVideoHeight(std::optional<int> height)
{
    if (height == m_videoHeight)
        return;
    m_videoHeight = height;
    Q_EMIT videoHeightChanged(height);
}

void PlayerBackend::updateAudioDevices(const QList<AudioDevice>& devices)
{
    if (devices == m_audioDevices)
        return;
    m_audioDevices = devices;
    Q_EMIT audioDevicesChanged(devices);
}

TrackDescription PlayerBackend::findTrack(const QList<TrackDescription>& tracks, const QString& id)
{
    for (const auto& track : tracks) {
        if (track.id == id)
            return track;
    }
    // An id the list does not hold, such as one reported ahead of its list, still gives a bare
    // entry; updateTracks emits the fuller one once the list arrives.
    return { id, std::nullopt, std::nullopt };
}
