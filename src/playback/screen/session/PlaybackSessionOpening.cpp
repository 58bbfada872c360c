#include "core/catalog/names/CatalogNameRules.h"
#include "core/log/AppLog.h"
#include "core/log/CredentialRedaction.h"
#include "platform/AppException.h"
#include "platform/Clock.h"
#include "platform/PreferenceKeys.h"
#include "platform/PreferenceStore.h"
#include "platform/Spawn.h"
#include "playback/player/MpvPlayer.h"
#include "playback/screen/LastLiveChannel.h"
#include "playback/screen/PlayerBackendFactory.h"
#include "playback/screen/PlayerHooks.h"
#include "playback/screen/PlayerPreferences.h"
#include "playback/screen/PlayerTitles.h"
#include "playback/screen/session/AudioOutputRecovery.h"
#include "playback/screen/session/BufferingWatchdogs.h"
#include "playback/screen/session/PlaybackProgress.h"
#include "playback/screen/session/PlaybackRecovery.h"
#include "playback/screen/session/PlaybackSession.h"
#include "playback/tracks/TrackMemory.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>

#include <algorithm>

// The order matters where a step needs an earlier one: the settings are read before the player is created
// (the on-demand buffer size comes from them), and the view gets the player before the first item opens.
void PlaybackSession::start()
{
    if (m_started)
        return;
    m_started = true;
    m_mounted = true;

    // The details screen's hidden probe player must never play alongside this one.
    spawn(hooks().disposeLanguageProbePlayer(), QStringLiteral("player.probe"));

    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        m_lifecycleSubscription = connect(app, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) { onLifecycleChange(state); });
    }
    QTimer::singleShot(0, this, [this] {
        if (m_mounted)
            publishRemoteState();
    });

    m_queueIndex = m_args.startIndex;
    m_recovery->setResumePosition(m_args.resumePositionMs);
    m_queue = m_args.queue.value_or(
        QList<PlayQueueItem> { PlayQueueItem { m_args.title, m_args.url, m_args.icon, m_args.seriesId } });

    readPlayerSettings();

    // Orientation and system UI requests of a phone have nothing to do on a desktop.

    m_player = createPlayer();
    m_trackMemory = std::make_unique<TrackMemory>(*m_player, *m_services.preferences,
        [this] { return TrackMemory::scopeFor(m_args.seriesId, currentItem().seriesId); });
    // The audio label and the picture size show in the media information line.
    connect(m_trackMemory.get(), &TrackMemory::changed, this, [this] { notifyChanged(); });
    spawn(m_trackMemory->restoreRememberedTracks(), QStringLiteral("player.tracks"));
    Q_EMIT playerCreated(m_player.get());

    spawn(applyMpvOptions(), QStringLiteral("player.options"));
    subscribeToPlayer();
    spawn(playItem(currentItem().url), QStringLiteral("player.play"));
    spawn(loadAutoplayNextEpisode(), QStringLiteral("player.autoplay"));
}

QList<MpvOption> PlaybackSession::playerConfiguration() const
{
    return PlayerOptions::screenOptions(m_args.isLiveScreen(), m_settings.bufferSizeMb) + PlayerOptions::subtitleStyle()
        + m_services.playerOptions;
}

std::unique_ptr<PlayerBackend> PlaybackSession::createPlayer()
{
    const QList<MpvOption> options = playerConfiguration();
    if (m_services.backendFactory)
        return m_services.backendFactory->createPlayer(options);
    return std::make_unique<MpvPlayer>(options);
}

QCoro::Task<> PlaybackSession::applyMpvOptions()
{
    // Everything of the profile was set before the player initialised (createPlayer), so no write can land
    // after the first item opened.
    co_return;
}

QCoro::Task<> PlaybackSession::setMpvProperty(PlayerBackend* player, QString name, QString value)
{
    if (!player)
        co_return;
    co_await player->setPlayerProperty(std::move(name), std::move(value));
}

QCoro::Task<> PlaybackSession::trySetMpvProperty(PlayerBackend* player, QString name, QString value)
{
    try {
        co_await setMpvProperty(player, std::move(name), std::move(value));
    } catch (const std::exception&) {
    }
}

QString PlaybackSession::configuredAudioOutput() const
{
    QString output;
    for (const MpvOption& option : playerConfiguration()) {
        if (option.name == QLatin1String("ao"))
            output = option.value; // the last one counts, as libmpv applies them in order
    }
    return output;
}

void PlaybackSession::subscribeToPlayer()
{
    PlayerBackend* player = m_player.get();
    m_subscriptions << connect(player, &PlayerBackend::playingChanged, this, &PlaybackSession::onPlayingChanged);
    m_subscriptions << connect(player, &PlayerBackend::bufferingChanged, this,
        [this](bool buffering) { m_watchdogs->onBufferingChanged(buffering); });
    m_watchdogs->start();
    m_logSubscription = connect(player, &PlayerBackend::logMessage, this,
        [this](const QString& prefix, const QString& level, const QString& text) {
            m_audioRecovery->onMpvLog(prefix, level, text);
        });
    m_audioDevicesSubscription = connect(player, &PlayerBackend::audioDevicesChanged, this,
        [this](const QList<AudioDevice>& devices) { m_audioRecovery->onAudioDevicesChanged(devices); });
    m_subscriptions << connect(player, &PlayerBackend::positionChanged, this,
        [this](std::chrono::milliseconds position) { m_progress->onPositionChanged(position); });
    m_subscriptions << connect(player, &PlayerBackend::durationChanged, this,
        [this](std::chrono::milliseconds duration) { m_progress->onDurationChanged(duration); });
    m_subscriptions << connect(player, &PlayerBackend::errorOccurred, this, [this](const QString& text) {
        // A report that arrives while the screen closes is dropped.
        if (m_mounted && !text.isEmpty())
            onPlaybackError(text);
    });
    m_subscriptions << connect(player, &PlayerBackend::completed, this, [this] { m_progress->onCompleted(); });
    m_subscriptions << connect(player, &PlayerBackend::loadStarted, this, [this] { m_progress->onLoadStarted(); });
    // The picture size and the track lists go to the track memory, which subscribed itself.
}

