#include "core/records/Series.h"

Series Series::fromJson(const Json& object)
{
    if (!object.is_object())
        throw JsonReadError(QStringLiteral("Invalid provider data: series is not an object"));
    Series series;
    series.seriesId = JsonRead::itemId(object, "series_id");
    series.name = JsonRead::text(object, "name");
    series.cover = JsonRead::text(object, "cover");
    series.plot = JsonRead::text(object, "plot");
    series.cast = JsonRead::text(object, "cast");
    series.director = JsonRead::text(object, "director");
    series.genre = JsonRead::text(object, "genre");
    series.releaseDate = JsonRead::member(object, "release_date") ? JsonRead::text(object, "release_date")
                                                                  : JsonRead::text(object, "releaseDate");
    series.rating = JsonRead::textForm(object, "rating");
    series.categoryId = JsonRead::textForm(object, "category_id");
    series.backdropPaths = JsonRead::stringList(object, "backdrop_path");
    series.tmdbId = JsonRead::optionalTextForm(object, "tmdb");
    series.youtubeTrailer = JsonRead::optionalTextForm(object, "youtube_trailer");
    return series;
}
