#pragma once

#include <QString>

// The app's own folders. Everything the app writes lives under one of these; tests point all three at a
// temporary folder so they never touch the real ones.
struct AppFolders
{
    QString support; // catalog database, log file, preferences
    QString cache; // list caches
    QString documents; // backups and saved media

    // The platform's standard locations for this app.
    static AppFolders standard();
    // support/, cache/ and documents/ under one root.
    static AppFolders under(const QString& root);

    // Creates the folders that do not exist yet.
    void ensureExist() const;
};
