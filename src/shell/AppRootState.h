#pragma once

#include "core/PlaylistConfig.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

class PlaylistClient;
class StartupSteps;

// The state behind the root screen: the active playlist's configuration, its name and the catalog source built
// for it, and whether the start-up sequence is still running. The root screen shows the splash, the
// add-playlist screen or the home screen from it and rebuilds on changed().
class AppRootState : public QObject
{
    Q_OBJECT
public:
    enum class Screen { splash, addPlaylist, home };

    explicit AppRootState(StartupSteps& steps, QObject* parent = nullptr);
    ~AppRootState() override;

    // Runs the start-up sequence: the steps in their fixed order under one guard. An error that escapes an
    // awaited step ends the sequence silently; what was restored so far stays. Loading ends either way.
    QCoro::Task<> startUp();

    bool loading() const { return m_loading; }
    const std::optional<PlaylistConfig>& config() const { return m_config; }
    const std::optional<QString>& playlistName() const { return m_playlistName; }
    const std::shared_ptr<PlaylistClient>& client() const { return m_client; }
    // The screen the root shows now.
    Screen screen() const;

Q_SIGNALS:
    // Something the root screen shows changed; it rebuilds.
    void changed();

private:
    QCoro::Task<> runSteps();

    StartupSteps& m_steps;
    std::optional<PlaylistConfig> m_config;
    std::optional<QString> m_playlistName;
    bool m_loading = true;
    std::shared_ptr<PlaylistClient> m_client;
};
