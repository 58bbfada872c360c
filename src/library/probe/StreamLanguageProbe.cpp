#include "library/probe/StreamLanguageProbe.h"

#include "core/log/AppLog.h"
#include "platform/AppException.h"
#include "platform/PreferenceStore.h"
#include "platform/SignalWait.h"
#include "playback/player/MpvPlayer.h"
#include "playback/player/PlayerBackend.h"

#include <QCryptographicHash>

namespace {

const QString logTag = QStringLiteral("probe");
const QString preferencePrefix = QStringLiteral("lang_probe_");

QStringList codesOf(const QList<TrackDescription>& tracks)
{
    QStringList codes;
    for (const TrackDescription& track : tracks) {
        if (track.isAuto() || track.isNone())
            continue;
        const QString code = StreamLanguageProbe::trackLanguageCode(track);
        if (!codes.contains(code))
            codes.append(code);
    }
    return codes;
}

QString listText(const QStringList& codes)
{
    return u'[' + codes.join(QStringLiteral(", ")) + u']';
}

} // namespace

// One probe: its player while it has one, and what it found. The probe, the probe player slot and a dispose
// share it; whoever disposes it takes the player out, so it is stopped and destroyed exactly once.
struct StreamLanguageProbe::Run
{
    std::shared_ptr<PlayerBackend> player;
    std::optional<StreamLanguages> result;
    // Dropped by a newer probe or the player screen: whatever it finds no longer counts.
    bool disposed = false;
};

StreamLanguageProbe::StreamLanguageProbe(PreferenceStore& preferences, PlayerFactory makePlayer, QObject* parent)
    : QObject(parent)
    , m_preferences(preferences)
    , m_makePlayer(std::move(makePlayer))
{
    if (!m_makePlayer) {
        m_makePlayer = [](const QList<MpvOption>& options) -> std::shared_ptr<PlayerBackend> {
            return std::make_shared<MpvPlayer>(options, QStringLiteral("error"));
        };
    }
}

StreamLanguageProbe::~StreamLanguageProbe()
{
    // A probe still waiting for its tracks stops at its next step; its player goes with it.
    if (m_current)
        m_current->disposed = true;
}

QString StreamLanguageProbe::keyFor(const QString& url)
{
    return QString::fromLatin1(QCryptographicHash::hash(url.toUtf8(), QCryptographicHash::Md5).toHex().left(16));
}

QList<MpvOption> StreamLanguageProbe::playerOptions()
{
    QList<MpvOption> options = PlayerOptions::screenOptions(false, bufferMb);
    // The screen's profile keeps a long back buffer for seeking; the probe never seeks, and its limit is the
    // same small one in both directions. Later options replace earlier ones.
    options.append({ QStringLiteral("demuxer-max-back-bytes"), QString::number(qint64(bufferMb) * 1024 * 1024) });
    options.append({ QStringLiteral("vo"), QStringLiteral("null") });
    options.append({ QStringLiteral("ao"), QStringLiteral("null") });
    options.append({ QStringLiteral("pause"), QStringLiteral("yes") });
    return options;
}

QString StreamLanguageProbe::trackLanguageCode(const TrackDescription& track)
{
    if (track.language && !track.language->isEmpty())
        return track.language->toLower();
    if (track.title && !track.title->isEmpty())
        return track.title->toLower();
    return QStringLiteral("?");
}

QCoro::Task<> StreamLanguageProbe::release(std::shared_ptr<Run> run)
{
    run->disposed = true;
    std::shared_ptr<PlayerBackend> player = std::exchange(run->player, nullptr);
    if (!player)
        co_return; // never made, or another dispose has it
    const LifeToken::Watch life = m_life.watch();
    try {
        QCoro::Task<> stopping = player->stop();
        co_await std::move(stopping);
    } catch (const std::exception&) {
        // Closing it is all that matters.
    }
    player.reset();
    if (life.ended())
        co_return;
    --m_livePlayers;
    Q_EMIT playerReleased();
}

