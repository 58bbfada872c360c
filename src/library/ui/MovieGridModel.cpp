/*
 * Feeds the poster grid one row per movie and turns each new list into the smallest model change,
 * so that a further page leaves the view's rows in place.
 */
#include "library/ui/MovieGridModel.h"

#include "core/catalog/names/CatalogNameRules.h"

void MovieGridModel::setMovies(const MovieList& movies)
{
    // The state redraws on every change; the same list keeps the view's focused tile and scroll position.
    if (movies == m_movies)
        return;
    const qsizetype shown = m_movies.size();
    // The stream ids at both ends of the shown list decide. With 50 shown and 100 arriving, items
    // 0 and 49 must match, and rows 50 to 99 are inserted. An empty list takes the reset path.
    const bool grows = movies.size() > shown && shown > 0 && movies.first().streamId == m_movies.first().streamId
        && movies.at(shown - 1).streamId == m_movies.last().streamId;
    if (grows) {
        beginInsertRows({}, int(shown), int(movies.size() - 1));
        m_movies = movies;
        endInsertRows();
        return;
    }
    beginResetModel();
    m_movies = movies;
    endResetModel();
}

int MovieGridModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_movies.size());
}

QVariant MovieGridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_movies.size())
        return {};
    const Movie& movie = m_movies.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case nameRole:
        return movie.name;
    case iconRole:
        return movie.icon;
    case ratingRole:
        return movie.rating;
    default:
        return {};
    }
}
