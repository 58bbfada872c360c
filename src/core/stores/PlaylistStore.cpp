/*
 * Keeps the playlists as one JSON list in a preference. read() splits the text into elements, each
 * a decoded playlist or its raw text; the changing methods edit that value and hand it to write(),
 * which stores the whole list again. When a lock remapper is set, write() also compares the
 * catalog layout before and after the change and passes on a difference. The start-up migrations
 * work through the same load, add, update and remove calls, and parseXtreamLink() supplies the
 * configuration for a converted link.
 */
#include "core/stores/PlaylistStore.h"

#include "core/catalog/CatalogDatabase.h"
#include "core/catalog/CatalogLayout.h"
#include "core/log/AppLog.h"
#include "core/records/fields/FormQuery.h"
#include "platform/BoundedJson.h"
#include "platform/Clock.h"
#include "platform/JsonListElements.h"
#include "platform/PreferenceKeys.h"
#include "platform/PreferenceStore.h"

#include <QSet>
#include <QUrl>

#include <algorithm>

namespace {
const QString kLogTag = QStringLiteral("playlist");
}

// The stored list element by element, each either a playlist or the raw value of one that did not decode, in
// stored order: an unreadable element keeps its place and counts toward the limit.
struct PlaylistStore::Stored
{
    struct Element
    {
        std::optional<Playlist> playlist;
        // When playlist is empty: the element's text as stored, kept as text because it may be nested too deep
        // to be read or written as a value.
        QByteArray raw;
    };
    QList<Element> elements;
    // The value is there but is not a JSON list: it is set aside before the first write replaces it.
    bool unreadableValue = false;

    QList<Playlist> playlists() const
    {
        QList<Playlist> result;
        for (const Element& element : elements) {
            if (element.playlist)
                result.append(*element.playlist);
        }
        return result;
    }

    // The readable elements become the given playlists, in order, in the places the readable ones held; extra
    // playlists go to the end, and readable places left over are dropped.
    void replacePlaylists(const QList<Playlist>& playlists)
    {
        // With A, raw, B stored, the playlists X, Y, Z give X, raw, Y, Z, while X alone gives X,
        // raw. The old elements are moved from during the loop, so the list is built apart and
        // swapped in at the end.
        QList<Element> replaced;
        qsizetype next = 0;
        for (Element& element : elements) {
            if (!element.playlist)
                replaced.append(std::move(element));
            else if (next < playlists.size())
                replaced.append(Element { playlists[next++], {} });
        }
        for (; next < playlists.size(); ++next)
            replaced.append(Element { playlists[next], {} });
        elements = std::move(replaced);
    }
};

PlaylistStore::PlaylistStore(PreferenceStore& preferences, Clock& clock, QStringList blockedHostFragments)
    : m_preferences(preferences)
    , m_clock(clock)
    , m_blockedHostFragments(std::move(blockedHostFragments))
{
}

PlaylistStore::Stored PlaylistStore::read() const
{
    Stored stored;
    const QString key = PreferenceKeys::playlistsList.key();
    const std::optional<QString> text = m_preferences.getString(key);
    if (!text) {
        // A key that exists but gives no text holds something other than a string. It is flagged,
        // so that write() sets it aside instead of overwriting it.
        stored.unreadableValue = m_preferences.contains(key);
        return stored;
    }
    // Element by element, so that one element too deep to read (or not a playlist) hides none of the others.
    const QByteArray utf8 = text->toUtf8();
    // The views do not own their bytes, so utf8 has to stay alive until the loop below is done.
    const std::optional<QList<QByteArrayView>> elements = listElementTexts(utf8);
    if (!elements) {
        AppLog::log(kLogTag, QStringLiteral("stored playlists are not a JSON list; reading none"));
        stored.unreadableValue = true;
        return stored;
    }
    for (const QByteArrayView element : *elements) {
        try {
            stored.elements.append({ Playlist::fromJson(BoundedJson::parse(element)), {} });
        } catch (const std::exception& error) {
            AppLog::log(
                kLogTag, QStringLiteral("skipped an unreadable stored playlist: ") + AppException::messageOf(error));
            // The raw text is copied out of the view, because the result outlives the local buffer
            // the view points into.
            stored.elements.append({ std::nullopt, element.toByteArray() });
        }
    }
    return stored;
}