QCoro::Task<> StreamLanguageProbe::disposeLanguageProbePlayer()
{
    std::shared_ptr<Run> run = std::exchange(m_current, nullptr);
    if (!run)
        co_return;
    QCoro::Task<> releasing = release(run);
    co_await std::move(releasing);
}

QCoro::Task<std::optional<StreamLanguages>> StreamLanguageProbe::probeStreamLanguages(QString url)
{
    const QString key = keyFor(url);
    if (const auto cached = m_cache.constFind(key); cached != m_cache.constEnd())
        co_return *cached;
    if (const std::optional<QString> stored = m_preferences.getString(preferencePrefix + key)) {
        if (std::optional<StreamLanguages> parsed = StreamLanguages::parse(*stored)) {
            m_cache.insert(key, *parsed);
            co_return parsed;
        }
    }
    const LifeToken::Watch life = m_life.watch();
    // The newest probe owns the slot from here on. Older players are gone before this one makes its own: an older
    // probe still on its way to a player finds itself disposed and makes none, and a dispose still stopping a
    // player is waited for.
    auto run = std::make_shared<Run>();
    std::shared_ptr<Run> older = std::exchange(m_current, run);
    if (older) {
        QCoro::Task<> releasing = release(older);
        co_await std::move(releasing);
        if (life.ended())
            co_return std::nullopt;
    }
    while (m_livePlayers > 0 && !run->disposed) {
        SignalWait<std::tuple<>> released = waitForSignal(this, &StreamLanguageProbe::playerReleased);
        co_await released;
        if (life.ended())
            co_return std::nullopt;
    }

    try {
        if (!run->disposed) {
            run->player = m_makePlayer(playerOptions());
            ++m_livePlayers;
            std::weak_ptr<Run> watched = run;
            QObject::connect(run->player.get(), &PlayerBackend::tracksChanged, run->player.get(),
                [watched](const TrackLists& tracks) {
                    const std::shared_ptr<Run> current = watched.lock();
                    if (!current || current->result || current->disposed)
                        return;
                    StreamLanguages found { codesOf(tracks.audio), codesOf(tracks.subtitle) };
                    if (found.audio.isEmpty() && found.subtitles.isEmpty())
                        return; // only the "auto" and "no" entries: wait for the next list
                    current->result = found;
                });
            std::shared_ptr<PlayerBackend> player = run->player;
            QCoro::Task<> opening = player->open(url);
            player.reset(); // a dispose meanwhile destroys it; the open then fails
            co_await std::move(opening);
        }
        // Each list reaches the subscription above first; a dispose destroys the player, which ends the wait.
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (!life.ended() && !run->result && !run->disposed && run->player) {
            const auto left
                = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                break;
            SignalWait<TrackLists> next = waitForSignal(run->player.get(), &PlayerBackend::tracksChanged, left);
            const std::optional<TrackLists> ignored = co_await next;
            Q_UNUSED(ignored);
        }
    } catch (const std::exception& error) {
        AppLog::log(logTag, QStringLiteral("language probe failed: ") + QString::fromUtf8(error.what()));
        run->result.reset();
    }
    if (life.ended())
        co_return std::nullopt;
    std::optional<StreamLanguages> result = run->disposed ? std::nullopt : run->result;
    if (result) {
        m_cache.insert(key, *result);
        try {
            m_preferences.setString(preferencePrefix + key, result->encode());
        } catch (const std::exception& error) {
            // Known for this run all the same; the next start probes again.
            AppLog::log(logTag, QStringLiteral("languages not stored: ") + AppException::messageOf(error));
        }
        AppLog::log(logTag,
            QStringLiteral("languages for ") + key + QStringLiteral(": audio=") + listText(result->audio)
                + QStringLiteral(" subs=") + listText(result->subtitles));
    }
    if (m_current == run)
        m_current.reset();
    QCoro::Task<> releasing = release(run);
    co_await std::move(releasing);
    co_return result;
}
