#pragma once

#include "playback/screen/PlayQueueItem.h"

#include <nlohmann/json.hpp>

#include <QCoroTask>
#include <QMetaObject>
#include <QString>

#include <chrono>

class PlaybackSession;
class PlayerScreenState;

// What the player screen asks of the subsystems around it: the details screen's language probe, the phone
// remote, casting and the downloads. Each call sits where the player's start, item change or close needs it;
// until a subsystem exists its part does nothing, so the player runs without it. The app gives one object
// whose overrides forward to the real services; tests override single calls to watch them. Every hook is called
// and resumes on the event loop; a hook that says it never raises must catch its own failures.
class PlayerHooks
{
public:
    virtual ~PlayerHooks() = default;

    // Movie details: releases the hidden language-probe player, when one exists, so that it never plays
    // alongside the full player. Never raises.
    virtual QCoro::Task<> disposeLanguageProbePlayer() { co_return; }

    // Phone remote: makes the player's command handler the current one while the screen is open ...
    virtual void installRemoteCommandHandler(PlayerScreenState& /*state*/) { }
    // ... and the default handler again when it closes.
    virtual void restoreDefaultRemoteCommandHandler() { }

    // ... sends the player's state to paired phones (a map in a fixed member order) ...
    virtual void broadcastRemoteState(const nlohmann::ordered_json& /*state*/) { }
    // ... and runs a command the player does not take itself (focus moves, back, home, text, playlist).
    virtual void handleDefaultRemoteCommand(const QString& /*type*/, const nlohmann::ordered_json& /*payload*/) { }

    // Casting: true while a DLNA renderer or a Chromecast receiver is connected.
    virtual bool isCasting() const { return false; }
    // Mirrors the local transport on the connected receiver (the DLNA renderer first, else the Chromecast
    // receiver). A failure raises; the player logs it and leaves local playback alone.
    virtual QCoro::Task<> castPlayPause(bool /*pause*/) { co_return; }
    virtual QCoro::Task<> castSeek(std::chrono::milliseconds /*position*/) { co_return; }
    // Sends the newly opened item to the connected receiver; the player does not wait for it. Says how it went
    // through the session's notes while the session is still shown. Never raises.
    virtual QCoro::Task<> recastCurrentItem(
        PlaybackSession& /*session*/, PlayQueueItem /*item*/, QString /*url*/, QString /*title*/, bool /*live*/)
    {
        co_return;
    }

    // ... and connects the end of a cast that the device brought about (a receiver that closed its session or
    // stopped answering) to the state, which takes its sound back as "Stop casting" gives it; the player
    // disconnects it when it closes.
    virtual QMetaObject::Connection watchCastLoss(PlayerScreenState& /*state*/) { return {}; }

    // Downloads: connects the download manager's progress events to the state's handler; the player
    // disconnects it when it closes.
    virtual QMetaObject::Connection watchDownloadProgress(PlayerScreenState& /*state*/) { return {}; }
    // The id of the download of a URL (the one id function of the downloads).
    virtual QString downloadIdFor(const QString& /*url*/) const { return {}; }
    // What the downloads hold of a URL: a finished copy, a paused record, a running job.
    struct OfflineCopy
    {
        bool saved = false;
        bool paused = false;
        bool downloading = false;
    };
    virtual QCoro::Task<OfflineCopy> offlineCopyOf(QString /*url*/) { co_return OfflineCopy {}; }
    virtual QCoro::Task<> pauseDownload(QString /*url*/) { co_return; }
    // Resumes the first record saved from url; false when there is none.
    virtual QCoro::Task<bool> resumeDownload(QString /*url*/) { co_return false; }
    // Whether the recording terms were accepted once; and the note that they were.
    virtual bool isDownloadDisclaimerShown() const { return false; }
    virtual void markDownloadDisclaimerShown() { }
    // Queues a recording; raises AppException with the refusal ("Exception: " + the reason as its text).
    virtual QCoro::Task<> enqueueDownload(QString icon, QString title, QString kind, QString url);
};
