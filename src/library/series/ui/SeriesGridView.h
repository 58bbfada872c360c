#pragma once

#include "core/records/Series.h"
#include "core/ui/controls/PosterGridView.h"

#include <QAbstractListModel>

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

// The poster grid of the Series tab: each tile a poster, a row of stars when the series is rated, and the name. Select
// or Enter opens the current series; Left on a tile at the start of a row of six and Up on the first row leave the grid
// through the screen's callbacks; the other arrows move within the grid, and at its edges are left to the window's
// directional focus.
class SeriesGridView : public PosterGridView
{
    Q_OBJECT

public:
    explicit SeriesGridView(QWidget* parent = nullptr);

    void setSeries(SeriesList series);
    const SeriesList& series() const { return m_model->series(); }

    void setOnOpen(std::function<void(int index)> onOpen) { m_onOpen = std::move(onOpen); }
    void setOnLeaveLeft(std::function<void()> onLeave) { m_onLeaveLeft = std::move(onLeave); }
    void setOnLeaveUp(std::function<void()> onLeave) { m_onLeaveUp = std::move(onLeave); }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void setTileSize(QSize size) override;

private:
    SeriesGridModel* m_model;
    PosterImages* m_posters;
    std::function<void(int)> m_onOpen;
    std::function<void()> m_onLeaveLeft;
    std::function<void()> m_onLeaveUp;
};
