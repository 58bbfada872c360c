#pragma once

#include <QListView>

class PosterImages;
class SearchResultModel;

// The search screen's hits as one painted list. It is one focus stop: Up and Down move the focused row (the
// first row is the one the screen focuses after typing), and at the top or bottom row, or with Left and Right,
// the window's directional focus takes over. Select, Enter or a click opens the row's hit.
class SearchResultsView : public QListView
{
    Q_OBJECT
public:
    SearchResultsView(SearchResultModel& model, PosterImages& posters, QWidget* parent = nullptr);

    // Focuses the first row; false when there is none.
    bool focusFirst();
    // The focused row, or -1 while the view has no focus.
    int focusedRow() const;

Q_SIGNALS:
    void resultActivated(int row);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    SearchResultModel& m_model;
};
