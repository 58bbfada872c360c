/*
 * Builds typed catalog records from database rows, column by column. Each record function goes
 * through the small typed readers at the top, which settle in one place what a NULL gives and
 * refuse a value of another type, so a bad column stops the whole record instead of leaving it
 * half filled.
 */
#include "core/CatalogRows.h"

#include "platform/AppException.h"

namespace {

[[noreturn]] void wrongType(const QString& column)
{
    throw AppException(QStringLiteral("Catalog row: unexpected value type in column %1").arg(column));
}

// Only a 64-bit integer passes: a text such as "12" throws instead of being converted. NULL is
// tested first, because a null value need not carry the expected type.
qint64 integerOf(const CatalogRow& row, const QString& column)
{
    const QVariant value = row.value(column);
    if (value.isNull())
        return 0;
    if (value.typeId() != QMetaType::LongLong)
        wrongType(column);
    return value.toLongLong();
}

// Keeps NULL apart from a stored empty text: the first gives nullopt, the second "".
std::optional<QString> optionalTextOf(const CatalogRow& row, const QString& column)
{
    const QVariant value = row.value(column);
    if (value.isNull())
        return std::nullopt;
    if (value.typeId() != QMetaType::QString)
        wrongType(column);
    return value.toString();
}

// For fields where NULL and "" mean the same; both come back empty.
QString textOf(const CatalogRow& row, const QString& column)
{
    return optionalTextOf(row, column).value_or(QString());
}

} // namespace

Movie movieFromRow(const CatalogRow& row)
{
    Movie movie;
    movie.streamId = integerOf(row, QStringLiteral("stream_id"));
    movie.name = textOf(row, QStringLiteral("name"));
    movie.icon = textOf(row, QStringLiteral("icon"));
    movie.rating = textOf(row, QStringLiteral("rating"));
    movie.categoryId = textOf(row, QStringLiteral("category_id"));
    // The default replaces NULL only; a stored empty extension stays empty.
    movie.containerExtension = optionalTextOf(row, QStringLiteral("container_ext")).value_or(QStringLiteral("mp4"));
    movie.tmdbId = optionalTextOf(row, QStringLiteral("tmdb_id"));
    return movie;
}

LiveChannel liveChannelFromRow(const CatalogRow& row)
{
    LiveChannel channel;
    channel.streamId = integerOf(row, QStringLiteral("stream_id"));
    channel.name = textOf(row, QStringLiteral("name"));
    channel.icon = textOf(row, QStringLiteral("icon"));
    channel.epgChannelId = textOf(row, QStringLiteral("epg_id"));
    channel.categoryId = textOf(row, QStringLiteral("category_id"));
    return channel;
}

Series seriesFromRow(const CatalogRow& row)
{
    Series series;
    series.seriesId = integerOf(row, QStringLiteral("series_id"));
    series.name = textOf(row, QStringLiteral("name"));
    series.cover = textOf(row, QStringLiteral("cover"));
    series.plot = textOf(row, QStringLiteral("plot"));
    // The column is called cast_info, unlike the field.
    series.cast = textOf(row, QStringLiteral("cast_info"));
    series.genre = textOf(row, QStringLiteral("genre"));
    series.rating = textOf(row, QStringLiteral("rating"));
    series.categoryId = textOf(row, QStringLiteral("category_id"));
    series.tmdbId = optionalTextOf(row, QStringLiteral("tmdb_id"));
    return series;
}

Category categoryFromRow(const CatalogRow& row)
{
    Category category;
    category.id = textOf(row, QStringLiteral("id"));
    category.name = textOf(row, QStringLiteral("name"));
    category.parentId = integerOf(row, QStringLiteral("parent_id"));
    return category;
}
