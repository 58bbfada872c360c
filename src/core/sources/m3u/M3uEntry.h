#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

enum class M3uKind { live, movie, series };

// A season-and-episode mark in a title, such as "S01E02" or "s1 e4".
struct EpisodeMark
{
    qsizetype start = 0; // where the mark begins in the title
    int season = 0;
    int episode = 0;
};

// One "#EXTINF" entry of an M3U playlist. Its id everywhere in the catalog is its position in the parsed list.
struct M3uEntry
{
    QString title;
    QString url;
    QString group; // "group-title", or ""
    QString logo; // "tvg-logo", or ""
    QString tvgId; // "tvg-id", or ""
    QString country; // code in front of the group title, else "tvg-country", else ""

    // By the address's kind path, then a season-and-episode mark in the title, then the group title, then the
    // file extension; live otherwise.
    M3uKind kind() const;

    friend bool operator==(const M3uEntry&, const M3uEntry&) = default;
};

using M3uEntryList = QList<M3uEntry>;

// What the group title alone says of its entries' kind ("series", "série"; "movie", "vod", "film", "cinema").
std::optional<M3uKind> kindOfGroupTitle(const QString& group);
// M3uEntry::kind with the group's verdict computed once per group.
M3uKind classifyM3uEntry(const M3uEntry& entry, const std::optional<M3uKind>& groupKind);
// The kind that a path segment of the address names, when one does: the first rule of M3uEntry::kind, which
// decides the kind of nearly every entry of a provider's playlist without its title or group.
std::optional<M3uKind> kindOfAddressPath(QStringView url);
// M3uEntry::kind of an entry whose address names no kind and whose title has no season-and-episode mark, with
// the group's verdict given.
M3uKind kindOfUnmarkedEntry(const M3uEntry& entry, const std::optional<M3uKind>& groupKind);

// The first "[sS](\d{1,2})\s*[eE](\d{1,3})" in the title, found with a plain scan.
std::optional<EpisodeMark> findEpisodeMark(QStringView title);

// The lower-case text after the last "." of the address's path when that "." follows its last "/"; else "".
// A query or fragment is not part of the path.
QString urlExtension(QStringView url);

// "live", "movie" or "series".
QString kindName(M3uKind kind);
