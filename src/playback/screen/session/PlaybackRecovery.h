#pragma once

#include <QCoroTask>
#include <QString>

#include <chrono>

class PlaybackSession;

// What the player screen does when a load fails, and the resume seek of a freshly opened stream.
//
// A failure first checks the account's connection limit (only on the first failure of a run, only for texts a
// full account produces, only with a catalog client): a full account ends recovery with the limit message and
// no retry. Otherwise five attempts reopen the item, with waits and URL variants (ladderUrl, ladderWait), and a
// failure after the fifth shows the final message (finalMessage). The ladder counts failures, not completed
// attempts: two failures that arrive close together both advance it.
//
// All on the event loop. The tasks never throw; after each wait they do nothing once the screen has closed.
class PlaybackRecovery
{
public:
    struct State
    {
        int attempts = 0; // failures of the current run in the ladder, 0..maxAttempts
        qint64 resumePositionMs = 0; // where a freshly opened stream is moved to; 0: from the start
        bool resumeDone = false; // the resume seek has run (a reconnect clears it)
    };

    static constexpr int maxAttempts = 5;
    // How long the account may take to answer the connection-limit check.
    static constexpr std::chrono::seconds accountTimeout { 6 };
    static constexpr int resumeSeekTries = 3;
    static constexpr std::chrono::milliseconds resumeSeekPause { 500 };
    // A resume seek has landed once the player is later than the target minus this.
    static constexpr std::chrono::milliseconds resumeTolerance { 2000 };

    explicit PlaybackRecovery(PlaybackSession& session);

    const State& state() const { return m_state; }

    // The URL opened by ladder attempt n (1..5): the stored URL, or on attempt 2 ".ts" and ".m3u8" swapped, on
    // attempt 4 the extension made ".mkv" for an episode ("/series/") or ".mp4" for a movie ("/movie/").
    static QString ladderUrl(const QString& storedUrl, int attempt);
    // The wait before attempt n: 1 s, none, 2 s, none, 3 s.
    static std::chrono::milliseconds ladderWait(int attempt);
    // Whether a failure may come from an account that streams on all the devices it allows.
    static bool mayBeConnectionLimit(const QString& errorText);
    // The message after the last attempt: the provider refused the stream (403, 456, a geo block, a failed
    // open), else "Playback failed." with the error text.
    static QString finalMessage(const QString& errorText);

    // The player's error report (never empty). Runs the check, the ladder or the final message.
    QCoro::Task<> onPlaybackError(QString text);

    // The start's resume position.
    void setResumePosition(qint64 positionMs);
    // A reconnect of an on-demand stream: the new stream resumes where the old one stood.
    void resumeAt(qint64 positionMs);
    // The length became known or the player started playing: seeks when a resume is due.
    void onPlaybackReady();
    // Up to three seeks to the resume position, 500 ms apart, until the player is there. Once per screen, and
    // again after each reconnect.
    QCoro::Task<> seekToResumePosition();
    // The item plays again, the queue stepped, or Retry: the next failure starts a new run.
    void resetAttempts() { m_state.attempts = 0; }

private:
    QCoro::Task<bool> connectionLimitReached();
    QCoro::Task<> runAttempt(int attempt);

    PlaybackSession& m_session;
    State m_state;
};
