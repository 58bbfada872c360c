// The series resolution of the content details page: which catalog series a page opened for a series (often
// from a watched episode, with a stored series id that may be stale) belongs to. The stored id is tried first,
// then the catalog database, then a scan of the provider's series lists; every candidate's name must match the
// title, and a candidate that holds the watched episode is preferred over the first one that did not.

#include "library/content/ContentDetailsState.h"

#include "core/catalog/CatalogDatabase.h"
#include "core/catalog/SeriesTable.h"
#include "core/catalog/names/CatalogNameRules.h"
#include "core/log/AppLog.h"
#include "core/sources/PlaylistClient.h"
#include "library/content/ContentTitles.h"

#include <QPointer>

namespace {

const QString matchTag = QStringLiteral("match");

QString quoted(const QString& text)
{
    return u'"' + text + u'"';
}

// Turns "Spider-Man" into "spider man", so that a hyphenated name also splits into separate words.
QString matchable(const QString& text)
{
    return text.toLower().replace(u'-', u' ');
}

} // namespace

// Success shows in m_seasons, not in the result of trySeries: each later stage runs only while the
// seasons are still empty. The show title is the cleaned one from loadDetails; when it is empty,
// both searches by name are skipped.
QCoro::Task<> ContentDetailsState::resolveSeries(QString show)
{
    QPointer<ContentDetailsState> self(this);
    // Only a "/series/" address names a watched episode. For a page opened without one, no episode
    // is demanded and the first fitting series with seasons is accepted.
    m_watchedEpisodeId = m_args.streamUrl.contains(QStringLiteral("/series/"))
        ? ContentTitles::urlEpisodeId(m_args.streamUrl)
        : std::nullopt;
    const bool requireEpisode = m_watchedEpisodeId.has_value();

    if (m_args.seriesId > 0) {
        std::optional<QString> name;
        try {
            name = co_await seriesColumnById(QStringLiteral("name"), m_args.seriesId);
        } catch (const std::exception&) {
            name.reset();
        }
        if (!self)
            co_return;
        // Only a name that is known can reject the stored id. Without a database, after a failed
        // read or with an empty show title, the id is tried as it is.
        if (name && !show.isEmpty() && !ContentTitles::titlesMatch(applyNameRules(*name), show.toLower())) {
            AppLog::log(matchTag,
                QStringLiteral("REJECTED stored seriesId=") + QString::number(m_args.seriesId) + QStringLiteral(" (")
                    + quoted(*name) + QStringLiteral(") for title ") + quoted(show));
        } else {
            co_await trySeries(m_args.seriesId, requireEpisode);
            if (!self)
                co_return;
        }
    }

    if (m_seasons.isEmpty() && !show.isEmpty()) {
        try {
            const std::optional<qint64> id = co_await findSeriesIdByTitle(show);
            // self is tested after each await here, because the page may close while the database
            // answers. An id whose name cannot be read is still tried.
            if (self && id) {
                const std::optional<QString> name = co_await seriesColumnById(QStringLiteral("name"), *id);
                if (self && name && !ContentTitles::titlesMatch(applyNameRules(*name), show.toLower())) {
                    AppLog::log(matchTag,
                        QStringLiteral("REJECTED db match seriesId=") + QString::number(*id) + QStringLiteral(" (")
                            + quoted(*name) + QStringLiteral(") for title ") + quoted(show));
                } else if (self) {
                    co_await trySeries(*id, requireEpisode);
                }
            }
        } catch (const std::exception&) {
            // The database could not answer; the provider scan comes next.
        }
        if (!self)
            co_return;
    }

    if (m_seasons.isEmpty() && !show.isEmpty()) {
        co_await searchSeriesByName(show);
        if (!self)
            co_return;
    }

    // Reached when series were found by name or stored id but none held the watched episode. If 40
    // and then 57 both lacked episode 812, 40 was remembered first and is opened now, with the
    // episode no longer demanded.
    if (m_seasons.isEmpty() && m_fallbackSeriesId) {
        AppLog::log(matchTag,
            QStringLiteral("no candidate contains episode ") + m_watchedEpisodeId.value_or(QString())
                + QStringLiteral("; falling back to seriesId=") + QString::number(*m_fallbackSeriesId));
        co_await trySeries(*m_fallbackSeriesId, false, m_fallbackCover);
    }
}

