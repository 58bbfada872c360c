#pragma once

#include "core/records/playlists/Playlist.h"

#include <QByteArrayView>
#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class CatalogDatabase;
class ParentalLockRemapper;
class Clock;
class PreferenceStore;

// The saved playlists: the preference "playlists_list", the JSON text of a list of playlists in the order they
// were added, at most ten, normally exactly one active. Nothing is kept in memory: every operation reads the
// list and, when it changes it, writes it whole. Operations run synchronously on the event loop, so two of
// them never interleave.
//
// An element that does not decode as a playlist is skipped and logged, and written back unchanged in its place
// by every later save; it still counts toward the ten. One damaged element never hides or erases the others. A
// stored value that is not a JSON list at all is kept as "playlists_list.unreadable" before anything replaces it.
class PlaylistStore
{
public:
    static constexpr int maxPlaylists = 10;
    static inline const QString legacyDefaultName = QStringLiteral("My IPTV");

    // blockedHostFragments: playlists whose server contains one are removed at start-up.
    PlaylistStore(PreferenceStore& preferences, Clock& clock, QStringList blockedHostFragments = {});

    // Told of every write that moves a playlist or changes the active one, so that stored category ids (the
    // parental locks) keep naming the same playlist's categories.
    void setLockRemapper(ParentalLockRemapper* remapper) { m_lockRemapper = remapper; }

    // The readable playlists in stored order; empty when the value is missing or not a JSON list.
    QList<Playlist> load() const;
    // Writes the list; unreadable elements still stored keep their places among them.
    void save(const QList<Playlist>& playlists);
    // The first active playlist; when none is marked, the first is marked (and stored) and returned.
    std::optional<Playlist> active();
    // Marks the playlists with that id active and clears every other mark (an unknown id clears all).
    void setActive(const QString& id);
    // Replaces the first playlist with the same id; nothing is written when there is none.
    void update(const Playlist& playlist);
    // False, writing nothing, when ten or more elements are stored (unreadable ones count). The first readable
    // playlist is stored active.
    bool add(Playlist playlist);
    // Removes every playlist with the id. When the active one went, the first remaining becomes active.
    void remove(const QString& id);
    void setEnabled(const QString& id, bool enabled);

    // Whether utf8, as a restore would store it, reads whole: a JSON list of at most ten elements, each a playlist.
    static bool readsWhole(QByteArrayView utf8);

    // "pl_" + milliseconds since the epoch, moved on past the ids already stored or already issued by this store
    // so that no two playlists share one.
    QString newPlaylistId() const;

    // Start-up migrations, in this order.
    // A single configuration kept under "xtream_config" by old versions becomes the first playlist.
    bool migrateLegacyConfig();
    // Removes the playlists of blocked hosts, clearing the catalog after each. Throws the database's SqliteError
    // when a clear fails (the playlist is removed already; later ones stay for the next start).
    QCoro::Task<> removeBlockedPlaylists(CatalogDatabase& database);
    // M3U playlists whose address is a get.php link with credentials become Xtream Codes playlists.
    void convertM3uXtreamLinks();

private:
    struct Stored;
    Stored read() const;
    void write(const Stored& stored);

    PreferenceStore& m_preferences;
    Clock& m_clock;
    mutable qint64 m_lastIssuedIdMs = 0;
    QStringList m_blockedHostFragments;
    ParentalLockRemapper* m_lockRemapper = nullptr;
};

// Reads an Xtream Codes link such as a get.php playlist address: the "username" and "password" query values,
// and scheme://host with the port only when the link names one that is not the scheme's default. The name is
// the host. Nothing when either credential is missing or the text is not an address.
std::optional<PlaylistConfig> parseXtreamLink(const QString& url);
