/*
 * Builds a Series from one provider JSON object, field by field through the JsonRead helpers. The
 * first value that breaks its helper's rule throws JsonReadError, so a caller gets a complete
 * record or none.
 */
#include "core/records/Series.h"

Series Series::fromJson(const Json& object)
{
    if (!object.is_object())
        throw JsonReadError(QStringLiteral("Invalid provider data: series is not an object"));
    Series series;
    series.seriesId = JsonRead::itemId(object, "series_id");
    series.name = JsonRead::textOrNumber(object, "name");
    series.cover = JsonRead::textOrNumber(object, "cover");
    series.plot = JsonRead::textOrNumber(object, "plot");
    series.cast = JsonRead::textOrNumber(object, "cast");
    series.director = JsonRead::textOrNumber(object, "director");
    series.genre = JsonRead::textOrNumber(object, "genre");
    // A null "release_date" counts as missing here, so "releaseDate" is read instead; an empty
    // string counts as present and stays the release date.
    series.releaseDate = JsonRead::member(object, "release_date") ? JsonRead::textOrNumber(object, "release_date")
                                                                  : JsonRead::textOrNumber(object, "releaseDate");
    series.rating = JsonRead::textForm(object, "rating");
    series.categoryId = JsonRead::textForm(object, "category_id");
    series.backdropPaths = JsonRead::stringListOrEmptyText(object, "backdrop_path");
    series.tmdbId = JsonRead::optionalTextForm(object, "tmdb");
    series.youtubeTrailer = JsonRead::optionalTextForm(object, "youtube_trailer");
    return series;
}
