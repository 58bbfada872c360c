/*
 * Holds the hits and serves them by role, resetting the view when they change.
 */
#include "library/ui/SearchResultModel.h"

void SearchResultModel::setResults(const SearchResultList& results)
{
    // An equal list causes no reset, so the view keeps its current row and scroll position instead
    // of jumping to the top.
    if (results == m_results)
        return;
    beginResetModel();
    m_results = results;
    endResetModel();
}

int SearchResultModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_results.size());
}

QVariant SearchResultModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_results.size())
        return {};
    const SearchResult& hit = m_results.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case nameRole:
        return hit.displayName;
    case labelRole:
        return hit.label;
    case imageRole:
        return hit.imageUrl;
    case typeRole:
        return int(hit.type);
    default:
        return {};
    }
}
