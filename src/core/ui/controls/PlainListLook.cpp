/*
 * Configures a caller's list view in place, clearing its fill at the viewport, the widget and the
 * style sheet so that what lies behind shows.
 */
#include "core/ui/controls/PlainListLook.h"

#include <QListView>

void applyPlainListLook(QListView& view)
{
    view.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.setFrameShape(QFrame::NoFrame);
    view.setFocusPolicy(Qt::StrongFocus);
    view.viewport()->setAutoFillBackground(false);
    view.setAttribute(Qt::WA_TranslucentBackground);
    view.setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
}
