#pragma once

#include "core/ui/AppIcon.h"
#include "core/ui/ThemeStyles.h"

#include <QMargins>
#include <QString>

#include <optional>

class QPainter;
class QWidget;

// What a text field draws around its text: the filled box, the outline (the accent while focused), the prefix
// icon and the label above the text, which stays in view while the user types. TextField and TextArea share it.
struct FieldFace
{
    FieldStyle style;
    QString label;
    std::optional<AppIcon> icon;
    // The direction the box, icon and label follow; Auto is the field's own. A field whose text is fixed left to
    // right sets the direction of the layout around it here, so its face still mirrors.
    Qt::LayoutDirection direction = Qt::LayoutDirectionAuto;

    bool isRightToLeft(const QWidget* field) const;

    // The room around the text that the icon, the label and the padding take, for a layout direction.
    QMargins textMargins(const QWidget* field) const;
    // The height of the box for lines of text.
    int heightFor(const QWidget* field, int lines) const;
    // Gives field the style's font and the text, hint and selection colours; the box is painted by paint().
    void applyTextLook(QWidget* field) const;
    void paint(QPainter& painter, const QWidget* field, bool focused) const;
};
