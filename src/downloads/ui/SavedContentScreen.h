#pragma once

#include "core/records/playlists/PlaylistConfig.h"
#include "core/ui/window/Page.h"
#include "downloads/SavedContentModel.h"
#include "playback/screen/PlayerOpener.h"
#include "playback/screen/PlayerScreenArgs.h"

#include <QCoroTask>
#include <QPointer>

#include <functional>

class DownloadManager;
class FocusableTile;
class QLabel;
class QVBoxLayout;
class StorageBar;

// "Saved Content": the storage used against the limit and every saved, waiting, running, paused and failed
// item with its live progress, speed and time left, and the actions on each (play, pause, cancel, resume,
// restart, retry, delete) and on all (clear all). Every button is a focus tile, so the screen works from the
// keyboard alone. Each load first runs the manager's recovery pass; every action and every end event loads
// again. Saved items play through the player opener.
class SavedContentScreen : public Page
{
    Q_OBJECT
public:
    // The player opener outlives the screen.
    SavedContentScreen(
        DownloadManager& manager, PlaylistConfig config, PlayerOpener& player, QWidget* parent = nullptr);
    ~SavedContentScreen() override;

    // Runs the recovery pass, then reads the records, the used bytes and the limit.
    QCoro::Task<> load();
    const SavedContentModel& model() const { return m_model; }

private:
    void onProgress(const DownloadProgress& event);
    void rebuild();
    void refreshLive();
    QWidget* buildItem(const DownloadRecord& record);
    FocusableTile* button(const QString& name, const QString& text, bool danger, std::function<void()> onTap);
    void runAction(QCoro::Task<> action);
    QCoro::Task<> playItem(DownloadRecord record);
    QCoro::Task<> retryItem(DownloadRecord record);
    QCoro::Task<> confirmClearAll();
    bool isRunning(const DownloadRecord& record) const;
    bool isQueued(const DownloadRecord& record) const;

    DownloadManager& m_manager;
    PlaylistConfig m_config;
    PlayerOpener& m_player;
    SavedContentModel m_model;
    quint64 m_loadSerial = 0;
    bool m_refreshPending = false;

    FocusableTile* m_clearAll = nullptr;
    QLabel* m_storageText = nullptr;
    QLabel* m_speedText = nullptr;
    StorageBar* m_storageBar = nullptr;
    QWidget* m_body = nullptr;
    QVBoxLayout* m_bodyLayout = nullptr;
    // Per running item: its bar and its status line, updated in place as progress arrives.
    struct LiveRow
    {
        QPointer<StorageBar> bar;
        QPointer<QLabel> status;
    };
    QHash<QString, LiveRow> m_liveRows;
};
