/*
 * Lets a test run a player session in memory and then read back what it did. services() hands the
 * session pointers to the fixture's own members, and the session gets its player through
 * createPlayer(), which remembers the fake so that the test can steer it. Hooks and account client
 * write down each request as a short line or a count, and take their delays from the clock the
 * test sets.
 */
#include "support/PlayerStateFixture.h"

#include "core/log/AppLog.h"
#include "platform/AppException.h"

#include <QTest>

QCoro::Task<> RecordingPlayerHooks::disposeLanguageProbePlayer()
{
    calls << QStringLiteral("disposeProbe");
    co_return;
}

QCoro::Task<> RecordingPlayerHooks::recastCurrentItem(
    PlaybackSession&, PlayQueueItem item, QString url, QString title, bool live)
{
    // The four values are filled in in one pass, so a "%2" inside a URL or title is not taken for
    // a placeholder.
    calls << QStringLiteral("recast %1 %2 \"%3\" %4")
                 .arg(item.title, url, title, QString::fromLatin1(live ? "live" : "vod"));
    co_return;
}

QMetaObject::Connection RecordingPlayerHooks::watchDownloadProgress(PlayerScreenState&)
{
    calls << QStringLiteral("watchDownloads");
    // An empty connection: there is nothing to disconnect later.
    return {};
}

QCoro::Task<> RecordingPlayerHooks::pauseDownload(QString url)
{
    calls << QStringLiteral("pause ") + url;
    co_return;
}

QCoro::Task<> RecordingPlayerHooks::enqueueDownload(QString icon, QString title, QString kind, QString url)
{
    if (!acceptEnqueue) {
        // The refusal is the base class's own, and nothing is recorded for it.
        co_await PlayerHooks::enqueueDownload(icon, title, kind, url);
        co_return;
    }
    // The call is recorded after the delay, so it stays out of calls until the clock has moved on
    // far enough.
    if (clock && enqueueDelay > std::chrono::milliseconds(0))
        co_await clock->sleep(enqueueDelay);
    calls << QStringLiteral("enqueue ") + url;
}

ScriptedAccountClient::ScriptedAccountClient()
    : PlaylistClient(PlaylistConfig {}, Services {})
{
}

QCoro::Task<AccountInfo> ScriptedAccountClient::getAccountInfo()
{
    // Counted before the delay and the failure, so unanswered and failed requests count as well.
    accountQuestions += 1;
    if (accountDelay && clock)
        co_await clock->sleep(*accountDelay);
    if (!account)
        throw AppException(QStringLiteral("Account request failed"));
    co_return *account;
}

QCoro::Task<EpgProgramList> ScriptedAccountClient::getShortEpg(qint64 streamId, int limit)
{
    // Stream 77 with a limit of 4 is recorded as "77/4".
    guideQuestions << QStringLiteral("%1/%2").arg(streamId).arg(limit);
    co_return programs;
}

PlayerStateFixture::PlayerStateFixture()
    : notifications(std::make_unique<RecordingNotificationPresenter>(notificationRecord))
{
}

PlayerServices PlayerStateFixture::services()
{
    // These point into the fixture, which must therefore outlive whatever uses them.
    PlayerServices services;
    services.preferences = &preferences;
    services.clock = &clock;
    services.hooks = &hooks;
    services.history = &history;
    services.notifications = &notifications;
    services.backendFactory = this;
    return services;
}

std::unique_ptr<PlayerBackend> PlayerStateFixture::createPlayer(const QList<MpvOption>& options)
{
    createdWith = options;
    auto backend = std::make_unique<FakePlayerBackend>();
    // The caller owns the player; the QPointer turns null once it is destroyed.
    fake = backend.get();
    return backend;
}

QString PlayerStateFixture::optionValue(const QString& name) const
{
    QString value;
    for (const MpvOption& option : createdWith) {
        if (option.name == name)
            value = option.value; // the last one counts, as libmpv applies them in order
    }
    return value;
}

QStringList PlayerStateFixture::opens() const
{
    QStringList result;
    if (!fake)
        return result;
    for (const QString& command : std::as_const(fake->commands)) {
        if (command.startsWith(QLatin1String("open ")) || command.startsWith(QLatin1String("reopen ")))
            result << command;
    }
    return result;
}

void PlayerStateFixture::waitForOpens(int count) const
{
    // When the wait runs out, the macro records the failure and returns from this function only;
    // the calling test goes on.
    QTRY_VERIFY_WITH_TIMEOUT(opens().size() >= count, 5000);
}

QStringList PlayerStateFixture::playerLog()
{
    QStringList lines;
    const QString marker = QStringLiteral("[player] ");
    for (const QString& line : std::as_const(AppLog::logLines())) {
        const qsizetype at = line.indexOf(marker);
        // Drops everything up to and including the marker, and with it the time stamp.
        if (at >= 0)
            lines << line.mid(at + marker.size());
    }
    return lines;
}

PlayerScreenArgs movieArgs(const QString& url)
{
    PlayerScreenArgs args;
    args.title = QStringLiteral("The Movie");
    args.url = url;
    return args;
}

PlayerScreenArgs liveArgs(const QString& url)
{
    PlayerScreenArgs args;
    args.title = QStringLiteral("News");
    args.url = url;
    // The number in the default URL; another url still gets 77.
    args.liveStreamId = 77;
    return args;
}
