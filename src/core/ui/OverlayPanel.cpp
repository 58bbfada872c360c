/*
 * Shows a content widget in a rounded panel over a dimmed window, either centred as a dialog or
 * attached to the bottom edge as a sheet. The overlay places the panel itself instead of using a
 * layout, both when the overlay is resized and when the panel's content asks for a new layout. A
 * press outside the panel closes it through closeDialog if the options allow that.
 */
#include "core/ui/OverlayPanel.h"

#include "core/ui/AppStyles.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

constexpr int kWindowMargin = 24;
constexpr int kSheetMaxWidth = 640;
constexpr qreal kRadius = 20;

class PanelFrame : public QWidget
{
public:
    PanelFrame(bool sheet, QWidget* parent)
        : QWidget(parent)
        , m_sheet(sheet)
    {
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        // The half pixel centres the 1-pixel outline on whole pixels. A sheet's box runs 20 pixels
        // past the widget's bottom, so its lower rounded corners are clipped away and it meets the
        // window edge squarely.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, m_sheet ? kRadius : -0.5);
        path.addRoundedRect(box, kRadius, kRadius);
        painter.fillPath(path, QColor::fromRgba(0xFF14142E));
        painter.setPen(QPen(AppStyles::outline(), 1));
        painter.drawPath(path);
    }

private:
    bool m_sheet;
};

} // namespace

OverlayPanel::OverlayPanel(QWidget* content, Navigator::EntryKind kind, OverlayOptions options, QWidget* parent)
    : QWidget(parent)
    , m_content(content)
    , m_kind(kind)
    , m_options(options)
{
    setFocusPolicy(Qt::NoFocus);
    m_panel = new PanelFrame(kind == Navigator::EntryKind::sheet, this);
    auto* layout = new QVBoxLayout(m_panel);
    const int padding = kind == Navigator::EntryKind::sheet ? 16 : 24;
    layout->setContentsMargins(padding, padding, padding, padding);
    layout->addWidget(content);
    // Content that grows or shrinks later (a list filled after a load) re-sizes the panel.
    m_panel->installEventFilter(this);
}

bool OverlayPanel::eventFilter(QObject* watched, QEvent* event)
{
    // The event is only observed: it goes on to the panel, whose own layout still handles it.
    if (watched == m_panel && event->type() == QEvent::LayoutRequest)
        placePanel();
    return QWidget::eventFilter(watched, event);
}

void OverlayPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 0, 138)); // the dimmed window behind a modal panel
}

void OverlayPanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placePanel();
}

void OverlayPanel::mousePressEvent(QMouseEvent* event)
{
    // Accepting keeps the press from reaching the widgets behind. Presses that the panel's
    // children leave unhandled also arrive here, hence the geometry test.
    event->accept();
    if (m_options.barrierDismissible && !m_panel->geometry().contains(event->position().toPoint()))
        closeDialog(m_content);
}

void OverlayPanel::placePanel()
{
    const QSize available = size() - QSize(2 * kWindowMargin, 2 * kWindowMargin);
    QSize hint = m_panel->sizeHint().expandedTo(m_panel->minimumSizeHint());
    if (m_kind == Navigator::EntryKind::sheet) {
        // In a 1000 x 700 window a sheet is 640 wide at x = 180 and at most 676 high, which leaves
        // 24 pixels free above it.
        const int width = std::min(size().width(), kSheetMaxWidth);
        const int height = std::min(m_panel->heightForWidth(width) > 0 ? m_panel->heightForWidth(width) : hint.height(),
                                    size().height() - kWindowMargin);
        m_panel->setGeometry((size().width() - width) / 2, size().height() - height, width, height);
        return;
    }
    const int width = std::min(hint.width(), available.width());
    // heightForWidth is -1 when the content's height does not depend on its width; the size hint's
    // height is used then. In a 1000 x 700 window a 400 x 300 hint is placed at 300, 200.
    const int wanted = m_panel->heightForWidth(width);
    const int height = std::min(wanted > 0 ? wanted : hint.height(), available.height());
    m_panel->setGeometry((size().width() - width) / 2, (size().height() - height) / 2, width, height);
}
