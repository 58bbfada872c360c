/*
 * Reads a field by moving its real caret and asking the widget where it is drawn, so the result
 * follows the layout Qt chose. A widget of another class yields zeros.
 */
#include "support/FieldReading.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>

namespace FieldReading {

Reading of(QWidget* field)
{
    const auto caretX = [field] { return field->inputMethodQuery(Qt::ImCursorRectangle).toRectF().center().x(); };
    Reading reading;
    if (auto* line = qobject_cast<QLineEdit*>(field)) {
        line->setCursorPosition(0);
        reading.start = caretX();
        line->setCursorPosition(int(line->text().size()));
        reading.end = caretX();
    } else if (auto* area = qobject_cast<QPlainTextEdit*>(field)) {
        area->moveCursor(QTextCursor::Start);
        reading.start = caretX();
        area->moveCursor(QTextCursor::End);
        reading.end = caretX();
    }
    return reading;
}

QMargins textRoom(const QWidget* field)
{
    if (const auto* line = qobject_cast<const QLineEdit*>(field))
        return line->textMargins();
    if (const auto* area = qobject_cast<const QPlainTextEdit*>(field)) {
        const QRect text = area->viewport()->geometry();
        // QRect::right() is left + width - 1, hence the extra 1: in an area 200 wide, a viewport
        // that starts at 30 and is 160 wide has right 189, which leaves 10.
        return { text.left(), text.top(), area->width() - text.right() - 1, area->height() - text.bottom() - 1 };
    }
    return {};
}

} // namespace FieldReading
