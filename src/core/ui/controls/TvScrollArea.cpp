#include "core/ui/controls/TvScrollArea.h"

#include "core/ui/focus/DirectionalFocus.h"
#include "core/ui/focus/TvKeys.h"

#include <QApplication>
#include <QChildEvent>
#include <QPointer>

namespace {
// The least height of an area that fits its content: a few lines stay in view however low the window.
constexpr int fittingMinimumHeight = 60;
} // namespace

TvScrollArea::TvScrollArea(QWidget* parent)
    : QScrollArea(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    // The content draws on the screen's own background.
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    viewport()->installEventFilter(this);
    m_focusWatch = connect(qApp, &QApplication::focusChanged, this, &TvScrollArea::onFocusChanged);
}

TvScrollArea::~TvScrollArea()
{
    // The contents go after this destructor, moving the focus as they go.
    disconnect(m_focusWatch);
}

void TvScrollArea::setFitsContentHeight(bool fits)
{
    m_fitsContent = fits;
    QSizePolicy policy = sizePolicy();
    policy.setHeightForWidth(fits);
    setSizePolicy(policy);
    updateGeometry();
}

bool TvScrollArea::hasHeightForWidth() const
{
    return m_fitsContent || QScrollArea::hasHeightForWidth();
}

int TvScrollArea::heightForWidth(int width) const
{
    if (!m_fitsContent || !widget())
        return QScrollArea::heightForWidth(width);
    const QMargins frame = contentsMargins();
    const int inner = width - frame.left() - frame.right();
    const int content = widget()->hasHeightForWidth() ? widget()->heightForWidth(inner) : widget()->sizeHint().height();
    return content + frame.top() + frame.bottom();
}

QSize TvScrollArea::sizeHint() const
{
    QSize hint = QScrollArea::sizeHint();
    if (m_fitsContent && widget())
        hint.setHeight(heightForWidth(width() > 0 ? width() : hint.width()));
    return hint;
}

QSize TvScrollArea::minimumSizeHint() const
{
    QSize hint = QScrollArea::minimumSizeHint();
    if (m_fitsContent)
        hint.setHeight(std::min(fittingMinimumHeight, heightForWidth(width() > 0 ? width() : hint.width())));
    return hint;
}

void TvScrollArea::keyPressEvent(QKeyEvent* event)
{
    if (TvKeys::arrowDirection(event)) {
        event->ignore();
        return;
    }
    QScrollArea::keyPressEvent(event);
}

bool TvScrollArea::eventFilter(QObject* watched, QEvent* event)
{
    // QScrollArea::setWidget makes the content fill itself with the palette's window colour; the content shows
    // the screen or panel behind it instead.
    // setWidget turns the fill on after adding the content, then shows it: undone there, before any frame can
    // draw the fill (an area on screen when it gets its content would show the colour for a frame, then the
    // screen behind).
    if (watched == widget() && event->type() == QEvent::ShowToParent)
        widget()->setAutoFillBackground(false);
    // A content shown before it was set: undone once that call is over.
    if (watched == viewport() && (event->type() == QEvent::ChildAdded || event->type() == QEvent::ChildPolished)) {
        if (auto* child = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child())) {
            child->setAutoFillBackground(false);
            QPointer<QWidget> content(child);
            QPointer<QWidget> view(viewport());
            QMetaObject::invokeMethod(
                this,
                [content, view] {
                    if (content)
                        content->setAutoFillBackground(false);
                    if (view)
                        view->setAutoFillBackground(false);
                },
                Qt::QueuedConnection);
        }
    }
    return QScrollArea::eventFilter(watched, event);
}

void TvScrollArea::onFocusChanged(QWidget*, QWidget* now)
{
    if (now && widget() && widget()->isAncestorOf(now))
        DirectionalFocus::scrollIntoView(this, now, 16);
}
