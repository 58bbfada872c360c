#pragma once

#include "core/ui/fields/FieldFace.h"

#include <QPlainTextEdit>

class LeftToRightText;

// A text field of a few lines in the theme's field style (the same box, icon and label as TextField); Enter
// starts a new line.
class TextArea : public QPlainTextEdit
{
    Q_OBJECT
public:
    explicit TextArea(const FieldStyle& style, int lines, QWidget* parent = nullptr);

    void setLabel(const QString& label);
    QString label() const { return m_face.label; }
    void setPrefixIcon(AppIcon icon);
    // As TextField::setTextLeftToRight: the text reads left to right, aligned to the label's edge.
    void setTextLeftToRight();

protected:
    bool event(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void applyFace();

    FieldFace m_face;
    int m_lines;
    LeftToRightText* m_leftToRight = nullptr;
};
