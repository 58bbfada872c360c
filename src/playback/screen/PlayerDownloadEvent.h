#pragma once

#include <QString>

#include <optional>

// One event of the download manager's progress, as the player reads it for its saving button.
struct PlayerDownloadEvent
{
    // cancelled: the user stopped it elsewhere (the saved-content screen); nothing to report.
    enum class Kind { progress, done, failed, paused, cancelled };

    QString id; // the download id (of the URL being saved)
    Kind kind = Kind::progress;
    double fraction = 0; // 0..1; 0 while the length is unknown
    std::optional<QString> error; // a failure's text
};
