/*
 * Decides what follows a player's error text and moves a newly opened stream to its resume
 * position. onPlaybackError is the entry for failures: it may first race the account's answer
 * against a time-out through a shared AccountCheck, then either stops, hands over to runAttempt or
 * shows the final message. The resume side is armed by setResumePosition or resumeAt and fired by
 * onPlaybackReady. Both sides keep their progress in m_state, which lives inside the session's own
 * helper object, so the coroutines test a QPointer to the session after a wait before touching
 * members.
 */
#include "playback/screen/session/PlaybackRecovery.h"

#include "core/i18n/Translations.h"
#include "core/log/CredentialRedaction.h"
#include "core/sources/PlaylistClient.h"
#include "platform/Clock.h"
#include "platform/Spawn.h"
#include "playback/screen/session/PlaybackSession.h"

#include <QCoreApplication>
#include <QPointer>
#include <QRegularExpression>

#include <coroutine>
#include <memory>
#include <optional>

namespace {

// Error texts are matched without the addresses they may carry: a stream id such as 14037 or a host named
// "geoserver" must not read as a refusal.
QString withoutUrls(QString text)
{
    // The match runs to the next white space, so path, query and anything glued to the address go
    // with it.
    static const QRegularExpression urlPattern(QStringLiteral("[A-Za-z][A-Za-z0-9+.\\-]*://\\S*"));
    return text.remove(urlPattern);
}

// The HTTP status a text names: the player's "HTTP error NNN" detail, else a status code standing alone
// ("server answered 403").
std::optional<int> httpStatusIn(const QString& urlFreeText)
{
    // Tried first, so the player's own detail wins even when another three-digit number stands
    // earlier in the text.
    static const QRegularExpression detail(QStringLiteral("HTTP error (\\d{3})"));
    if (const auto match = detail.match(urlFreeText); match.hasMatch())
        return match.captured(1).toInt();
    // A number touching a letter, digit, underscore or dot does not count: "403" alone matches,
    // while "14037" and "1.200" give nothing.
    static const QRegularExpression standalone(QStringLiteral("(?<![\\w.])([1-5]\\d\\d)(?![\\w.])"));
    if (const auto match = standalone.match(urlFreeText); match.hasMatch())
        return match.captured(1).toInt();
    return std::nullopt;
}

// The answer of the account check, or none when it failed or took too long. Whichever of the answer and the
// time-out comes first settles it; the other finds it settled and does nothing.
struct AccountCheck
{
    // Kept apart from info, because a failed check is settled too and then has no info.
    bool settled = false;
    std::optional<AccountInfo> info;
    // Empty until the asking coroutine suspends; an answer that comes earlier has nobody to
    // resume.
    std::coroutine_handle<> waiter;

    void settle(std::optional<AccountInfo> answer)
    {
        if (settled)
            return;
        settled = true;
        info = std::move(answer);
        // The handle is taken out before use, so it is resumed once at most. The resume is queued
        // on the event loop, which lets the settling coroutine finish its own step before the
        // waiter goes on.
        if (auto handle = std::exchange(waiter, {}))
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [handle] { handle.resume(); }, Qt::QueuedConnection);
    }
};

struct AccountCheckAwaiter
{
    std::shared_ptr<AccountCheck> check;
    bool await_ready() const noexcept { return check->settled; }
    void await_suspend(std::coroutine_handle<> handle) noexcept { check->waiter = handle; }
    void await_resume() const noexcept { }
};

// Both pointers are taken by value: they live in the coroutine's frame, so a slow answer still
// finds its client and check after the asker has timed out and returned.
QCoro::Task<> askAccount(std::shared_ptr<PlaylistClient> client, std::shared_ptr<AccountCheck> check)
{
    try {
        AccountInfo info = co_await client->getAccountInfo();
        check->settle(std::move(info));
    } catch (const std::exception&) {
        // A failed request settles at once, which spares the waiter the rest of the time limit.
        check->settle(std::nullopt);
    }
}

