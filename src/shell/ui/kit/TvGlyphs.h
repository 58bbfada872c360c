#pragma once

#include <QColor>
#include <QRectF>
#include <QString>

class QFont;
class QPainter;

// Small icons that painted views draw themselves (no icon font is shipped): a TV set, a heart, a play
// triangle and a bell, each fitted in the given square.
namespace TvGlyphs {

enum class Glyph { tv, heart, play, bell, search, refresh, hourglass, settings, collection, home, movie, series,
                   calendar, flame, cards, close, plus, check, back, location, person, dots };

// Any of the glyphs, outlined or filled where it has both forms.
void paint(QPainter& painter, Glyph glyph, const QRectF& box, const QColor& color, bool filled = false);

void paintTv(QPainter& painter, const QRectF& box, const QColor& color);
void paintHeart(QPainter& painter, const QRectF& box, const QColor& color, bool filled);
void paintPlay(QPainter& painter, const QRectF& box, const QColor& color);
void paintBell(QPainter& painter, const QRectF& box, const QColor& color, bool filled);

// The text cut to at most maxLines lines of width, the last one ending in an ellipsis when the text goes on.
QString elideLines(const QString& text, const QFont& font, int width, int maxLines);

} // namespace TvGlyphs
