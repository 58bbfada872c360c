/*
 * Finds bands of text in a grabbed picture by comparing each pixel with a background colour. Both
 * public functions look only inside the given area and share isInk as the test for ink. lines
 * walks the rows downwards and joins neighbouring inked rows, while lastLine climbs from the
 * bottom edge to the lowest band and then scans its columns from left to right.
 */
#include "TextInk.h"

#include <algorithm>

namespace TextInk {

namespace {

// A pixel that differs from the background by more than a faint edge.
bool isInk(const QImage& shot, int x, int y, const QColor& background)
{
    // The three channel differences are added up and alpha is ignored. On white, a grey of 225
    // gives 3 x 30 = 90 and is not ink; 224 gives 93 and is.
    const QColor c = shot.pixelColor(x, y);
    return qAbs(c.red() - background.red()) + qAbs(c.green() - background.green()) + qAbs(c.blue() - background.blue())
        > 90;
}

} // namespace

QList<QRect> lines(const QImage& shot, const QRect& area, const QColor& background)
{
    QList<QRect> found;
    bool inLine = false;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        int left = area.right() + 1;
        int right = -1;
        for (int x = area.left(); x <= area.right(); ++x) {
            if (isInk(shot, x, y, background)) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
        // right still at its start value means that no pixel of this row was ink, which closes the
        // current band.
        if (right < 0) {
            inLine = false;
            continue;
        }
        const QRect row(QPoint(left, y), QPoint(right, y));
        if (inLine)
            found.last() |= row;
        else
            found.append(row);
        inLine = true;
    }
    return found;
}

LastLine lastLine(const QImage& shot, const QRect& area, const QColor& background)
{
    const auto inkAt = [&](int x, int y) { return isInk(shot, x, y, background); };
    const auto rowHasInk = [&](int y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (inkAt(x, y))
                return true;
        }
        return false;
    };
    LastLine line;
    int bottom = area.bottom();
    while (bottom > area.top() && !rowHasInk(bottom))
        --bottom;
    int top = bottom;
    while (top > area.top() && rowHasInk(top - 1))
        --top;
    // No ink at all, or a band one row high, leaves bottom equal to top and counts as not found.
    if (bottom <= top)
        return line;
    line.found = true;
    line.top = top;
    line.bottom = bottom;
    // The limits start crossed over, so the first ink pixel sets both through min and max.
    line.leftGlyphTop = bottom;
    line.leftGlyphBottom = top;
    bool started = false;
    bool ended = false;
    for (int x = area.left(); x <= area.right(); ++x) {
        bool ink = false;
        for (int y = top; y <= bottom; ++y) {
            if (!inkAt(x, y))
                continue;
            ink = true;
            if (!ended) {
                line.leftGlyphTop = std::min(line.leftGlyphTop, y);
                line.leftGlyphBottom = std::max(line.leftGlyphBottom, y);
            }
        }
        if (ink)
            line.rightmostInk = x;
        // Blank columns before the first glyph do not end it, because started is still false
        // there. After the end only rightmostInk goes on changing.
        ended = ended || (started && !ink);
        started = started || ink;
    }
    return line;
}

} // namespace TextInk
