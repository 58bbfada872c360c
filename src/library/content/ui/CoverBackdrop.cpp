/*
 * Paints a cover picture as a backdrop, in layers from the bottom up: the picture or a plain box,
 * the darkening, the page-colour layer and the fade. Setters only store values and ask for a
 * repaint; paintEvent() requests the picture, and PosterImages::ready triggers another paint, so a
 * cover that arrives late replaces the box.
 */
#include "library/content/ui/CoverBackdrop.h"

#include "core/ui/Theme.h"
#include "core/ui/artwork/PosterImages.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

CoverBackdrop::CoverBackdrop(QWidget* parent)
    : QWidget(parent)
    , m_images(new PosterImages(this))
{
    connect(m_images, &PosterImages::ready, this, qOverload<>(&QWidget::update));
}

void CoverBackdrop::setCover(const QString& url)
{
    if (url == m_url)
        return;
    m_url = url;
    update();
}

// The two opacities multiply: darkness 0.3 leaves 70 % of the cover, and a layer of 0.5 over that
// leaves 35 %.
void CoverBackdrop::setShade(qreal darkness, qreal layer)
{
    m_darkness = darkness;
    m_layer = layer;
    update();
}

void CoverBackdrop::paintEvent(QPaintEvent*)
{
    const Theme& t = theme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_radius > 0) {
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), m_radius, m_radius);
        painter.setClipPath(clip);
    }
    // Asked for in device pixels to stay sharp on scaled displays: a 200 x 300 widget at ratio 2
    // requests 400 x 600.
    const QPixmap cover = m_images->poster(m_url, size() * devicePixelRatioF());
    if (cover.isNull()) {
        painter.fillRect(rect(), m_layer > 0 ? t.library.detailsScreen : t.library.row);
        // The mark needs an empty URL, so a cover still loading or failed shows the bare box.
        if (!m_mark.isEmpty() && m_url.isEmpty()) {
            QFont font = painter.font();
            font.setPixelSize(Theme::px(28));
            painter.setFont(font);
            painter.setPen(t.color.mutedText);
            painter.drawText(rect(), Qt::AlignCenter, m_mark);
        }
    } else {
        painter.drawPixmap(rect(), cover, cover.rect());
        QColor black(Qt::black);
        black.setAlphaF(m_darkness);
        painter.fillRect(rect(), black);
        if (m_layer > 0) {
            QColor layer = t.library.detailsScreen;
            layer.setAlphaF(m_layer);
            painter.fillRect(rect(), layer);
        }
    }
    // Lies outside the branch above, so the plain box fades too.
    if (m_fade) {
        QLinearGradient fade(0, 0, 0, height());
        QColor clear = t.library.detailsScreen;
        clear.setAlphaF(0);
        QColor most = t.library.detailsScreen;
        most.setAlphaF(0.8);
        fade.setColorAt(0, clear);
        fade.setColorAt(0.3, clear);
        fade.setColorAt(0.7, most);
        fade.setColorAt(1, t.library.detailsScreen);
        painter.fillRect(rect(), fade);
    }
}
