#pragma once

#include "playback/player/TrackDescription.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

#include <chrono>
#include <optional>

// An output the player can send audio to, as libmpv lists it.
struct AudioDevice
{
    QString name;
    QString description;

    friend bool operator==(const AudioDevice&, const AudioDevice&) = default;
};

// What the player logic needs of a media player. MpvPlayer is the real one; tests drive the logic with a fake
// that reports through the protected update functions, which keep the state and emit the signals.
//
// All signals are emitted on the event loop; commands return tasks that complete when the player accepted the
// command (a failed load is reported later, through errorOccurred, not by the task of open). A command the
// player refuses fails its task with AppException ("<command> failed: <the player's reason>"); nothing else
// throws. Commands are made on the event loop and their tasks resume there.
class PlayerBackend : public QObject
{
    Q_OBJECT
public:
    explicit PlayerBackend(QObject* parent = nullptr)
        : QObject(parent)
    {
    }
    ~PlayerBackend() override = default;

    // Opens a URL or a local path; playback starts at once. Every new item starts with the audio and subtitle
    // choice "auto" so that a track chosen for one item never carries to the next; a reconnect to the same
    // item passes keepTrackChoice to keep the user's choice.
    virtual QCoro::Task<> open(QString url, bool keepTrackChoice = false) = 0;
    virtual QCoro::Task<> stop() = 0;
    virtual QCoro::Task<> play() = 0;
    virtual QCoro::Task<> pause() = 0;
    virtual QCoro::Task<> playOrPause() = 0;
    virtual QCoro::Task<> seek(std::chrono::milliseconds position) = 0;
    // 0..100.
    virtual QCoro::Task<> setVolume(double volume) = 0;
    virtual QCoro::Task<> setRate(double rate) = 0;
    // A track of the reported lists; the "no" entry switches the kind off, "auto" lets the player choose.
    virtual QCoro::Task<> setAudioTrack(TrackDescription track) = 0;
    virtual QCoro::Task<> setSubtitleTrack(TrackDescription track) = 0;
    virtual QCoro::Task<> setAudioDevice(QString name) = 0;
    // One raw player property as a string (cache sizes, audio output, fit); throws AppException when refused.
    virtual QCoro::Task<> setPlayerProperty(QString name, QString value) = 0;

    // The last reported state.
    bool isPlaying() const { return m_playing; }
    bool isBuffering() const { return m_buffering; }
    std::chrono::milliseconds position() const { return m_position; }
    std::chrono::milliseconds duration() const { return m_duration; }
    const TrackLists& tracks() const { return m_tracks; }
    // The entry of the reported list whose id is in use ("auto" before a file is loaded).
    TrackDescription currentAudioTrack() const { return findTrack(m_tracks.audio, m_currentAudioId); }
    TrackDescription currentSubtitleTrack() const { return findTrack(m_tracks.subtitle, m_currentSubtitleId); }
    std::optional<int> videoWidth() const { return m_videoWidth; }
    std::optional<int> videoHeight() const { return m_videoHeight; }
    const QList<AudioDevice>& audioDevices() const { return m_audioDevices; }

Q_SIGNALS:
    // Loaded, not paused and not waiting for the cache.
    void playingChanged(bool playing);
    void bufferingChanged(bool buffering);
    void positionChanged(std::chrono::milliseconds position);
    void durationChanged(std::chrono::milliseconds duration);
    void tracksChanged(const TrackLists& tracks);
    void currentTracksChanged(const TrackDescription& audio, const TrackDescription& subtitle);
    void videoWidthChanged(std::optional<int> width);
    void videoHeightChanged(std::optional<int> height);
    void audioDevicesChanged(const QList<AudioDevice>& devices);
    // The item played to its end.
    void completed();
    // The player began loading what was opened last; every report after this one belongs to that load, while
    // reports that arrive between an open and this signal may still be of the item played before.
    void loadStarted();
    // Exactly one per failed load; the text holds no URL.
    void errorOccurred(const QString& text);
    // The player's own log lines at warning level and above; the text may hold URLs.
    void logMessage(const QString& prefix, const QString& level, const QString& text);

protected:
    void updatePlaying(bool playing);
    void updateBuffering(bool buffering);
    void updatePosition(std::chrono::milliseconds position);
    void updateDuration(std::chrono::milliseconds duration);
    // A new item's length is unknown until it reports one, which is news even when it is as long as the last.
    void forgetDuration() { m_duration = std::chrono::milliseconds(0); }
    // reportAlways: report also an unchanged list (a new item that carries the same tracks).
    void updateTracks(const TrackLists& tracks, bool reportAlways = false);
    void updateCurrentTracks(const QString& audioId, const QString& subtitleId);
    void updateVideoWidth(std::optional<int> width);
    void updateVideoHeight(std::optional<int> height);
    void updateAudioDevices(const QList<AudioDevice>& devices);

private:
    static TrackDescription findTrack(const QList<TrackDescription>& tracks, const QString& id);

    bool m_playing = false;
    bool m_buffering = false;
    std::chrono::milliseconds m_position { 0 };
    std::chrono::milliseconds m_duration { 0 };
    TrackLists m_tracks;
    QString m_currentAudioId = QStringLiteral("auto");
    QString m_currentSubtitleId = QStringLiteral("auto");
    std::optional<int> m_videoWidth;
    std::optional<int> m_videoHeight;
    QList<AudioDevice> m_audioDevices;
};