// Loads the seasons of one candidate and stores them if it is accepted. False means that the
// search may go on; true means accepted, or that the state is gone, so callers must test self
// before they read members. Exceptions end here as false.
QCoro::Task<bool> ContentDetailsState::trySeries(qint64 id, bool requireEpisode, std::optional<QString> cover)
{
    QPointer<ContentDetailsState> self(this);
    try {
        if (!m_args.client)
            co_return false;
        const SeriesSeasons seasons = co_await m_args.client->getSeriesInfo(id);
        if (!self)
            co_return true;
        // A series without seasons is no candidate, not even as a fallback. This also guarantees
        // that first() below has an element.
        if (seasons.isEmpty())
            co_return false;
        if (requireEpisode && !seriesHasWatchedEpisode(seasons)) {
            // Only the first candidate that lacks the episode is remembered; later ones do not
            // replace it.
            if (!m_fallbackSeriesId)
                m_fallbackSeriesId = id;
            if (!m_fallbackCover && cover && !cover->isEmpty())
                m_fallbackCover = cover;
            AppLog::log(matchTag,
                QStringLiteral("seriesId=") + QString::number(id)
                    + QStringLiteral(" matches by name but lacks watched episode ")
                    + m_watchedEpisodeId.value_or(QString()) + QStringLiteral(" — skipping"));
            co_return false;
        }
        // The database is asked only when the caller brought no cover, as for the stored id and
        // the database match.
        if (!cover || cover->isEmpty())
            cover = co_await seriesColumnById(QStringLiteral("cover"), id);
        if (!self)
            co_return true;
        AppLog::log(matchTag,
            QStringLiteral("accepted seriesId=") + QString::number(id) + QStringLiteral(" for ")
                + quoted(m_args.title));
        // Written after the last await and without a break, so a listener of changed sees the
        // seasons, the selection and the accepted id of the same series.
        m_seasons = seasons;
        m_selectedSeason = seasons.first().label;
        m_acceptedSeriesId = id;
        // Without a cover m_resolvedSeries is left alone; the accepted id above is what marks the
        // series as found.
        if (cover && !cover->isEmpty()) {
            Series series;
            series.seriesId = id;
            // The name comes from the page's title, not from the catalog's entry.
            series.name = applyNameRules(m_args.title);
            series.cover = *cover;
            m_resolvedSeries = series;
        }
        Q_EMIT changed();
        co_return true;
    } catch (const std::exception&) {
        co_return false;
    }
}

bool ContentDetailsState::seriesHasWatchedEpisode(const SeriesSeasons& seasons) const
{
    // With no watched episode there is nothing to look for, so a series passes.
    if (!m_watchedEpisodeId)
        return true;
    for (const SeasonEpisodes& season : seasons) {
        for (const Episode& episode : season.episodes) {
            // Compared through sameEpisodeId rather than as plain text, the same rule statusOf
            // uses for the current episode.
            if (ContentTitles::sameEpisodeId(episode.id, *m_watchedEpisodeId))
                return true;
        }
    }
    return false;
}

QCoro::Task<std::optional<qint64>> ContentDetailsState::findSeriesIdByTitle(QString title)
{
    if (!m_services.database)
        co_return std::nullopt;
    // Taken before the first await. The steps after it use only this reference and the coroutine's
    // own copy of the title, not the state's members.
    CatalogDatabase& database = *m_services.database;
    co_await database.open();
    // The name rules run on the title as given, before lower case and the replacement of hyphens.
    // The whole phrase and its search words are then both handed to the table.
    const QString q = matchable(applyNameRules(title));
    QStringList words;
    for (const QString& word : q.split(u' '))
        if (ContentTitles::isSearchWord(word))
            words.append(word);
    QCoro::Task<std::optional<qint64>> finding = SeriesTable::findIdByName(database, q, words);
    const std::optional<qint64> id = co_await std::move(finding);
    co_return id;
}

QCoro::Task<std::optional<QString>> ContentDetailsState::seriesColumnById(QString column, qint64 id)
{
    if (!m_services.database)
        co_return std::nullopt;
    co_await m_services.database->open();
    // Any column text other than "cover" reads the name.
    const SeriesTable::Column wanted
        = column == QStringLiteral("cover") ? SeriesTable::Column::cover : SeriesTable::Column::name;
    QCoro::Task<std::optional<QString>> reading = SeriesTable::columnOf(*m_services.database, wanted, id);
    const std::optional<QString> value = co_await std::move(reading);
    co_return value;
}

// Scans the provider's series lists category by category, with one request for each category and
// one more for each name match. It stops as soon as a candidate has filled the seasons, and a scan
// that finds nothing leaves the choice to the fallback in resolveSeries.
QCoro::Task<> ContentDetailsState::searchSeriesByName(QString title)
{
    QPointer<ContentDetailsState> self(this);
    if (title.isEmpty() || !m_args.client)
        co_return;
    const bool requireEpisode = m_watchedEpisodeId.has_value();
    // Only set here; loadDetails clears it after the resolution has ended, on the early returns as
    // well.
    m_loading = true;
    Q_EMIT changed();
    const QString q = title.toLower();
    CategoryList categories;
    try {
        categories = co_await m_args.client->getSeriesCategories();
    } catch (const std::exception&) {
        co_return;
    }
    // as_const keeps the loop from detaching the implicitly shared Qt list.
    for (const Category& category : std::as_const(categories)) {
        if (!self || !m_seasons.isEmpty())
            co_return;
        if (category.id == QStringLiteral("__all__"))
            continue;
        try {
            const SeriesList list = co_await m_args.client->getSeries(false, category.id);
            for (const Series& series : list) {
                if (!self)
                    co_return;
                // Both sides are in lower case, since q was lowered once before the loop.
                if (!ContentTitles::titlesMatch(applyNameRules(series.name).toLower(), q))
                    continue;
                AppLog::log(matchTag,
                    QStringLiteral("title ") + quoted(q) + QStringLiteral(" name-matched series ") + quoted(series.name)
                        + QStringLiteral(" (id=") + QString::number(series.seriesId) + u')');
                // The cover from the list goes along, which spares trySeries the database read
                // when it is not empty. A match that lacks the watched episode leaves the seasons
                // empty, and the scan continues.
                co_await trySeries(series.seriesId, requireEpisode, series.cover);
                if (!self || !m_seasons.isEmpty())
                    co_return;
            }
        } catch (const std::exception&) {
            // This category failed; the scan goes on with the next.
        }
    }
}
