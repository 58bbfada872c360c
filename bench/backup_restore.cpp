// A backup and a restore of 5 profiles with 500 history entries each and 10 playlists, beside writing the same
// bytes with one atomic file write (the least a backup or a restore can cost). Prints one line of figures.
//
// The three write through QSaveFile, which flushes the file to the disk (fdatasync) before it renames it into
// place: the anchor does the same durable write as a backup and a restore, so the ratios compare work, not
// durability.
#include "platform/Clock.h"
#include "platform/PreferenceStore.h"
#include "settings/StoredRecordsCheck.h"
#include "settings/backup/BackupService.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

void fill(PreferenceStore& store)
{
    QString playlists = QStringLiteral("[");
    for (int i = 0; i < 10; ++i) {
        playlists += QStringLiteral("%1{\"id\":\"p%2\",\"name\":\"Playlist %2\",\"config\":{\"name\":\"Playlist %2\","
                                    "\"server\":\"http://tv%2.example.test:8080\",\"username\":\"user%2\","
                                    "\"password\":\"secret%2\"},\"enabled\":true}")
                         .arg(i ? QStringLiteral(",") : QString())
                         .arg(i);
    }
    store.setString(QStringLiteral("playlists_list"), playlists + QLatin1Char(']'));
    QStringList profiles;
    for (int p = 0; p < 5; ++p) {
        const QString id = QStringLiteral("profile%1").arg(p);
        profiles
            << QStringLiteral("{\"id\":\"%1\",\"name\":\"Viewer %1\",\"avatar\":\"🦊\",\"isKid\":false}").arg(id);
        QStringList history;
        QStringList favorites;
        for (int i = 0; i < 500; ++i) {
            history << QStringLiteral("{\"title\":\"Film number %1\",\"url\":\"http://tv.example.test:8080/movie/u/p/"
                                      "%1.mkv\",\"type\":\"movie\",\"icon\":\"http://img.example.test/%1.jpg\","
                                      "\"positionMs\":%2,\"durationMs\":7200000,\"watchedAt\":1700000000000}")
                           .arg(i)
                           .arg(i * 1000);
            if (i < 50)
                favorites
                    << QStringLiteral("{\"name\":\"Channel %1\",\"url\":\"http://tv.example.test/live/%1\"}").arg(i);
        }
        store.setStringList(id + QStringLiteral("_watch_history"), history);
        store.setStringList(id + QStringLiteral("_favorites"), favorites);
    }
    store.setStringList(QStringLiteral("profiles_list"), profiles);
    store.setDouble(QStringLiteral("player_volume"), 80.0);
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    PreferenceStore store(dir.filePath(QStringLiteral("preferences.json")));
    fill(store);
    BackupService backup(store, Clock::system(), dir.filePath(QStringLiteral("documents")));

    constexpr int rounds = 15;
    std::vector<double> backups, restores, anchors;
    QString path;
    qint64 bytes = 0;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer timer;
        timer.start();
        path = backup.createBackup();
        backups.push_back(timer.nsecsElapsed() / 1e6);

        timer.restart();
        if (!backup.restoreBackup(path, StoredRecordsCheck())) {
            std::fprintf(stderr, "restore failed\n");
            return 1;
        }
        restores.push_back(timer.nsecsElapsed() / 1e6);

        QFile file(path);
        file.open(QIODevice::ReadOnly);
        const QByteArray text = file.readAll();
        bytes = text.size();
        timer.restart();
        QSaveFile plain(dir.filePath(QStringLiteral("plain.json")));
        plain.open(QIODevice::WriteOnly);
        plain.write(text);
        plain.commit();
        anchors.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::printf("backup_ms=%.2f restore_ms=%.2f anchor_write_ms=%.2f bytes=%lld profiles=5 history=500 playlists=10\n",
        median(backups), median(restores), median(anchors), static_cast<long long>(bytes));
    return 0;
}
