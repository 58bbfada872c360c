#pragma once

#include "core/ui/Theme.h"
#include "core/ui/window/AppWindow.h"

#include <QColor>
#include <QCoroTask>
#include <QVariant>
#include <QWidget>

// The black face of the player's sheets and dialogs, drawn by the content itself over the window's panel, and
// how a face is shown over the player. Every sheet and dialog over the player (its option sheets, the cast
// device sheet) is one of these faces, so they look and close alike.
class PlayerSheetFace : public QWidget
{
    Q_OBJECT
public:
    // topCornersOnly: a bottom sheet, whose lower corners stand on the window's edge.
    PlayerSheetFace(const QColor& fill, qreal radius, bool topCornersOnly, QWidget* parent = nullptr);

    enum class Kind { sheet, dialog };
    // Shows face as a bottom sheet or a centred dialog of window and gives focus (may be null) the first focus.
    // The overlay is up when the show call returns (the task runs until it waits for the result), so the focus
    // lands after the window's own first choice. Completes with closeDialog's result, null when dismissed.
    static QCoro::Task<QVariant> present(
        AppWindow* window, QWidget* face, QWidget* focus, Kind kind, qreal maxHeightShare = 1.0);
    // The title of a sheet or dialog over the player.
    static TextStyle titleStyle();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_fill;
    qreal m_radius;
    bool m_topOnly;
};
