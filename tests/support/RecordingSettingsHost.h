#pragma once

#include "settings/ui/SettingsHost.h"

#include <QList>
#include <QUrl>
#include <QWidget>

// A settings host that records what the settings screen asks of the root and the browser, and builds a bare page
// for the diagnosis and one for "Add Playlist", whose added handler a test calls as the real page would.
class RecordingSettingsHost : public SettingsHost
{
public:
    void switchToPlaylist(const Playlist& playlist) override { switched.append(playlist); }
    void removeActivePlaylist() override { ++removals; }
    QWidget* createAddPlaylistPage(AddPlaylistController::AddedHandler onAdded) override
    {
        addedHandler = std::move(onAdded);
        auto* page = new QWidget;
        page->setObjectName(QStringLiteral("addPlaylistPage"));
        return page;
    }
    // Records the page and answers with opens, as a desktop with (or without) a browser would.
    QCoro::Task<bool> openExternalUrl(QUrl url) override
    {
        opened.append(url);
        co_return opens;
    }
    // A bare page; the configuration it was asked for is kept.
    QWidget* createDiagnosticsPage(const PlaylistConfig& config) override
    {
        diagnosed.append(config);
        auto* page = new QWidget;
        page->setObjectName(QStringLiteral("diagnosticsPage"));
        return page;
    }

    // Answers with backupFile (none: the user cancelled), as the file dialog would.
    QCoro::Task<std::optional<QString>> pickBackupFile() override
    {
        ++backupPicks;
        // A copy: the task's return moves what it is given.
        std::optional<QString> answer = backupFile;
        co_return answer;
    }

    QList<Playlist> switched;
    int removals = 0;
    QList<QUrl> opened;
    bool opens = true;
    QList<PlaylistConfig> diagnosed;
    std::optional<QString> backupFile;
    int backupPicks = 0;
    AddPlaylistController::AddedHandler addedHandler;
};
