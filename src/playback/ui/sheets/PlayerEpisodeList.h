#pragma once

#include <QListView>

// The Episodes sheet's list of every queue item, painted row by row (a season can be long): the current item
// with a play mark and its title in the accent colour, the others with their position counted from 1. Up and
// Down move within the list; a click, Select or Enter chooses a row.
class PlayerEpisodeList : public QListView
{
    Q_OBJECT
public:
    static constexpr int rowHeight = 52;

    PlayerEpisodeList(const QStringList& titles, int current, QWidget* parent = nullptr);

    int currentRow() const;

Q_SIGNALS:
    void chosen(int index);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
};
