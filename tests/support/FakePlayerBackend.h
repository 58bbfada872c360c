#pragma once

#include "playback/player/PlayerBackend.h"

#include <QStringList>

// A player that records the commands it receives and reports whatever the test tells it to. Commands complete
// at once; a selected track becomes the current one, as libmpv does.
class FakePlayerBackend : public PlayerBackend
{
    Q_OBJECT
public:
    explicit FakePlayerBackend(QObject* parent = nullptr);

    QCoro::Task<> open(QString url, bool keepTrackChoice = false) override;
    QCoro::Task<> stop() override;
    QCoro::Task<> play() override;
    QCoro::Task<> pause() override;
    QCoro::Task<> playOrPause() override;
    QCoro::Task<> seek(std::chrono::milliseconds position) override;
    QCoro::Task<> setVolume(double volume) override;
    QCoro::Task<> setRate(double rate) override;
    QCoro::Task<> setAudioTrack(TrackDescription track) override;
    QCoro::Task<> setSubtitleTrack(TrackDescription track) override;
    QCoro::Task<> setAudioDevice(QString name) override;
    QCoro::Task<> setPlayerProperty(QString name, QString value) override;

    // Every command as one line, e.g. "open http://x/1.ts", "aid 2", "sid no", "seek 1500", "volume 50".
    QStringList commands;

    void reportPlaying(bool playing) { updatePlaying(playing); }
    void reportBuffering(bool buffering) { updateBuffering(buffering); }
    void reportPosition(std::chrono::milliseconds position) { updatePosition(position); }
    void reportDuration(std::chrono::milliseconds duration) { updateDuration(duration); }
    void reportTracks(const TrackLists& tracks) { updateTracks(tracks); }
    void reportCurrentTracks(const QString& audioId, const QString& subtitleId);
    void reportVideoSize(std::optional<int> width, std::optional<int> height);
    void reportAudioDevices(const QList<AudioDevice>& devices) { updateAudioDevices(devices); }
    void reportCompleted() { Q_EMIT completed(); }
    // Set: an open waits for startLoad() before it reports the start of its load, so that the test can send
    // late reports of the item played before. Clear: every open starts its load at once.
    bool holdLoads = false;
    void startLoad() { Q_EMIT loadStarted(); }
    void reportError(const QString& text) { Q_EMIT errorOccurred(text); }
    void reportLog(const QString& prefix, const QString& level, const QString& text)
    {
        Q_EMIT logMessage(prefix, level, text);
    }

private:
    QString m_audioId = QStringLiteral("auto");
    QString m_subtitleId = QStringLiteral("auto");
};
