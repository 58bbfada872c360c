#pragma once

#include "playback/player/PlayerBackend.h"
#include "playback/player/PlayerOptions.h"

#include <QHash>
#include <QPointer>

#include <atomic>
#include <coroutine>
#include <memory>

struct mpv_handle;
struct mpv_event;
struct mpv_event_property;
struct MpvReportedTracks;
struct MpvLibrary;

// The player over one libmpv handle. libmpv runs its own threads; its wakeup callback only posts a queued call
// to this object, and every event is drained and turned into signals on the event loop. Commands run
// asynchronously in libmpv and their tasks complete when libmpv replies, on the event loop; a refused command
// throws AppException with libmpv's reason. The constructor throws AppException when libmpv cannot be created
// or started.
class MpvPlayer : public PlayerBackend
{
    Q_OBJECT
public:
    // The awaitable reply of one asynchronous libmpv request.
    class Reply
    {
    public:
        struct State
        {
            bool done = false;
            int error = 0;
            std::coroutine_handle<> waiter;
        };

        Reply(std::shared_ptr<State> state, QString what)
            : m_state(std::move(state))
            , m_what(std::move(what))
        {
        }
        bool await_ready() const noexcept { return m_state->done; }
        void await_suspend(std::coroutine_handle<> waiter) noexcept { m_state->waiter = waiter; }
        // Throws AppException when libmpv refused the request.
        void await_resume() const;

    private:
        std::shared_ptr<State> m_state;
        QString m_what;
    };

    // Options are set in order before libmpv initialises (a later entry overrides an earlier one of the same
    // name). Throws AppException when libmpv cannot be created or initialised.
    explicit MpvPlayer(
        const QList<MpvOption>& options, const QString& logLevel = QStringLiteral("warn"), QObject* parent = nullptr);
    // Stops libmpv and waits for its threads; no callback arrives afterwards.
    ~MpvPlayer() override;

    MpvPlayer(const MpvPlayer&) = delete;
    MpvPlayer& operator=(const MpvPlayer&) = delete;

    QCoro::Task<> open(QString url, bool keepTrackChoice = false) override;
    QCoro::Task<> stop() override;
    QCoro::Task<> play() override;
    QCoro::Task<> pause() override;
    QCoro::Task<> playOrPause() override;
    QCoro::Task<> seek(std::chrono::milliseconds position) override;
    QCoro::Task<> setVolume(double volume) override;
    QCoro::Task<> setRate(double rate) override;
    QCoro::Task<> setAudioTrack(TrackDescription track) override;
    QCoro::Task<> setSubtitleTrack(TrackDescription track) override;
    QCoro::Task<> setAudioDevice(QString name) override;
    QCoro::Task<> setPlayerProperty(QString name, QString value) override;

    // Reads a property as a string now; none when libmpv has no value for it.
    std::optional<QString> propertyString(const QString& name) const;

    // For the video view's render context only.
    mpv_handle* handle() const { return m_handle; }
    const MpvLibrary& library() const { return *m_mpv; }

    // The video view makes its render context while the first item opens, so that loading the OpenGL stack and
    // opening the stream overlap. libmpv must not start the picture's output before that context exists (it
    // would go without a picture): once this is called before an item opens, every item waits after opening, in
    // front of its decoders, until videoTargetReady() has been called (once is enough).
    void holdVideoUntilTargetReady();
    void videoTargetReady();

Q_SIGNALS:
    // Emitted at the start of destruction, while the handle is still valid: the render context must be freed
    // before the handle goes.
    void shuttingDown();

private:
    static QCoro::Task<> awaitReply(Reply reply);
    Reply command(const QStringList& arguments);
    Reply setPropertyAsync(const QString& name, const QString& value);
    Reply rejected(const QString& what, int error);
    std::pair<quint64, std::shared_ptr<Reply::State>> newRequest();
    void completeRequest(quint64 id, int error);
    static void onWakeup(void* context);
    void drainEvents();
    // Returns false when a slot destroyed the player.
    bool handleEvent(const mpv_event& event);
    void handlePropertyChange(quint64 id, const mpv_event_property& property);
    void handleLogMessage(const QString& prefix, const QString& level, const QString& text);
    void handleEndFile(int reason, int error);
    void reportPendingError();
    void refreshTracks(bool reportAlways);
    void refreshDuration();
    void applyTracks(const MpvReportedTracks& reported, bool reportAlways);
    void refreshPlaying();
    void reportErrorLater(const QString& text);

    // libmpv's entry points, loaded with the first player.
    const MpvLibrary* m_mpv = nullptr;
    mpv_handle* m_handle = nullptr;
    std::atomic<bool> m_drainQueued = false;
    quint64 m_nextRequestId = 1;
    QHash<quint64, std::shared_ptr<Reply::State>> m_pending;

    bool m_loaded = false;
    bool m_paused = false;
    // Made with "pause=yes" (a player that only reads a stream's tracks): an open keeps it paused.
    bool m_opensPaused = false;
    bool m_pausedForCache = false;
    // What this load has logged so far, for its one error text.
    QString m_lastErrorLine;
    QString m_httpError;
    // The code of a failed load whose text is reported once its log lines are in.
    std::optional<int> m_pendingError;
    // An item opened and waits for the video view's render context (its libmpv hook's id).
    bool m_holdsVideo = false;
    bool m_videoTargetReady = false;
    std::optional<quint64> m_waitingHook;
};