QCoro::Task<> expireAccountCheck(Clock& clock, std::chrono::milliseconds limit, std::shared_ptr<AccountCheck> check)
{
    co_await clock.sleep(limit);
    check->settle(std::nullopt);
}

} // namespace

PlaybackRecovery::PlaybackRecovery(PlaybackSession& session)
    : m_session(session)
{
}

QString PlaybackRecovery::ladderUrl(const QString& storedUrl, int attempt)
{
    QString url = storedUrl;
    if (attempt == 2) {
        // Only a URL that ends in the suffix changes: "/live/7.ts" becomes "/live/7.m3u8", while
        // one with a query after the suffix is opened as stored.
        if (url.endsWith(QLatin1String(".ts")))
            url.replace(url.size() - 3, 3, QStringLiteral(".m3u8"));
        else if (url.endsWith(QLatin1String(".m3u8")))
            url.replace(url.size() - 5, 5, QStringLiteral(".ts"));
    } else if (attempt == 4) {
        // Matches the last dot and the word characters up to the end, so "/movie/9.avi" becomes
        // "/movie/9.mp4" and "/movie/9" stays as it is.
        static const QRegularExpression extension(QStringLiteral("\\.\\w+$"));
        if (url.contains(QLatin1String("/series/")))
            url.replace(extension, QStringLiteral(".mkv"));
        else if (url.contains(QLatin1String("/movie/")))
            url.replace(extension, QStringLiteral(".mp4"));
    }
    return url;
}

std::chrono::milliseconds PlaybackRecovery::ladderWait(int attempt)
{
    switch (attempt) {
    case 1:
        return std::chrono::seconds(1);
    case 3:
        return std::chrono::seconds(2);
    case 5:
        return std::chrono::seconds(3);
    // Attempts 2 and 4 try a variant of the URL at once; the pauses belong to the attempts that
    // reopen the stored URL.
    default:
        return std::chrono::milliseconds(0);
    }
}

// A broad filter: a match only leads to asking the account, whose numbers decide. A text without a
// status compares unequal to 503.
bool PlaybackRecovery::mayBeConnectionLimit(const QString& errorText)
{
    const QString text = withoutUrls(errorText);
    return text.contains(QLatin1String("Failed to open"))
        || text.contains(QLatin1String("Failed to recognize file format")) || httpStatusIn(text) == 503
        || text.contains(QLatin1String("busy"));
}

QString PlaybackRecovery::finalMessage(const QString& errorText)
{
    const QString text = withoutUrls(errorText);
    const std::optional<int> status = httpStatusIn(text);
    if (status == 456 || status == 403 || text.contains(QLatin1String("geo")) || text.contains(QLatin1String("block"))
        || text.contains(QLatin1String("Failed to open")))
        return translate(QStringLiteral("player.providerRefused"));
    // The full text is shown here, addresses included, hence the redaction; the stripped copy
    // serves the matching alone.
    return translate(QStringLiteral("player.failed")) + QStringLiteral("\n\n") + redactCredentials(errorText);
}

QCoro::Task<> PlaybackRecovery::onPlaybackError(QString text)
{
    QPointer<PlaybackSession> alive(&m_session);
    m_session.log(
        QStringLiteral("playback error (attempt %1): %2").arg(m_state.attempts + 1).arg(redactCredentials(text)));

    if (m_state.attempts == 0 && mayBeConnectionLimit(text) && m_session.args().client) {
        const bool full = co_await connectionLimitReached();
        if (!alive)
            co_return;
        // The limit message has been dealt with by the check. The count stays at 0, so a later
        // failure asks the account again.
        if (full)
            co_return;
    }

    if (m_state.attempts < maxAttempts) {
        // Counted before the attempt waits, so a failure arriving during that wait takes the next
        // step. The fifth failure raises 4 to 5 and runs attempt 5; the sixth finds 5 and falls
        // through to the final message.
        m_state.attempts += 1;
        co_await runAttempt(m_state.attempts);
        co_return;
    }
    m_session.showFailure(finalMessage(text));
}

