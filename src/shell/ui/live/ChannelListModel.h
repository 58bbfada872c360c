#pragma once

#include "core/records/LiveChannel.h"

#include <QAbstractListModel>

// The channels a live TV view shows, one row per channel, for a QListView that paints only what is in view.
class ChannelListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    // Replaces every row (the list is shared, not copied).
    void setChannels(const LiveChannelList& channels);
    const LiveChannelList& channels() const { return m_channels; }
    const LiveChannel& channelAt(int row) const { return m_channels.at(row); }
    // The name shown for a row (name rules applied), worked out the first time it is painted.
    const QString& label(int row) const;
    // Repaints the rows of one stream (its heart changed).
    void refreshStream(qint64 streamId);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    LiveChannelList m_channels;
    mutable QList<QString> m_labels;
};
