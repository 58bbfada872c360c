#pragma once

#include <QString>

class QFont;

// The text cut to at most maxLines lines of width, the last one ending in an ellipsis when the text goes on.
QString elideLines(const QString& text, const QFont& font, int width, int maxLines);