QCoro::Task<> PlaybackSession::playItem(QString url)
{
    QPointer self(this);
    const PlayQueueItem item = currentItem();
    log(QStringLiteral("play \"%1\" url=%2").arg(item.title, redactCredentials(url)));

    m_status.loading = true;
    m_status.hasError = false;
    m_status.errorMessage.clear();
    notifyChanged();

    if (m_trackMemory)
        m_trackMemory->startItem();

    // The recovery counters of the item before are forgotten; attempts is not (next, previous and Retry clear it).
    m_watchdogs->resetForNewItem();
    PlayerBackend* player = m_player.get();
    if (!player)
        co_return;
    co_await m_audioRecovery->resetForNewItem();
    if (!self || m_player.get() != player)
        co_return;
    try {
        co_await player->stop();
    } catch (const std::exception&) {
        // A player that was not playing may refuse the stop.
    }
    if (!self || m_player.get() != player)
        co_return;

    if (!PlayerOptions::isAllowedUrl(url)) {
        // Not a protocol the player may open: reported as a failed load, as libmpv would.
        onPlaybackError(QStringLiteral("Unsupported stream address."));
        co_return;
    }
    // A new item starts with the audio and subtitle choice at "auto".
    try {
        co_await player->open(url);
    } catch (const AppException& error) {
        // Refused before loading began, so no failed load will be reported for it.
        if (self && m_mounted)
            onPlaybackError(error.message());
        co_return;
    }
    if (!self || m_player.get() != player)
        co_return;

    if (m_settings.volume != 100) {
        try {
            co_await player->setVolume(m_settings.volume);
        } catch (const std::exception&) {
        }
        if (!self || m_player.get() != player)
            co_return;
    }

    if (hooks().isCasting()) {
        try {
            co_await player->setVolume(0);
        } catch (const std::exception&) {
        }
        if (!self || m_player.get() != player)
            co_return;
        const PlayQueueItem current = currentItem();
        spawn(hooks().recastCurrentItem(*this, current, url, dedupeTitle(applyNameRules(current.title)), isLive()),
            QStringLiteral("cast"));
    }

    LastLiveChannel::remember(*m_services.preferences, url, currentItem().title);
}

QCoro::Task<> PlaybackSession::reopen(QString url, bool stopFirst)
{
    QPointer self(this);
    PlayerBackend* player = m_player.get();
    if (!player)
        co_return;
    if (stopFirst) {
        try {
            co_await player->stop();
        } catch (const std::exception&) {
        }
        if (!self || m_player.get() != player)
            co_return;
    }
    if (!PlayerOptions::isAllowedUrl(url)) {
        onPlaybackError(QStringLiteral("Unsupported stream address."));
        co_return;
    }
    try {
        // The same item again: the user's track choice stays.
        co_await player->open(url, true);
    } catch (const AppException& error) {
        if (self && m_mounted)
            onPlaybackError(error.message());
    }
}

// The preference store answers at once, so the reads are done before the player is created; the remembered
// tracks need the player and are restored right after it exists.
void PlaybackSession::readPlayerSettings()
{
    const PreferenceStore& preferences = *m_services.preferences;
    try {
        m_settings.skipSeconds = PlayerPreferences::skipSeconds(preferences);
        m_settings.bufferSizeMb = PlayerPreferences::bufferMb(preferences);
        if (preferences.contains(PreferenceKeys::settingAutoplayNext.key()))
            m_settings.autoplayNext = PreferenceKeys::settingAutoplayNext.readBool(preferences);
        m_settings.volume = std::clamp(PreferenceKeys::playerVolume.readDouble(preferences), 0.0, 100.0);
        m_settings.lastAudibleVolume = m_settings.volume > 0 ? m_settings.volume : 100;
    } catch (const std::exception&) {
        // What was read so far stays; the rest keeps its default.
    }
}

QCoro::Task<> PlaybackSession::loadPlayerSettings()
{
    readPlayerSettings();
    if (m_trackMemory)
        co_await m_trackMemory->restoreRememberedTracks();
}

// The player's own autoplay switch decides; the settings screen writes both keys (one setting).
QCoro::Task<> PlaybackSession::loadAutoplayNextEpisode()
{
    try {
        const bool value = PreferenceKeys::autoplayNextEpisode.readBool(*m_services.preferences);
        if (m_mounted) {
            m_settings.autoplayNext = value;
            notifyChanged();
        }
    } catch (const std::exception&) {
    }
    co_return;
}
