/*
 * Paints one glyph over the whole of a fixed-size widget. The setters store their value and ask
 * for a repaint, and paintEvent then hands the stored glyph, colour and fill to TvGlyphs::paint.
 */
#include "shell/ui/kit/GlyphIcon.h"

#include "core/ui/Theme.h"

#include <QPainter>

GlyphIcon::GlyphIcon(TvGlyphs::Glyph glyph, int size, const QColor& color, QWidget* parent)
    : QWidget(parent)
    , m_glyph(glyph)
    , m_color(color)
{
    setFixedSize(Theme::px(QSize(size, size)));
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void GlyphIcon::setGlyph(TvGlyphs::Glyph glyph)
{
    m_glyph = glyph;
    update();
}

void GlyphIcon::setColor(const QColor& color)
{
    m_color = color;
    update();
}

void GlyphIcon::setFilled(bool filled)
{
    m_filled = filled;
    update();
}

void GlyphIcon::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Set before the glyph is drawn, so the painter carries the widget's reading direction.
    painter.setLayoutDirection(layoutDirection());
    TvGlyphs::paint(painter, m_glyph, QRectF(rect()), m_color, m_filled);
}
