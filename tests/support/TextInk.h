#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QRect>

// What a grabbed picture of wrapped text shows on its last line, for tests of how a line is cut or ordered
// (an ellipsis or a full stop at the wrong end of a line shows as a low, short glyph where a letter should stand).
namespace TextInk {

struct LastLine
{
    bool found = false; // a band of rows with ink, at least two rows high
    int top = 0; // the band's first and last rows
    int bottom = 0;
    int leftGlyphTop = 0; // the ink rows of the leftmost glyph of that line
    int leftGlyphBottom = 0;
    int rightmostInk = -1; // the rightmost column with ink on that line

    int leftGlyphHeight() const { return leftGlyphBottom - leftGlyphTop + 1; }
    int height() const { return bottom - top + 1; }
};

// Each band of rows inside area that holds ink, top to bottom, as the rectangle its ink spans.
QList<QRect> lines(const QImage& shot, const QRect& area, const QColor& background);

// The lowest band of rows inside area that holds ink (a pixel differing from background by more than a faint
// edge), its leftmost glyph (the first run of columns with ink) and its rightmost ink.
LastLine lastLine(const QImage& shot, const QRect& area, const QColor& background);

} // namespace TextInk
