/*
 * Turns one catalog row into a Movie, LiveChannel, Series or Category. Each reader names its
 * columns and passes them to a few typed helpers, which decide what a NULL becomes and refuse a
 * value of another type. The readers keep no state, and one bad column fails the whole record.
 */
#include "core/catalog/CatalogRowReaders.h"

namespace {

QVariant column(const CatalogRow& row, const char* name)
{
    return row.value(QLatin1String(name));
}

[[noreturn]] void wrongType(const char* name)
{
    throw AppException(
        QStringLiteral("Catalog row: column %1 holds a value of the wrong type").arg(QLatin1String(name)));
}

// Checks the type before converting, because QVariant::toLongLong would turn a text such as "abc"
// into 0 without a word.
qint64 integer(const CatalogRow& row, const char* name)
{
    const QVariant value = column(row, name);
    if (value.isNull())
        return 0;
    if (value.typeId() != QMetaType::LongLong && value.typeId() != QMetaType::Int)
        wrongType(name);
    return value.toLongLong();
}

// Keeps NULL apart from an empty text: NULL gives nullopt, "" gives a present, empty value.
std::optional<QString> optionalText(const CatalogRow& row, const char* name)
{
    const QVariant value = column(row, name);
    if (value.isNull())
        return std::nullopt;
    if (value.typeId() != QMetaType::QString)
        wrongType(name);
    return value.toString();
}

// The fallback replaces NULL alone. A stored "" in container_ext stays "" and does not become
// "mp4".
QString text(const CatalogRow& row, const char* name, const QString& fallback = {})
{
    return optionalText(row, name).value_or(fallback);
}

} // namespace

Movie movieFromRow(const CatalogRow& row)
{
    Movie movie;
    movie.streamId = integer(row, "stream_id");
    movie.name = text(row, "name");
    movie.icon = text(row, "icon");
    movie.rating = text(row, "rating");
    movie.categoryId = text(row, "category_id");
    movie.containerExtension = text(row, "container_ext", QStringLiteral("mp4"));
    // Read as optional, so that a movie without an id differs from one whose id is "".
    movie.tmdbId = optionalText(row, "tmdb_id");
    return movie;
}

LiveChannel liveChannelFromRow(const CatalogRow& row)
{
    LiveChannel channel;
    channel.streamId = integer(row, "stream_id");
    channel.name = text(row, "name");
    channel.icon = text(row, "icon");
    channel.epgChannelId = text(row, "epg_id");
    channel.categoryId = text(row, "category_id");
    return channel;
}

Series seriesFromRow(const CatalogRow& row)
{
    Series series;
    series.seriesId = integer(row, "series_id");
    series.name = text(row, "name");
    series.cover = text(row, "cover");
    series.plot = text(row, "plot");
    series.cast = text(row, "cast_info");
    series.genre = text(row, "genre");
    series.rating = text(row, "rating");
    series.categoryId = text(row, "category_id");
    series.tmdbId = optionalText(row, "tmdb_id");
    return series;
}

Category categoryFromRow(const CatalogRow& row)
{
    Category category;
    category.id = text(row, "id");
    category.name = text(row, "name");
    category.parentId = integer(row, "parent_id");
    return category;
}
