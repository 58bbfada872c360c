#pragma once

#include "core/records/Series.h"

#include <QAbstractListModel>
#include <QListView>

#include <functional>

class PosterImages;

// The series of the grid as a model: one row per series, in the order shown.
class SeriesGridModel : public QAbstractListModel
{
    Q_OBJECT

public:
    using QAbstractListModel::QAbstractListModel;

    void setSeries(SeriesList series);
    const SeriesList& series() const { return m_series; }
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    SeriesList m_series;
};

// The poster grid of the Series tab, painted (no widget per series): 6 columns in the wide layout, 2 in the
// narrow one, each tile a poster, a row of stars when the series is rated, and the name. The current tile shows
// the focus while the grid has it. Select or Enter opens the current series; Left on a tile at the start of a
// row of six and Up on the first row leave the grid through the screen's callbacks; the other arrows move
// within the grid, and at its edges are left to the window's directional focus.
class SeriesGridView : public QListView
{
    Q_OBJECT

public:
    explicit SeriesGridView(QWidget* parent = nullptr);

    void setSeries(SeriesList series);
    const SeriesList& series() const { return m_model->series(); }
    void setWide(bool wide);
    int columns() const { return m_wide ? 6 : 2; }
    // The index of the focused tile; -1 while the grid has no focus.
    int focusedIndex() const;
    // Gives the grid the focus on its first tile.
    void focusFirst();

    void setOnOpen(std::function<void(int index)> onOpen) { m_onOpen = std::move(onOpen); }
    void setOnLeaveLeft(std::function<void()> onLeave) { m_onLeaveLeft = std::move(onLeave); }
    void setOnLeaveUp(std::function<void()> onLeave) { m_onLeaveUp = std::move(onLeave); }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void layoutTiles();

    SeriesGridModel* m_model;
    PosterImages* m_posters;
    bool m_wide = true;
    std::function<void(int)> m_onOpen;
    std::function<void()> m_onLeaveLeft;
    std::function<void()> m_onLeaveUp;
};
