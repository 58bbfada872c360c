/*
 * Keeps video playing when the audio output fails to start and holds up the playback clock. A
 * matching mpv log line or a reported freeze starts a recovery that moves the sound to a built-in
 * device, or to mpv's null output if there is none, then checks whether the clock moves. If it
 * does, one later retry of the TV is scheduled; if not, the null output is forced. The configured
 * output returns when the clock moves, a device disappears or a new item starts. The coroutines
 * share m_state and check that the session still exists after they wait.
 */
#include "playback/screen/session/AudioOutputRecovery.h"

#include "core/i18n/Translations.h"
#include "core/log/CredentialRedaction.h"
#include "platform/Clock.h"
#include "platform/Spawn.h"
#include "playback/screen/session/PlaybackSession.h"

#include <QPointer>

#include <cstdlib>

using std::chrono::milliseconds;

namespace {

// Expects text already in lower case, and matches the words anywhere in it.
bool isTvLike(const QString& lowerDescription)
{
    for (const char* word : { "tv", "hdmi", "lg", "display" }) {
        if (lowerDescription.contains(QLatin1String(word)))
            return true;
    }
    return false;
}

milliseconds distance(milliseconds a, milliseconds b)
{
    return milliseconds(std::llabs((a - b).count()));
}

} // namespace

AudioOutputRecovery::AudioOutputRecovery(PlaybackSession& session)
    : m_session(session)
    , m_tvAudioRetryTimer(session.clock().createTimer())
{
    m_tvAudioRetryTimer->setSingleShot(true);
    // The session is the connection's context, so no retry is started once it is gone.
    QObject::connect(m_tvAudioRetryTimer.get(), &ClockTimer::timeout, &m_session,
        [this] { spawn(retryTvAudio(), QStringLiteral("player.audio")); });
}

AudioOutputRecovery::~AudioOutputRecovery() = default;

bool AudioOutputRecovery::isTvRetryPending() const
{
    return m_tvAudioRetryTimer->isActive();
}

std::optional<AudioDevice> AudioOutputRecovery::builtInDevice(const QList<AudioDevice>& devices)
{
    for (const AudioDevice& device : devices) {
        const QString name = device.name.toLower();
        const QString description = device.description.toLower();
        // "auto" is mpv's automatic choice and not a device, so picking it could lead back to the
        // output that failed.
        if (name == QLatin1String("auto"))
            continue;
        if (name.contains(QLatin1String("builtin")) || description.contains(QLatin1String("macbook"))
            || description.contains(QLatin1String("built-in")))
            return device;
        // Windows names its outputs "Speakers (Realtek(R) Audio)" or "Headphones (...)"; a TV's own speakers
        // are the device that failed.
        if ((description.startsWith(QLatin1String("speakers")) || description.startsWith(QLatin1String("headphones")))
            && !isTvLike(description))
            return device;
    }
    return std::nullopt;
}

std::optional<AudioDevice> AudioOutputRecovery::tvDevice(const QList<AudioDevice>& devices)
{
    for (const AudioDevice& device : devices) {
        if (device.name.toLower() != QLatin1String("auto") && isTvLike(device.description.toLower()))
            return device;
    }
    return std::nullopt;
}

QCoro::Task<> AudioOutputRecovery::resetForNewItem()
{
    // A new item gets a fresh TV retry and a fresh restore on clock movement; a retry pending from
    // the previous item is dropped.
    m_state.tvAudioRetries = 0;
    m_state.restoredOnClockMove = false;
    m_tvAudioRetryTimer->stop();
    if (m_state.audioForcedNull)
        co_await restoreOutput();
}

void AudioOutputRecovery::onClockMoving()
{
    // Restores at most once per item. If the restored output stalls the clock again and null is
    // forced anew, restoring a second time would start an endless back and forth.
    if (!m_state.audioForcedNull || m_state.restoredOnClockMove)
        return;
    m_state.restoredOnClockMove = true;
    m_session.log(QStringLiteral("audio recovery: clock moving again \u2014 restoring the audio output"));
    spawn(restoreOutput(), QStringLiteral("player.audio"));
}

void AudioOutputRecovery::recoverAfterFreeze()
{
    // Clearing the time lets this recovery pass the interval check even if another ran moments
    // ago.
    m_state.lastAudioRecoveryMs = 0;
    spawn(recoverAudioOutput(), QStringLiteral("player.audio"));
}

QCoro::Task<> AudioOutputRecovery::recoverAudioOutput()
{
    const qint64 now = m_session.clock().nowMs();
    PlayerBackend* player = m_session.player();
    // mpv can report the same failure many times in a row; within recoveryInterval only the first
    // report acts.
    if (!player || now - m_state.lastAudioRecoveryMs < milliseconds(recoveryInterval).count())
        co_return;
    m_state.lastAudioRecoveryMs = now;
    QPointer<PlaybackSession> alive(&m_session);

    const std::optional<AudioDevice> chosen = builtInDevice(player->audioDevices());
    m_session.log(QString::fromUtf8("HDMI audio device failed to start \u2014 switching to %1 to keep video playing")
                      .arg(chosen ? chosen->description : QStringLiteral("ao=null")));
    // Taken before the switch, as the reference for the stuck-clock check and the place to seek
    // back to.
    const milliseconds before = player->position();
    if (chosen) {
        // A failed switch is ignored here because the clock check below decides whether null
        // output is needed.
        try {
            co_await player->setAudioDevice(chosen->name);
        } catch (const std::exception&) {
        }
    } else {
        co_await forceNullOutput();
    }
    if (!alive || !m_session.isMounted())
        co_return;
    if (chosen) {
        Q_EMIT m_session.noteRequested(QString::fromUtf8("TV audio failed to start \u2014 sound moved to MacBook "
                                                         "speakers. Use Screen Mirroring for TV sound."),
            std::chrono::seconds(5));
    }

    co_await m_session.clock().sleep(recoveryCheckAfter);
    if (!alive || !m_session.isMounted() || !m_session.player())
        co_return;
    // Fetched again, since the session may have replaced its player during the wait.
    player = m_session.player();
    // Movement in either direction counts, so a seek backwards is not taken for a stall. A paused
    // player is expected to stand still and is not treated as stuck.
    if (distance(player->position(), before) >= clockTolerance || !player->isPlaying()) {
        scheduleTvAudioRetry();
        co_return;
    }
    m_session.log(QStringLiteral("audio recovery: clock still stuck \u2014 forcing ao=null"));
    co_await forceNullOutput();
    if (!alive || !m_session.player())
        co_return;
    try {
        // Seeks to where the clock stood, to get playback going on the new output.
        co_await m_session.player()->seek(before);
    } catch (const std::exception&) {
    }
}

