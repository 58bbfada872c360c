#include "core/records/Movie.h"

bool Movie::nameSuggestsMultiAudio(const QString& name)
{
    const QString upper = name.toUpper();
    return upper.contains(u"MULTI") || upper.contains(u"DUAL") || upper.contains(u"TRUEFRENCH");
}

bool Movie::nameSuggestsSubtitles(const QString& name)
{
    // "MSUB" contains "SUB"; it is listed for what it means, not because it changes the outcome.
    const QString upper = name.toUpper();
    return upper.contains(u"VOST") || upper.contains(u"SUB");
}

Movie Movie::fromJson(const Json& object)
{
    if (!object.is_object())
        throw JsonReadError(QStringLiteral("Invalid provider data: movie is not an object"));
    Movie movie;
    movie.streamId = JsonRead::itemId(object, "stream_id");
    movie.name = JsonRead::text(object, "name");
    movie.icon = JsonRead::text(object, "stream_icon");
    movie.rating = JsonRead::textForm(object, "rating");
    movie.categoryId = JsonRead::textForm(object, "category_id");
    movie.containerExtension = JsonRead::text(object, "container_extension", QStringLiteral("mp4"));
    movie.tmdbId = JsonRead::optionalTextForm(object, "tmdb");
    movie.trailer = JsonRead::optionalTextForm(object, "trailer");
    movie.isAdult = JsonRead::flag(object, "is_adult");
    movie.multiAudio = nameSuggestsMultiAudio(movie.name);
    movie.hasSubtitles = nameSuggestsSubtitles(movie.name);
    return movie;
}
