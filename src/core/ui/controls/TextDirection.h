#pragma once

#include <QString>
#include <Qt>

// The direction a text runs in by its own script: a Latin name on an Arabic page still runs left to right, so it
// ends in its ellipsis and keeps its punctuation where it belongs.
inline Qt::LayoutDirection textDirection(const QString& text)
{
    return text.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
}
