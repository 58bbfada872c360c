#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// One row of a folder as the file picker shows it.
struct FolderEntry
{
    QString name;
    // Absolute.
    QString path;
    bool isFolder = false;
    // In bytes; 0 for a folder.
    qint64 size = 0;
};

// What reading one folder found: its sub-folders, then the files that match the wildcards, each group in the order
// of the interface language (case ignored, numbers by value: "Episode 2" before "Episode 10"). Hidden entries are
// left out, as a file browser does by default. Reads the disk on the calling thread.
struct FolderListing
{
    enum class State {
        listed,
        // Nothing in it at all.
        empty,
        // Files, but none the wildcards let through (and no sub-folder).
        noMatch,
        // Gone, not a folder, or not ours to read.
        unreadable,
    };

    QString folder;
    State state = State::listed;
    QList<FolderEntry> entries;

    // Empty patterns let every file through.
    static FolderListing read(const QString& folder, const QStringList& patterns);
};

// The wildcards of a filter written as file browsers write them: "Backups (*.json)" gives {"*.json"}, "M3U playlists
// (*.m3u *.m3u8)" both, and a filter without brackets is itself the list ("*.m3u *.txt").
QStringList filterPatterns(const QString& nameFilter);

// Where a picker opens: folder when it is one, otherwise the home folder.
QString startingFolder(const QString& folder);

// The folder above folder, or an empty string at the top of the file system.
QString parentFolder(const QString& folder);
