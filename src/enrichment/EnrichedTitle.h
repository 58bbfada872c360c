#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <nlohmann/json_fwd.hpp>

#include <optional>

// One member of a title's cast.
struct CastMember
{
    QString name;
    QString character;
    QString profileUrl;
};

// A title's metadata from the enrichment service ("/v1/enrich").
struct EnrichedTitle
{
    // The IMDb id when there is one, else "tmdb:t:<n>" for a series or "tmdb:m:<n>" otherwise.
    QString id;
    qint64 tmdbId = 0;
    QString language = QStringLiteral("en-US");
    QString kind = QStringLiteral("movie"); // "tvSeries" or "movie"
    QString title;
    std::optional<QString> posterUrl;
    int year = 0;
    std::optional<int> endYear; // only for a series that has ended or was cancelled
    double rating = 0;
    qint64 voteCount = 0;
    std::optional<QString> overview;
    QStringList genres;
    std::optional<qint64> runtimeSeconds;
    QString director;
    QList<CastMember> cast;
    QString certification;

    // Reads a title object; nothing when a number, list or object member has another type than expected (a
    // text member may be any scalar).
    static std::optional<EnrichedTitle> fromJson(const nlohmann::ordered_json& object);

    bool operator==(const EnrichedTitle&) const = default;
};

inline bool operator==(const CastMember& a, const CastMember& b)
{
    return a.name == b.name && a.character == b.character && a.profileUrl == b.profileUrl;
}
