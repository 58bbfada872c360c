/*
 * Turns one title object of the service's JSON into an EnrichedTitle. The helpers read one member
 * each: a missing one yields a default or nothing, one of the wrong kind throws. The reader
 * catches whatever is thrown and returns none, so a caller gets a title read to the end or no
 * title at all.
 */
#include "enrichment/EnrichedTitle.h"

#include "enrichment/ServiceJson.h"

#include <stdexcept>

namespace {

using ServiceJson::Json;

// The integer of a date's first four characters; 0 when there are fewer or they are not digits.
int yearOfDate(const QString& date)
{
    if (date.size() < 4)
        return 0;
    bool ok = false;
    const int year = date.left(4).toInt(&ok);
    return ok ? year : 0;
}

QString text(const Json& object, const char* key)
{
    // An object or array is refused here, before scalarText sees it, so it fails the title instead
    // of passing for a missing text.
    const auto it = object.find(key);
    if (it != object.end() && it->is_structured())
        throw std::domain_error("text expected");
    return ServiceJson::scalarText(object, key).value_or(QString());
}

// Unlike text(), this keeps a missing member distinct from an empty one, for fields where the
// difference is passed on.
std::optional<QString> optionalText(const Json& object, const char* key)
{
    const auto it = object.find(key);
    if (it != object.end() && it->is_structured())
        throw std::domain_error("text expected");
    return ServiceJson::scalarText(object, key);
}

double real(const Json& object, const char* key)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return 0;
    // A number written as a string, such as "7.5", throws, and so does true or false.
    if (!it->is_number())
        throw std::domain_error("number expected");
    return it->get<double>();
}

// The pointer leads into the given object and is valid while that object lives unchanged. Null
// means missing; an empty list gives a pointer to it.
const Json* list(const Json& object, const char* key)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return nullptr;
    if (!it->is_array())
        throw std::domain_error("list expected");
    return &*it;
}

} // namespace

std::optional<EnrichedTitle> EnrichedTitle::fromJson(const Json& object)
{
    if (!object.is_object())
        return std::nullopt;
    try {
        EnrichedTitle title;
        title.tmdbId = ServiceJson::wholeNumber(object, "tmdb_id").value_or(0);
        title.language = optionalText(object, "language").value_or(QStringLiteral("en-US"));
        // Anything but exactly "tv", a missing media_type included, makes the title a movie.
        const bool series = text(object, "media_type") == QLatin1String("tv");
        title.kind = series ? QStringLiteral("tvSeries") : QStringLiteral("movie");
        const QString imdbId = text(object, "imdb_id");
        // Needs tmdbId and series, so both are read first. Without an IMDb id, number 603 gives
        // "tmdb:t:603" for a series and "tmdb:m:603" for a movie.
        title.id = !imdbId.isEmpty()
            ? imdbId
            : QStringLiteral("tmdb:%1:%2").arg(series ? QLatin1Char('t') : QLatin1Char('m')).arg(title.tmdbId);
        title.title = text(object, "title");
        title.posterUrl = optionalText(object, "poster_url");
        title.year = yearOfDate(text(object, "release_date"));
        const QString status = text(object, "status");
        // A series with any other status keeps endYear empty, even when the answer carries an
        // end_date.
        if (series && (status == QLatin1String("Ended") || status == QLatin1String("Canceled")))
            title.endYear = yearOfDate(text(object, "end_date"));
        title.rating = real(object, "rating");
        title.voteCount = ServiceJson::wholeNumber(object, "vote_count").value_or(0);
        title.overview = optionalText(object, "overview");
        if (const Json* genres = list(object, "genres")) {
            for (const Json& genre : *genres) {
                if (genre.is_structured())
                    throw std::domain_error("text expected");
                // A string is taken directly because dump() would put it in quotes. Numbers and
                // booleans go in as their JSON text, so 18 becomes "18"; null becomes empty and is
                // dropped below.
                const QString name = genre.is_string()
                    ? ServiceJson::fromUtf8(genre.get_ref<const std::string&>())
                    : (genre.is_null() ? QString() : ServiceJson::fromUtf8(genre.dump()));
                if (!name.isEmpty())
                    title.genres.append(name);
            }
        }
        const qint64 minutes = ServiceJson::wholeNumber(object, "runtime_minutes").value_or(0);
        // Zero or a negative runtime counts as unknown and leaves the field empty; 116 minutes
        // become 6960 seconds.
        if (minutes >= 1)
            title.runtimeSeconds = minutes * 60;
        title.director = text(object, "director");
        if (const Json* cast = list(object, "cast")) {
            for (const Json& member : *cast) {
                if (!member.is_object())
                    throw std::domain_error("object expected");
                // Filled by position in the field order of CastMember. A member without a name is
                // left out, whereas one that is not an object fails the whole title.
                CastMember read { text(member, "name"), text(member, "character"), text(member, "profile_url") };
                if (!read.name.isEmpty())
                    title.cast.append(std::move(read));
            }
        }
        title.certification = text(object, "certification");
        return title;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}
