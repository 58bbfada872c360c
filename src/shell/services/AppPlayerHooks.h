#pragma once

#include "playback/screen/PlayerHooks.h"

class AppServices;

// The player's calls into the neighbouring subsystems, forwarded to this process's services. What a
// subsystem does not offer yet stays the player's own no-op. The hooks keep
// PlayerHooks' contract: they run on the event loop and pass on only what the library's services throw.
class AppPlayerHooks : public PlayerHooks
{
public:
    explicit AppPlayerHooks(const AppServices& services);

    QCoro::Task<> disposeLanguageProbePlayer() override;
    bool isCasting() const override;
    QCoro::Task<> castPlayPause(bool pause) override;
    QCoro::Task<> castSeek(std::chrono::milliseconds position) override;
    QCoro::Task<> recastCurrentItem(
        PlaybackSession& session, PlayQueueItem item, QString url, QString title, bool live) override;

    void installRemoteCommandHandler(PlayerScreenState& state) override;
    void restoreDefaultRemoteCommandHandler() override;
    void broadcastRemoteState(const nlohmann::ordered_json& state) override;
    void handleDefaultRemoteCommand(const QString& type, const nlohmann::ordered_json& payload) override;

    QMetaObject::Connection watchCastLoss(PlayerScreenState& state) override;
    QMetaObject::Connection watchDownloadProgress(PlayerScreenState& state) override;
    QString downloadIdFor(const QString& url) const override;
    QCoro::Task<OfflineCopy> offlineCopyOf(QString url) override;
    QCoro::Task<> pauseDownload(QString url) override;
    QCoro::Task<bool> resumeDownload(QString url) override;
    bool isDownloadDisclaimerShown() const override;
    void markDownloadDisclaimerShown() override;
    QCoro::Task<> enqueueDownload(QString icon, QString title, QString kind, QString url) override;

private:
    const AppServices& m_services;
};
