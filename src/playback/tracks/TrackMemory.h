#pragma once

#include "playback/player/TrackDescription.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

class PlayerBackend;
class PreferenceStore;

// Remembers the audio language and subtitles the user chose and chooses them again by itself: per series for
// episodes, and once for everything outside a series (movies and live channels share one memory). The choice
// is re-applied on each track report of an item until it matches once.
//
// Kept under the global preference keys "track_audio_<scope>" and "track_sub_<scope>"; the sub value "off"
// means subtitles switched off.
class TrackMemory : public QObject
{
    Q_OBJECT
public:
    using ScopeSource = std::function<QString()>;
    using LogSink = std::function<void(const QString& line)>;

    // The scope is read afresh at every read and write (it follows the queue's current item). The log lines go
    // to the app log under the tag "player" unless a sink is given. Subscribes to the player's track and
    // video-size reports and to its track switches.
    TrackMemory(PlayerBackend& player, PreferenceStore& preferences, ScopeSource scope, LogSink log = {},
        QObject* parent = nullptr);

    // "s<series id>" for an item of a series (the screen's series id first, else the current item's), else
    // "global".
    static QString scopeFor(qint64 screenSeriesId, qint64 currentItemSeriesId);
    // What is stored for a track: its language tag, else its id ("auto" for the automatic entry).
    static QString trackMemoryValue(const TrackDescription& track);
    static TrackDescription offTrack() { return TrackDescription::none(); }

    // Called when a new item opens: its remembered tracks are matched afresh once its own tracks are known.
    void startItem();

    // Reads the stored choice of the scope and applies it to what the player reports now. Never throws: the track
    // commands are started without waiting, and a refused one is logged. Runs on the event loop.
    QCoro::Task<> restoreRememberedTracks();
    void rememberTracks(const std::optional<QString>& audio, const std::optional<QString>& subtitle);
    void reapplyTracks(const TrackLists& tracks);
    void onTracksReported(const TrackLists& tracks);
    // The player switched track within the same lists: only the audio label follows.
    void onCurrentTracksChanged(const TrackDescription& audio);
    void onVideoWidth(std::optional<int> width);
    void onVideoHeight(std::optional<int> height);

    // The user's choices from the Audio & Subtitles sheet.
    void chooseAudioTrack(const TrackDescription& track);
    void chooseSubtitleTrack(const TrackDescription& track);
    void turnSubtitlesOff();

    const std::optional<TrackDescription>& rememberedAudio() const { return m_rememberedAudio; }
    const std::optional<TrackDescription>& rememberedSubtitle() const { return m_rememberedSubtitle; }
    bool audioApplied() const { return m_audioApplied; }
    bool subtitleApplied() const { return m_subtitleApplied; }
    // The label of the audio track in use and the picture size, for the media information line.
    const QString& audioLabel() const { return m_audioLabel; }
    std::optional<int> videoWidth() const { return m_videoWidth; }
    std::optional<int> videoHeight() const { return m_videoHeight; }

Q_SIGNALS:
    // Something the view shows changed (the audio label or the picture size).
    void changed();

private:
    void selectAudio(const TrackDescription& track);
    void selectSubtitle(const TrackDescription& track);
    static std::optional<TrackDescription> match(
        const QList<TrackDescription>& candidates, const TrackDescription& remembered);
    static QString candidateValues(const QList<TrackDescription>& candidates);

    QPointer<PlayerBackend> m_player;
    PreferenceStore& m_preferences;
    ScopeSource m_scope;
    LogSink m_log;

    std::optional<TrackDescription> m_rememberedAudio;
    std::optional<TrackDescription> m_rememberedSubtitle;
    bool m_audioApplied = false;
    bool m_subtitleApplied = false;
    bool m_audioMissLogged = false;
    bool m_subtitleMissLogged = false;
    QString m_audioLabel;
    std::optional<int> m_videoWidth;
    std::optional<int> m_videoHeight;
};
