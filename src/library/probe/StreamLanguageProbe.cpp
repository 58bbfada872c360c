#include "library/probe/StreamLanguageProbe.h"

#include "core/log/AppLog.h"
#include "platform/PreferenceStore.h"
#include "playback/player/MpvPlayer.h"
#include "playback/player/PlayerBackend.h"

#include <QCoroSignal>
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

// One probe's player and what it found; the probe and the probe player slot share it.
struct StreamLanguageProbe::Run
{
    std::shared_ptr<PlayerBackend> player;
    std::optional<StreamLanguages> result;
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

QCoro::Task<> StreamLanguageProbe::disposeLanguageProbePlayer()
{
    std::shared_ptr<Run> run = std::exchange(m_current, nullptr);
    if (!run || run->disposed)
        co_return;
    run->disposed = true;
    try {
        QCoro::Task<> stopping = run->player->stop();
        co_await std::move(stopping);
    } catch (const std::exception&) {
        // Closing it is all that matters.
    }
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
    QCoro::Task<> disposing = disposeLanguageProbePlayer();
    co_await std::move(disposing);
    if (life.ended())
        co_return std::nullopt;

    auto run = std::make_shared<Run>();
    try {
        run->player = m_makePlayer(playerOptions());
        m_current = run;
        std::weak_ptr<Run> watched = run;
        QObject::connect(
            run->player.get(), &PlayerBackend::tracksChanged, run->player.get(), [watched](const TrackLists& tracks) {
                const std::shared_ptr<Run> current = watched.lock();
                if (!current || current->result || current->disposed)
                    return;
                StreamLanguages found { codesOf(tracks.audio), codesOf(tracks.subtitle) };
                if (found.audio.isEmpty() && found.subtitles.isEmpty())
                    return; // only the "auto" and "no" entries: wait for the next list
                current->result = found;
            });
        QCoro::Task<> opening = run->player->open(url);
        co_await std::move(opening);
        // Wait in short steps, so that a dispose by a newer probe or by the player screen ends the wait soon.
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (!run->result && !run->disposed) {
            const auto left
                = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                break;
            QCoro::Task<std::optional<TrackLists>> waiting = qCoro(
                run->player.get(), &PlayerBackend::tracksChanged, std::min(left, std::chrono::milliseconds(250)));
            const std::optional<TrackLists> ignored = co_await std::move(waiting);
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
        m_preferences.setString(preferencePrefix + key, result->encode());
        AppLog::log(logTag,
            QStringLiteral("languages for ") + key + QStringLiteral(": audio=") + listText(result->audio)
                + QStringLiteral(" subs=") + listText(result->subtitles));
    }
    if (m_current == run)
        m_current.reset();
    if (run->player && !run->disposed) {
        run->disposed = true;
        try {
            QCoro::Task<> stopping = run->player->stop();
            co_await std::move(stopping);
        } catch (const std::exception&) {
        }
    }
    co_return result;
}