void PlaylistStore::write(const Stored& stored)
{
    // The caller's value already holds the change, so the old layout has to be read from the
    // preference again, before setString() replaces it. Without a remapper nobody needs the layout
    // and the second read is spared.
    const CatalogLayout before = m_lockRemapper ? CatalogLayout::of(read().playlists()) : CatalogLayout();
    const QString key = PreferenceKeys::playlistsList.key();
    if (stored.unreadableValue) {
        const QString aside = m_preferences.setAside(key);
        AppLog::log(kLogTag, QStringLiteral("kept the unreadable stored playlists as ") + aside);
    }
    // The text is joined by hand because a raw element may be nested too deep to pass through a
    // JSON value. A size above 1 means that something follows the opening bracket, so the comma
    // comes from the second element on; no elements at all give "[]".
    QByteArray list = "[";
    for (const Stored::Element& element : stored.elements) {
        if (list.size() > 1)
            list += ',';
        list += element.playlist ? QByteArray::fromStdString(element.playlist->toJson().dump()) : element.raw;
    }
    list += ']';
    m_preferences.setString(key, QString::fromUtf8(list));
    // The remapper is told after the new list is stored, so the list is already in force when it
    // runs.
    if (m_lockRemapper) {
        const CatalogLayout after = CatalogLayout::of(stored.playlists());
        if (after != before)
            m_lockRemapper->remapLockedCategories(before, after);
    }
}

