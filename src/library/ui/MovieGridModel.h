#pragma once

#include "core/records/Movie.h"

#include <QAbstractListModel>

// The movies of the Movies tab's grid as a list model: the view paints only the rows in sight.
class MovieGridModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role { nameRole = Qt::UserRole + 1, iconRole, ratingRole };

    using QAbstractListModel::QAbstractListModel;

    // A list that starts with the one shown grows in place (a further page); the same list changes nothing; any
    // other list replaces it.
    void setMovies(const MovieList& movies);
    const MovieList& movies() const { return m_movies; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    MovieList m_movies;
};
