#pragma once

#include "shell/ui/kit/TvGlyphs.h"

#include <QWidget>

// One painted glyph as a widget, for layouts of tiles and buttons. It takes no focus and lets clicks through.
class GlyphIcon : public QWidget
{
    Q_OBJECT
public:
    // size: of a 1280x720 window, scaled as the theme is.
    GlyphIcon(TvGlyphs::Glyph glyph, int size, const QColor& color, QWidget* parent = nullptr);

    void setGlyph(TvGlyphs::Glyph glyph);
    void setColor(const QColor& color);
    void setFilled(bool filled);
    TvGlyphs::Glyph glyph() const { return m_glyph; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TvGlyphs::Glyph m_glyph;
    QColor m_color;
    bool m_filled = false;
};
