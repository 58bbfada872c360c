#pragma once

#include <QAbstractScrollArea>

#include <optional>

class PosterImages;
class GuideState;
struct EpgProgram;
struct LiveChannel;

// The guide's programme grid, painted in one scroll area so that tens of thousands of channels and programmes
// need no widget each: the time header along the top and the channel column along the leading edge stay in
// place while the programme area scrolls under them (they move with it, as linked views would), a line marks
// the moment the guide opened, and only the rows in sight are drawn.
//
// It is one focus stop holding a cursor on a programme block: Left and Right step along the row, Up and Down to
// the block of the next row under the cursor's middle; at the grid's edges the arrows go on to the window.
// Select, Enter or a click opens the programme's details; a click on a bell sets its reminder (the bell is for
// the pointer only).
class GuideGrid : public QAbstractScrollArea
{
    Q_OBJECT
public:
    GuideGrid(GuideState& state, PosterImages& logos, QWidget* parent = nullptr);

    void setWide(bool wide);
    int channelColumnWidth() const;
    // Scrolls so that the present-time line sits near the middle of the programme area.
    void scrollToNow(bool animate);
    // Called when channels or programmes change.
    void refresh();

    // The cursor: row and programme index; -1 when none.
    int cursorRow() const { return m_cursorRow; }
    int cursorProgram() const { return m_cursorProgram; }
    void setCursor(int row, int program);

    // Where things are drawn, in viewport coordinates (for tests and clicks).
    QRect blockRect(int row, int program) const;
    QRect bellRect(int row, int program) const;
    int nowLineX() const;
    // The fonts of a programme's title and of its time range, at the window's scale.
    QFont programmeTitleFont(bool airing) const;
    QFont programmeTimeFont() const;

Q_SIGNALS:
    void programActivated(int row, int program);
    void bellClicked(int row, int program);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    // The geometry in pixels at the window's scale.
    int rowHeight() const;
    int headerHeight() const;
    int bellSize() const;
    struct Hit
    {
        int row = -1;
        int program = -1;
        bool bell = false;
    };
    void updateScrollBars();
    // The x of the programme area's origin in viewport coordinates.
    int areaLeft() const;
    int contentX(int viewportX) const;
    Hit hitAt(const QPoint& point) const;
    // Programmes of a row that are drawn (overlap the window), left to right.
    QList<int> drawnPrograms(int row) const;
    // The row's blocks on the programme area, index for index with its programmes.
    QList<std::optional<QRect>> rowBlocks(int row) const;
    // The row's blocks as drawn in the viewport, index for index with its programmes (empty when not drawn):
    // worked out once for the whole row, as placing one block places its neighbours too.
    QList<QRect> placedBlocks(int row) const;
    QRect bellIn(const QRect& block) const;
    void ensureCursorVisible();
    void paintRow(QPainter& painter, int row, int top);
    void paintHeader(QPainter& painter);
    void paintChannel(QPainter& painter, const LiveChannel& channel, int row, int top);

    GuideState& m_state;
    PosterImages& m_logos;
    bool m_wide = true;
    // The programme area's x of each slot line, worked out at the start of each paint.
    QList<int> m_slotXs;
    int m_cursorRow = -1;
    int m_cursorProgram = -1;
    Hit m_pressed;
};
