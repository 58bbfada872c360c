/*
 * Stands in for a media player by writing each command as a line of text into a list that tests
 * can compare; it plays nothing. The command bodies await nothing, and QCoro tasks start at once,
 * so a line is in the list when the call returns. Opening a stream and choosing a track also
 * report the current tracks to the base class.
 */
#include "support/FakePlayerBackend.h"

FakePlayerBackend::FakePlayerBackend(QObject* parent)
    : PlayerBackend(parent)
{
}

QCoro::Task<> FakePlayerBackend::open(QString url, bool keepTrackChoice)
{
    commands << (keepTrackChoice ? QString::fromLatin1("reopen ") : QString::fromLatin1("open ")) + url;
    // A fresh open puts both tracks back to auto before the load starts; a reopen keeps the ids
    // last reported.
    if (!keepTrackChoice)
        reportCurrentTracks(QString::fromLatin1("auto"), QString::fromLatin1("auto"));
    // With holdLoads set the command is recorded but no load starts, so a test can examine the
    // state in between.
    if (!holdLoads)
        startLoad();
    co_return;
}

QCoro::Task<> FakePlayerBackend::stop()
{
    commands << QString::fromLatin1("stop");
    co_return;
}

QCoro::Task<> FakePlayerBackend::play()
{
    commands << QString::fromLatin1("play");
    co_return;
}

QCoro::Task<> FakePlayerBackend::pause()
{
    commands << QString::fromLatin1("pause");
    co_return;
}

QCoro::Task<> FakePlayerBackend::playOrPause()
{
    commands << QString::fromLatin1("playOrPause");
    co_return;
}

QCoro::Task<> FakePlayerBackend::seek(std::chrono::milliseconds position)
{
    commands << QString::fromLatin1("seek ") + QString::number(position.count());
    co_return;
}

QCoro::Task<> FakePlayerBackend::setVolume(double volume)
{
    // Six significant digits at most are written: 50 gives "volume 50", and 33.3333333 gives
    // "volume 33.3333".
    commands << QString::fromLatin1("volume ") + QString::number(volume);
    co_return;
}

QCoro::Task<> FakePlayerBackend::setRate(double rate)
{
    commands << QString::fromLatin1("rate ") + QString::number(rate);
    co_return;
}

QCoro::Task<> FakePlayerBackend::setAudioTrack(TrackDescription track)
{
    commands << QString::fromLatin1("aid ") + track.id;
    // The base class takes both ids together, so the remembered subtitle id is sent along
    // unchanged.
    reportCurrentTracks(track.id, m_subtitleId);
    co_return;
}

QCoro::Task<> FakePlayerBackend::setSubtitleTrack(TrackDescription track)
{
    commands << QString::fromLatin1("sid ") + track.id;
    reportCurrentTracks(m_audioId, track.id);
    co_return;
}

QCoro::Task<> FakePlayerBackend::setAudioDevice(QString name)
{
    commands << QString::fromLatin1("audio-device ") + name;
    co_return;
}

QCoro::Task<> FakePlayerBackend::setPlayerProperty(QString name, QString value)
{
    commands << name + QLatin1Char('=') + value;
    co_return;
}

void FakePlayerBackend::reportCurrentTracks(const QString& audioId, const QString& subtitleId)
{
    m_audioId = audioId;
    m_subtitleId = subtitleId;
    updateCurrentTracks(audioId, subtitleId);
}

void FakePlayerBackend::reportVideoSize(std::optional<int> width, std::optional<int> height)
{
    updateVideoWidth(width);
    updateVideoHeight(height);
}
