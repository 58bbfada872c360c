// A data folder for the program itself, as a user leaves it after the first screens: the disclaimer accepted and
// one Xtream Codes playlist on a provider at a loopback port, nothing synchronised yet.
//   bench_seed_app_folder <folder> <port>
// The folder is emptied first. Its support, cache and documents folders are AppFolders::under(<folder>); the
// runner points the program's standard locations at them.
#include "core/records/playlists/Playlist.h"
#include "core/stores/PlaylistStore.h"
#include "platform/AppFolders.h"
#include "platform/PreferenceKeys.h"
#include "platform/PreferenceStore.h"
#include "shell/services/AppServices.h"
#include "shell/ui/root/GuardedApplication.h"

#include <QDateTime>
#include <QDir>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <folder> <port>\n", argv[0]);
        return 2;
    }
    GuardedApplication app(argc, argv);
    const QString root = QString::fromLocal8Bit(argv[1]);
    QDir(root).removeRecursively();
    QDir().mkpath(root);
    const AppFolders folders = AppFolders::under(root);
    folders.ensureExist();

    AppServices services(folders);
    services.preferences().setBool(PreferenceKeys::disclaimerAccepted.key(), true);
    PlaylistStore store(services.preferences(), services.clock());
    Playlist playlist;
    playlist.id = QStringLiteral("pl_1");
    playlist.name = QStringLiteral("Bench");
    playlist.config
        = { QStringLiteral("Bench"), QStringLiteral("http://127.0.0.1:%1").arg(QString::fromLocal8Bit(argv[2])),
              QStringLiteral("bench"), QStringLiteral("bench") };
    playlist.addedAt = QDateTime::currentDateTime();
    store.add(playlist);
    std::printf("seeded\n");
    return 0;
}
