#pragma once

#include <QColor>
#include <QRectF>

class QPainter;

// The small marks the series and details pages paint into their rows and tiles.
namespace SeriesPainting {

// Five stars centred in rect; star i (0 to 4) is filled when i is less than rating / 2.
void stars(QPainter& painter, const QRectF& rect, double rating, const QColor& filled, const QColor& empty);
// A television outline centred in rect: the placeholder of a missing poster.
void tvMark(QPainter& painter, const QRectF& rect, const QColor& color);
// A filled round dot: the record button.
void recordDot(QPainter& painter, const QRectF& rect, const QColor& color);
// A check mark inside a circle: a saved copy.
void checkCircle(QPainter& painter, const QRectF& rect, const QColor& color);
// A check mark alone.
void check(QPainter& painter, const QRectF& rect, const QColor& color);
// A play triangle in a circle, filled or outlined.
void playCircle(QPainter& painter, const QRectF& rect, const QColor& color, bool filled);
// A progress ring at fraction (a quarter arc turning with angle while the fraction is 0) around a small square.
void recordingRing(QPainter& painter, const QRectF& rect, double fraction, int angle, const QColor& color);

} // namespace SeriesPainting