bool PlaylistStore::readsWhole(QByteArrayView utf8)
{
    // The splitting and decoding are those of read(), but here a single element that fails refuses
    // the whole text, where read() would keep it raw. An empty list passes.
    const std::optional<QList<QByteArrayView>> elements = listElementTexts(utf8);
    if (!elements || elements->size() > maxPlaylists)
        return false;
    try {
        for (const QByteArrayView element : *elements)
            Playlist::fromJson(BoundedJson::parse(element));
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

QList<Playlist> PlaylistStore::load() const
{
    return read().playlists();
}

void PlaylistStore::save(const QList<Playlist>& playlists)
{
    // The stored value is read first even though the playlists are replaced, because the raw
    // elements and the mark of an unreadable value must reach write().
    Stored stored = read();
    stored.replacePlaylists(playlists);
    write(stored);
}

std::optional<Playlist> PlaylistStore::active()
{
    const QList<Playlist> playlists = load();
    if (playlists.isEmpty())
        return std::nullopt;
    for (const Playlist& playlist : playlists) {
        if (playlist.isActive)
            return playlist;
    }
    // The choice is stored, so the next call finds a marked playlist and writes nothing. This is
    // why a method that looks like a plain query is not const.
    setActive(playlists.first().id);
    // The list in hand was loaded before the mark was stored, so the returned copy is marked
    // separately.
    Playlist first = playlists.first();
    first.isActive = true;
    return first;
}

void PlaylistStore::setActive(const QString& id)
{
    Stored stored = read();
    for (Stored::Element& element : stored.elements) {
        // One pass both sets and clears the marks, so two playlists with different ids cannot both
        // stay active.
        if (element.playlist)
            element.playlist->isActive = element.playlist->id == id;
    }
    write(stored);
}

void PlaylistStore::update(const Playlist& playlist)
{
    Stored stored = read();
    for (Stored::Element& element : stored.elements) {
        if (element.playlist && element.playlist->id == playlist.id) {
            element.playlist = playlist;
            write(stored);
            return;
        }
    }
}

bool PlaylistStore::add(Playlist playlist)
{
    Stored stored = read();
    if (stored.elements.size() >= maxPlaylists)
        return false;
    // The readable playlists are asked, not the elements: a list holding nothing but raw elements
    // still makes the new playlist active. Otherwise the caller's isActive is stored as given.
    if (stored.playlists().isEmpty())
        playlist.isActive = true;
    stored.elements.append({ std::move(playlist), {} });
    write(stored);
    return true;
}

void PlaylistStore::remove(const QString& id)
{
    Stored stored = read();
    bool removedActive = false;
    stored.elements.removeIf([&](const Stored::Element& element) {
        if (!element.playlist || element.playlist->id != id)
            return false;
        // The result is gathered over all matches, so a later inactive playlist with the same id
        // does not undo the finding that the active one went.
        removedActive = removedActive || element.playlist->isActive;
        return true;
    });
    // With A active and removed from A, B, C, B becomes active and C is cleared. When an inactive
    // playlist goes, the marks stay as they are.
    if (removedActive) {
        bool first = true;
        for (Stored::Element& element : stored.elements) {
            if (element.playlist) {
                element.playlist->isActive = first;
                first = false;
            }
        }
    }
    write(stored);
}

void PlaylistStore::setEnabled(const QString& id, bool enabled)
{
    Stored stored = read();
    for (Stored::Element& element : stored.elements) {
        if (element.playlist && element.playlist->id == id)
            element.playlist->enabled = enabled;
    }
    write(stored);
}

QString PlaylistStore::newPlaylistId() const
{
    // Two playlists made within one millisecond would otherwise share an id, and every lookup by id would find
    // the first; so would one made now and one stored under a clock that has since gone back.
    QSet<QString> taken;
    for (const Playlist& playlist : read().playlists())
        taken.insert(playlist.id);
    // If the clock says 1000 and 1000 was the last number issued, the search starts at 1001; if
    // pl_1001 is stored, the id becomes pl_1002. A clock that went back therefore cannot repeat an
    // earlier number.
    qint64 candidate = std::max(m_clock.nowMs(), m_lastIssuedIdMs + 1);
    while (taken.contains(QStringLiteral("pl_") + QString::number(candidate)))
        ++candidate;
    // The number is remembered before the playlist is stored, so a second call made before add()
    // still gives a different id.
    m_lastIssuedIdMs = candidate;
    return QStringLiteral("pl_") + QString::number(candidate);
}

bool PlaylistStore::migrateLegacyConfig()
{
    // A stored element stops the migration even when it is unreadable. A value that is not a list
    // has no elements and does not stop it; add() then has it set aside through write().
    if (!read().elements.isEmpty())
        return false;
    const std::optional<QString> legacy = m_preferences.getString(PreferenceKeys::xtreamConfig.key());
    if (!legacy)
        return false;
    try {
        const std::optional<Json> object = JsonRead::parseText(*legacy);
        if (!object || !object->is_object())
            return false;
        const PlaylistConfig config = PlaylistConfig::fromJson(*object);
        Playlist playlist;
        playlist.id = newPlaylistId();
        playlist.name = config.name.isEmpty() ? legacyDefaultName : config.name;
        playlist.config = config;
        playlist.addedAt = m_clock.now();
        playlist.isActive = true;
        playlist.enabled = true;
        // The list was found empty above, so add() cannot refuse for the limit. The old
        // configuration is removed after the new list is stored; when decoding throws before this
        // point, it stays for another try.
        add(playlist);
        m_preferences.remove(PreferenceKeys::xtreamConfig.key());
        return true;
    } catch (const std::exception& error) {
        AppLog::log(kLogTag, QStringLiteral("legacy configuration not migrated: ") + AppException::messageOf(error));
        return false;
    }
}

QCoro::Task<> PlaylistStore::removeBlockedPlaylists(CatalogDatabase& database)
{
    // The loop walks its own copy, because remove() rewrites the stored list and other operations
    // may run while the coroutine is suspended. The database is held by reference across those
    // suspensions and must outlive the task.
    const QList<Playlist> playlists = load();
    for (const Playlist& playlist : playlists) {
        QString server = playlist.config.server;
        if (server.endsWith(QLatin1Char('/')))
            server.chop(1);
        server = server.toLower();
        // A fragment may match anywhere in the server text. The server has been lowered but the
        // fragments are compared as given, so they must be supplied in lower case.
        const bool blocked = std::any_of(m_blockedHostFragments.begin(), m_blockedHostFragments.end(),
            [&](const QString& fragment) { return server.contains(fragment); });
        if (!blocked)
            continue;
        remove(playlist.id);
        co_await database.clearCatalog();
    }
}

void PlaylistStore::convertM3uXtreamLinks()
{
    const QList<Playlist> playlists = load();
    for (const Playlist& playlist : playlists) {
        if (!playlist.config.isM3u() || !playlist.config.server.contains(QStringLiteral("get.php")))
            continue;
        // update() looks the playlist up by id, so the copy has to carry the same one. A link that
        // yields no configuration leaves its playlist as it was.
        if (const std::optional<PlaylistConfig> config = parseXtreamLink(playlist.config.server))
            update(playlist.copyWith(std::nullopt, *config));
    }
}

std::optional<PlaylistConfig> parseXtreamLink(const QString& url)
{
    // Strict mode refuses characters that are not allowed in a URL, so white space around a pasted
    // link is cut off first.
    const QUrl parsed(url.trimmed(), QUrl::StrictMode);
    // A text without a scheme can still be a valid relative URL, so validity alone does not prove
    // that there is a server to connect to.
    if (!parsed.isValid() || parsed.scheme().isEmpty() || parsed.host().isEmpty())
        return std::nullopt;
    const std::optional<QString> username = formQueryValue(parsed, QStringLiteral("username"));
    const std::optional<QString> password = formQueryValue(parsed, QStringLiteral("password"));
    if (!username || !password)
        return std::nullopt;
    const QString scheme = parsed.scheme().toLower();
    const QString host = parsed.host().toLower();
    QString server = scheme + QStringLiteral("://") + host;
    // QUrl keeps a port that repeats the scheme's default; only a port that changes something is kept.
    const int port = parsed.port();
    const int defaultPort = scheme == QStringLiteral("http") ? 80 : scheme == QStringLiteral("https") ? 443 : -1;
    // port() is -1 when the link names none. Under http, 8080 is appended and 80 is not; under
    // https, 80 is appended. A scheme other than these two has no default here, so a port it names
    // is kept.
    if (port >= 0 && port != defaultPort)
        server += QLatin1Char(':') + QString::number(port);
    PlaylistConfig config;
    config.name = host;
    config.server = server;
    config.username = *username;
    config.password = *password;
    return config;
}
