/*
 * Hands arrow keys on to the parent widgets and follows the application-wide focus signal to
 * scroll.
 */
#include "core/ui/TvScrollArea.h"

#include "core/ui/TvKeys.h"

#include <QApplication>

TvScrollArea::TvScrollArea(QWidget* parent)
    : QScrollArea(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    m_focusWatch = connect(qApp, &QApplication::focusChanged, this, &TvScrollArea::onFocusChanged);
}

TvScrollArea::~TvScrollArea()
{
    // The contents go after this destructor, moving the focus as they go.
    disconnect(m_focusWatch);
}

void TvScrollArea::keyPressEvent(QKeyEvent* event)
{
    if (TvKeys::arrowDirection(event)) {
        event->ignore();
        return;
    }
    QScrollArea::keyPressEvent(event);
}

void TvScrollArea::onFocusChanged(QWidget*, QWidget* now)
{
    // The signal reports focus changes everywhere in the program, with a null widget when focus
    // goes nowhere; 16 pixels stay visible around the control.
    if (now && widget() && widget()->isAncestorOf(now))
        ensureWidgetVisible(now, 16, 16);
}
