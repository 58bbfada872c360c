#pragma once

#include "core/input/AddPlaylistController.h"
#include "settings/SettingsRoot.h"

#include <QCoroTask>
#include <QString>
#include <QUrl>

#include <optional>

class QWidget;

// What the settings screen needs of the program around it: the root's playlist operations, the add-playlist page
// (built by the shell with its account check and file picker), the connection-diagnosis page, the system's
// browser and the backup file picker. The shell implements it.
class SettingsHost : public SettingsRoot
{
public:
    // A new add-playlist page in its from-settings form; onAdded receives each validated configuration.
    virtual QWidget* createAddPlaylistPage(AddPlaylistController::AddedHandler onAdded) = 0;
    // Opens a web page outside the program; false when no application took it (no browser is installed).
    virtual QCoro::Task<bool> openExternalUrl(QUrl url) = 0;
    // A new connection-diagnosis page for that playlist, which starts its run as it opens; null when none can be
    // made.
    virtual QWidget* createDiagnosticsPage(const PlaylistConfig& config) = 0;

    // Asks for one backup file (".json") to restore; none when the user cancels.
    virtual QCoro::Task<std::optional<QString>> pickBackupFile() = 0;

    // The phone remote's screens; each completes when its screen closed. Without a shell nothing opens.
    virtual QCoro::Task<> openPhonePairingScreen(QString /*screenName*/) { co_return; }
    virtual QCoro::Task<> openRemoteControlScreen() { co_return; }
};