QCoro::Task<bool> PlaybackRecovery::connectionLimitReached()
{
    QPointer<PlaybackSession> alive(&m_session);
    auto check = std::make_shared<AccountCheck>();
    // A merged client asks its primary, the active playlist's own account.
    spawn(askAccount(m_session.args().client, check), QStringLiteral("player.account"));
    // The request may have settled before spawn returned; then neither a time-out nor a wait is
    // needed.
    if (!check->settled)
        spawn(expireAccountCheck(m_session.clock(), accountTimeout, check), QStringLiteral("player.account"));
    if (!check->settled) {
        // A named awaiter: GCC 12 mishandles a braced temporary awaited in a coroutine.
        AccountCheckAwaiter answer { check };
        co_await answer;
    }
    if (!alive)
        co_return false;

    const std::optional<AccountInfo>& info = check->info;
    // No answer, or a maximum below 1, counts as not full, so the ladder goes ahead. With a
    // maximum of 2, two active streams are full and one is not.
    if (!info || info->maxConnections < 1 || info->activeConnections < info->maxConnections)
        co_return false;
    if (m_session.isMounted()) {
        m_session.showFailure(translate(QStringLiteral("player.connLimit"),
            { { QStringLiteral("a"), QString::number(info->activeConnections) },
                { QStringLiteral("m"), QString::number(info->maxConnections) } }));
    }
    co_return true;
}

QCoro::Task<> PlaybackRecovery::runAttempt(int attempt)
{
    QPointer<PlaybackSession> alive(&m_session);
    // Without a wait nothing has suspended here, so the check for a closed screen belongs to the
    // waiting branch alone.
    if (const auto wait = ladderWait(attempt); wait.count() > 0) {
        co_await m_session.clock().sleep(wait);
        if (!alive || !m_session.isMounted())
            co_return;
    }
    m_session.setLoading(true);
    // The variant is never stored: the next attempt starts from the item's own URL again.
    co_await m_session.reopen(ladderUrl(m_session.currentItem().url, attempt), false);
}

// Leaves resumeDone alone, so after the seek has run a new position has no effect until resumeAt
// clears the flag.
void PlaybackRecovery::setResumePosition(qint64 positionMs)
{
    m_state.resumePositionMs = positionMs;
}

void PlaybackRecovery::resumeAt(qint64 positionMs)
{
    m_state.resumePositionMs = positionMs;
    m_state.resumeDone = false;
}

void PlaybackRecovery::onPlaybackReady()
{
    PlayerBackend* player = m_session.player();
    if (m_state.resumeDone || m_state.resumePositionMs <= 0 || !player)
        return;
    // Returning leaves the resume due, so whichever of playing and a usable length comes last
    // triggers the seek.
    if (!player->isPlaying() || player->duration() < std::chrono::seconds(1))
        return;
    spawn(seekToResumePosition(), QStringLiteral("player.resume"));
}

QCoro::Task<> PlaybackRecovery::seekToResumePosition()
{
    if (m_state.resumeDone || m_state.resumePositionMs <= 0 || !m_session.isMounted())
        co_return;
    // Set before the first wait, so another ready report cannot start a second series. It stays
    // set even if no try lands.
    m_state.resumeDone = true;
    QPointer<PlaybackSession> alive(&m_session);
    const std::chrono::milliseconds target(m_state.resumePositionMs);
    for (int attempt = 0; attempt < resumeSeekTries; ++attempt) {
        // Fetched anew on each try, since the session may have given its player away during the
        // pause.
        PlayerBackend* player = m_session.player();
        if (!player)
            co_return;
        try {
            co_await player->seek(target);
        } catch (const std::exception&) {
            // The next try, or the end of the loop, decides.
        }
        if (!alive || !m_session.isMounted())
            co_return;
        co_await m_session.clock().sleep(resumeSeekPause);
        if (!alive || !m_session.isMounted() || !m_session.player())
            co_return;
        // For a target of 60 s, 58.001 s has landed and 58 s is tried again. A target below 2 s
        // makes the bound negative, so position 0 is enough.
        if (m_session.player()->position() > target - resumeTolerance)
            co_return;
    }
}
