/*
 * Covers its whole area with a dimming colour and lays a framed box holding the content on it,
 * centred for a dialog and against the bottom edge for a sheet. The constructor puts the content
 * in the box's layout. After that, a resize of the layer and a layout request of the box both lead
 * to placePanel, which works out the box's geometry afresh from the current sizes.
 */
#include "core/ui/window/OverlayPanel.h"

#include "core/ui/Theme.h"
#include "core/ui/controls/BoxFrame.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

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
        // A sheet's lower corners run off the bottom edge: only its top is rounded.
        const BoxStyle& panel = theme().overlay.panel;
        // With a radius of 20, a sheet 300 high is painted as a box 320 high; the widget clips the
        // last 20, which hold the lower curves.
        const QRectF box = QRectF(rect()).adjusted(0, 0, 0, m_sheet ? panel.radius : 0);
        BoxFrame::paintBox(painter, box, panel);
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
    const OverlayStyle& style = theme().overlay;
    // Zero is a real choice of no padding; only a negative value falls back to the theme's padding
    // for the kind.
    const int padding = options.padding >= 0  ? options.padding
        : kind == Navigator::EntryKind::sheet ? style.sheetPadding
                                              : style.dialogPadding;
    layout->setContentsMargins(padding, padding, padding, padding);
    layout->addWidget(content);
    // Content that grows or shrinks later (a list filled after a load) re-sizes the panel.
    m_panel->installEventFilter(this);
}

bool OverlayPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_panel && event->type() == QEvent::LayoutRequest)
        placePanel();
    return QWidget::eventFilter(watched, event);
}

void OverlayPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), theme().overlay.scrim); // the dimmed window behind a modal panel
}

void OverlayPanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placePanel();
}

void OverlayPanel::mousePressEvent(QMouseEvent* event)
{
    // Accepting the press keeps it from travelling on to the parent widget. Presses that the
    // content ignores arrive here too, so the geometry test is what stops them from closing the
    // dialog.
    event->accept();
    if (m_options.barrierDismissible && !m_panel->geometry().contains(event->position().toPoint()))
        closeDialog(m_content);
}

void OverlayPanel::placePanel()
{
    const int margin = theme().overlay.windowMargin;
    // The tighter limit wins: in a window 1000 high with a margin of 20 and a share of 0.5,
    // min(960, 500) leaves 500.
    const int maxHeight = std::min(size().height() - 2 * margin, int(size().height() * m_options.maxHeightShare));
    const QSize available(size().width() - 2 * margin, maxHeight);
    QSize hint = m_panel->sizeHint().expandedTo(m_panel->minimumSizeHint());
    if (m_kind == Navigator::EntryKind::sheet) {
        const int width = std::min(size().width(), theme().overlay.sheetMaxWidth);
        // heightForWidth is negative when the height doesn't depend on the width; the size hint's
        // height then stands in.
        const int height = std::min(m_panel->heightForWidth(width) > 0 ? m_panel->heightForWidth(width) : hint.height(),
            std::min(size().height() - margin, maxHeight));
        m_panel->setGeometry((size().width() - width) / 2, size().height() - height, width, height);
        return;
    }
    // The width is settled first because wrapped text grows taller as it narrows: a hint of 800 in
    // a window 600 wide with a margin of 20 becomes 560, and the height is asked for 560.
    const int width = std::min(hint.width(), available.width());
    const int wanted = m_panel->heightForWidth(width);
    const int height = std::min(wanted > 0 ? wanted : hint.height(), available.height());
    m_panel->setGeometry((size().width() - width) / 2, (size().height() - height) / 2, width, height);
}