QCoro::Task<> AudioOutputRecovery::forceNullOutput()
{
    // Set before the wait, so that onClockMoving() and the device handler already see the forced
    // state while the property is being written.
    m_state.audioForcedNull = true;
    co_await PlaybackSession::trySetMpvProperty(m_session.player(), QStringLiteral("ao"), QStringLiteral("null"));
}

QCoro::Task<> AudioOutputRecovery::restoreOutput()
{
    m_state.audioForcedNull = false;
    co_await PlaybackSession::trySetMpvProperty(
        m_session.player(), QStringLiteral("ao"), m_session.configuredAudioOutput());
}

void AudioOutputRecovery::scheduleTvAudioRetry()
{
    // One attempt is allowed until a new item or a removed device resets the counter.
    if (m_state.tvAudioRetries >= 1)
        return;
    m_tvAudioRetryTimer->stop();
    m_tvAudioRetryTimer->start(tvRetryAfter);
}

QCoro::Task<> AudioOutputRecovery::retryTvAudio()
{
    PlayerBackend* player = m_session.player();
    if (!m_session.isMounted() || !player)
        co_return;
    m_state.tvAudioRetries += 1;
    m_session.log(QStringLiteral("retrying TV audio (attempt %1)").arg(m_state.tvAudioRetries));
    // If the TV fails again, the recovery must be able to run at once and not be held back by the
    // interval.
    m_state.lastAudioRecoveryMs = 0;
    // Success is judged by silence: if the count is 2 now and still 2 after the wait, no new start
    // failure was logged and the TV is reported as working.
    const int errorsBefore = m_state.audioUnitErrors;
    const std::optional<AudioDevice> tv = tvDevice(player->audioDevices());
    if (!tv)
        co_return;
    QPointer<PlaybackSession> alive(&m_session);
    try {
        co_await player->setAudioDevice(tv->name);
    } catch (const std::exception&) {
    }
    if (!alive)
        co_return;
    co_await m_session.clock().sleep(tvRetryJudgedAfter);
    if (!alive || !m_session.isMounted() || m_state.audioUnitErrors != errorsBefore)
        co_return;
    m_session.log(QStringLiteral("TV audio started on retry"));
    Q_EMIT m_session.noteRequested(translate(QStringLiteral("player.soundOnTv")), std::chrono::seconds(3));
}

void AudioOutputRecovery::onAudioDevicesChanged(const QList<AudioDevice>& devices)
{
    const int previous = m_state.audioDeviceCount;
    m_state.audioDeviceCount = int(devices.size());
    // Only a shorter list means a removal, such as 3 devices becoming 2; otherwise just the count
    // is updated.
    if (m_state.audioDeviceCount >= previous)
        return;
    m_state.tvAudioRetries = 0;
    m_tvAudioRetryTimer->stop();
    if (!m_state.audioForcedNull)
        return;
    const QString output = m_session.configuredAudioOutput();
    m_session.log(QString::fromUtf8("audio device removed \u2014 restoring %1 output")
                      .arg(output.isEmpty() ? QStringLiteral("the default") : output));
    spawn(restoreOutput(), QStringLiteral("player.audio"));
    // The earlier recovery may have pinned a particular device, so the choice goes back to mpv
    // along with the output.
    spawn(
        PlaybackSession::trySetMpvProperty(m_session.player(), QStringLiteral("audio-device"), QStringLiteral("auto")),
        QStringLiteral("player.audio"));
}

void AudioOutputRecovery::onMpvLog(const QString& prefix, const QString& level, const QString& text)
{
    // Only audio-related lines reach the session log, with credentials redacted because mpv
    // messages can contain stream addresses.
    if (prefix.contains(QLatin1String("ao/coreaudio")) || prefix.contains(QLatin1String("ao/wasapi"))
        || text.contains(QLatin1String("audio unit")) || text.contains(QLatin1String("Audio device")))
        m_session.log(QStringLiteral("mpv[%1/%2] %3").arg(prefix, level, redactCredentials(text)));
    if (text.contains(QLatin1String("can't start audio unit"))) {
        // Counted even when the interval check skips the recovery, since retryTvAudio() relies on
        // this number.
        m_state.audioUnitErrors += 1;
        spawn(recoverAudioOutput(), QStringLiteral("player.audio"));
    }
}

void AudioOutputRecovery::stop()
{
    // Cancels only a pending retry; coroutines already running end at their own session checks.
    m_tvAudioRetryTimer->stop();
}
