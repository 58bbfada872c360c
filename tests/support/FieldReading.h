#pragma once

#include <QMargins>
#include <QWidget>

// Where a one-line or few-line text field shows its text, as the user sees it: the caret's x (in the field) at
// the start and at the end of the text. Text that reads left to right has its start left of its end; laid out
// right to left, a trailing "/" or ":" would jump to the far left and the end would come first.
namespace FieldReading {

struct Reading
{
    qreal start = 0;
    qreal end = 0;
};

// Moves the caret of field (a QLineEdit or a QPlainTextEdit) to the start and the end of its text.
Reading of(QWidget* field);

// The room the prefix icon, the label and the padding take around the text, as seen: the icon's side is wider.
QMargins textRoom(const QWidget* field);

} // namespace FieldReading
