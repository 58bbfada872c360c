#pragma once

#include "core/sources/PlaylistClient.h"
#include "core/stores/WatchHistoryStore.h"
#include "platform/PreferenceStore.h"
#include "playback/notifications/NotificationService.h"
#include "playback/screen/PlayerBackendFactory.h"
#include "playback/screen/PlayerHooks.h"
#include "playback/screen/state/PlayerScreenState.h"
#include "settings/ProfileStore.h"
#include "support/FakeClock.h"
#include "support/FakePlayerBackend.h"
#include "support/RecordingNotificationPresenter.h"

#include <QPointer>
#include <QStringList>

#include <chrono>
#include <memory>
#include <optional>

// Records what the player asks of the other subsystems.
class RecordingPlayerHooks : public PlayerHooks
{
public:
    QStringList calls;
    bool casting = false;

    QCoro::Task<> disposeLanguageProbePlayer() override;
    void installRemoteCommandHandler(PlayerScreenState&) override { calls << QStringLiteral("installRemote"); }
    void restoreDefaultRemoteCommandHandler() override { calls << QStringLiteral("restoreRemote"); }
    bool isCasting() const override { return casting; }
    QCoro::Task<> recastCurrentItem(
        PlaybackSession& session, PlayQueueItem item, QString url, QString title, bool live) override;
    QMetaObject::Connection watchDownloadProgress(PlayerScreenState&) override;

    // Downloads. Set: the recording terms count as accepted. Set: an enqueue succeeds (recorded as
    // "enqueue <url>") after enqueueDelay on clock, the download manager's connection check; clear: it is refused.
    bool disclaimerShown = false;
    bool acceptEnqueue = false;
    Clock* clock = nullptr;
    std::chrono::milliseconds enqueueDelay { 0 };
    bool isDownloadDisclaimerShown() const override { return disclaimerShown; }
    QCoro::Task<> pauseDownload(QString url) override;
    QCoro::Task<> enqueueDownload(QString icon, QString title, QString kind, QString url) override;
};

// A catalog client whose account check and short guide answer as the test sets them, counting the questions.
class ScriptedAccountClient : public PlaylistClient
{
public:
    ScriptedAccountClient();

    QCoro::Task<AccountInfo> getAccountInfo() override;
    QCoro::Task<EpgProgramList> getShortEpg(qint64 streamId, int limit) override;

    // None: the account request fails.
    std::optional<AccountInfo> account;
    // The account answers only after this long on the clock (none: at once).
    std::optional<std::chrono::milliseconds> accountDelay;
    Clock* clock = nullptr;
    int accountQuestions = 0;
    QStringList guideQuestions;
    EpgProgramList programs;
};

// Everything a player screen's session and view model need, in memory, over a fake player and a fake clock. The
// fake player exists from the session's start until its dispose.
struct PlayerStateFixture : public PlayerBackendFactory
{
    PlayerStateFixture();

    PreferenceStore preferences; // in memory
    ProfileStore profiles { preferences };
    FakeClock clock;
    WatchHistoryStore history { preferences, profiles, clock };
    RecordingNotificationPresenter::Record notificationRecord;
    NotificationService notifications;
    RecordingPlayerHooks hooks;
    QPointer<FakePlayerBackend> fake;
    QList<MpvOption> createdWith;

    PlayerServices services();
    // Makes the fake player, keeping the options it was made with.
    std::unique_ptr<PlayerBackend> createPlayer(const QList<MpvOption>& options) override;
    QString optionValue(const QString& name) const;
    // Spins until the fake player received count opens (of any kind).
    void waitForOpens(int count = 1) const;
    // The open and reopen commands so far, in order.
    QStringList opens() const;
    // The player's log lines under "player" since the test began, without their time stamps.
    static QStringList playerLog();
};

// A movie, an episode queue, a live channel.
PlayerScreenArgs movieArgs(const QString& url = QStringLiteral("http://host/movie/u/p/1234.mp4"));
PlayerScreenArgs liveArgs(const QString& url = QStringLiteral("http://host/live/u/p/77.ts"));
