#pragma once

#include "library/probe/LanguageProber.h"
#include "library/probe/StreamLanguages.h"
#include "platform/LifeToken.h"
#include "playback/player/PlayerOptions.h"

#include <QCoroTask>
#include <QHash>
#include <QObject>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class PlayerBackend;
class PreferenceStore;
struct TrackDescription;

// Finds out which audio and subtitle languages a stream carries by opening it, paused, in a hidden player
// without video output, reading the first track list with a real track, and closing the player again. Results
// are kept for the process and under the preference "lang_probe_<key>" for good, so each stream is probed once.
// The key is the first 16 hex characters of the MD5 digest of the stream's URL: a stream id alone names another
// film once the playlist changes.
//
// At most one probe player exists: a new probe, and the player screen when it starts playback
// (disposeLanguageProbePlayer), close the one of a probe still running, which then answers none; a new probe
// makes its player only once every older one is destroyed. Event loop only; nothing here raises: a failed open
// or preference write is logged, and the probe's player is always stopped and destroyed.
class StreamLanguageProbe : public QObject, public LanguageProber
{
    Q_OBJECT
public:
    // Makes the hidden player with these libmpv options; throws AppException when it cannot.
    using PlayerFactory = std::function<std::shared_ptr<PlayerBackend>(const QList<MpvOption>& options)>;

    static constexpr std::chrono::seconds timeout { 10 };
    static constexpr int bufferMb = 2;

    explicit StreamLanguageProbe(
        PreferenceStore& preferences, PlayerFactory makePlayer = {}, QObject* parent = nullptr);
    ~StreamLanguageProbe() override;

    static QString keyFor(const QString& url);
    // The options of the hidden player: the player screen's on-demand ones with a 2 MiB buffer, no video or
    // audio output, paused from the start.
    static QList<MpvOption> playerOptions();
    // A track's code: its language tag, else its title, else "?", lower-cased.
    static QString trackLanguageCode(const TrackDescription& track);

    // The stream's languages, from memory, the preferences or a probe; none when the probe found no track
    // within the time-out, failed or was cut short.
    QCoro::Task<std::optional<StreamLanguages>> probeStreamLanguages(QString url) override;
    // Closes the probe player, when there is one, and returns once it is destroyed.
    QCoro::Task<> disposeLanguageProbePlayer();

Q_SIGNALS:
    // A probe player was stopped and destroyed.
    void playerReleased();

private:
    struct Run;

    // Stops and destroys the run's player, once, whoever asks first; marks the run disposed.
    QCoro::Task<> release(std::shared_ptr<Run> run);

    PreferenceStore& m_preferences;
    PlayerFactory m_makePlayer;
    QHash<QString, StreamLanguages> m_cache;
    // The newest probe's run, from its start until it ends or is disposed.
    std::shared_ptr<Run> m_current;
    // Players made and not yet destroyed: more than one only while an older one is being stopped.
    int m_livePlayers = 0;
    // A probe that resumes after the prober is gone (the program closing) ends with none.
    LifeToken m_life;
};
