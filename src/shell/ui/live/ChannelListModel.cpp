/*
 * Holds the live channels as list rows and keeps each row's ruled name beside them, swapping both
 * lists within one reset so that a row number fits both.
 */
#include "shell/ui/live/ChannelListModel.h"

#include "core/catalog/names/CatalogNameRules.h"

void ChannelListModel::setChannels(const LiveChannelList& channels)
{
    beginResetModel();
    m_channels = channels;
    m_labels = QList<QString>(channels.size());
    endResetModel();
}

void ChannelListModel::refreshStream(qint64 streamId)
{
    // Goes on after a match, as a stream may stand in more than one row.
    for (qsizetype row = 0; row < m_channels.size(); ++row) {
        if (m_channels.at(row).streamId == streamId)
            Q_EMIT dataChanged(index(int(row)), index(int(row)));
    }
}

int ChannelListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_channels.size());
}

QVariant ChannelListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_channels.size())
        return {};
    const LiveChannel& channel = m_channels.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return channel.shownName();
    case Qt::UserRole:
        return channel.streamId;
    default:
        return {};
    }
}

const QString& ChannelListModel::label(int row) const
{
    QString& label = m_labels[row];
    // Null marks a name not worked out yet; setChannels fills the list with nulls, so old names
    // never outlive their channels.
    if (label.isNull())
        label = applyNameRules(m_channels.at(row).shownName());
    return label;
}
