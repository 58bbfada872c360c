#pragma once

#include <QAbstractListModel>
#include <QListView>

#include <functional>

class QTimer;

// How one episode row looks; the page that owns the list fills it from its state.
struct EpisodeRowLook
{
    enum class Trailing { record, recording, saved };

    QString number; // shown in the leading square unless watched
    bool watched = false; // a check in place of the number
    bool current = false; // the episode the page was opened for: tinted, cyan texts, red play mark
    QString title;
    QString subtitle; // the duration text and, where it applies, a watched share
    bool nowBadge = false; // a small red "NOW" after the subtitle
    double watchBar = -1; // the red bar's share along the bottom edge; below 0: no bar
    Trailing trailing = Trailing::record;
    QString progressText; // beside the ring while recording
    double recordingFraction = 0; // the ring's share; 0 spins
};

// The episodes of a season as one painted list (no widget per episode). Each row has a leading square, the
// title and its line, a trailing record control (a record dot, a progress ring that opens the recording menu, or
// a saved check) and a play mark. Enter or a click on the row plays its episode; Right moves the focus onto the
// row's record control and Left back, so the control works from the keyboard; Up from the first row leaves the
// list. The list is as tall as its rows: the page around it scrolls.
class EpisodeListView : public QListView
{
    Q_OBJECT

public:
    using RowLook = std::function<EpisodeRowLook(int row)>;

    explicit EpisodeListView(QWidget* parent = nullptr);

    // rows episodes, each drawn from look; called again after any change of the page's state.
    void setRows(int rows, RowLook look);
    EpisodeRowLook lookOf(int row) const { return m_look ? m_look(row) : EpisodeRowLook {}; }
    void setRowHeight(int height); // in units of a 1280x720 window, scaled as the theme is
    // Whether the focused row's record control (rather than the row) holds the focus.
    bool controlFocused() const { return m_controlFocused; }
    void focusRow(int row);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void playRequested(int row);
    void recordRequested(int row);
    void menuRequested(int row);
    void leaveUp();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    friend class EpisodeRowDelegate;
    void activateControl(int row);
    QRect controlRect(const QRect& rowRect) const;

    QAbstractListModel* m_model;
    RowLook m_look;
    int m_rowHeight = 64;
    bool m_controlFocused = false;
    int m_angle = 0;
    QTimer* m_spin;
};
