#pragma once

#include "library/search/SearchResult.h"

#include <QAbstractListModel>

// The search screen's listed hits as a list model: the view paints only the rows in sight.
class SearchResultModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role { nameRole = Qt::UserRole + 1, labelRole, imageRole, typeRole };

    using QAbstractListModel::QAbstractListModel;

    // Replaces the hits (nothing happens when they are the ones shown).
    void setResults(const SearchResultList& results);
    const SearchResultList& results() const { return m_results; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    SearchResultList m_results;
};
