#pragma once

#include "core/ui/fields/FieldFace.h"

#include <QLineEdit>

class LeftToRightText;

// A one-line text field in the theme's field style: a filled, rounded box with an optional prefix icon and a
// label above the text that stays in view while the user types (the hint shows only while the field is empty).
// TvTextField adds the couch-side arrow keys.
//
//     auto* username = new TextField(theme().field);
//     username->setLabel(UiTexts::username);
//     username->setPrefixIcon(AppIcon::person);
class TextField : public QLineEdit
{
    Q_OBJECT
public:
    explicit TextField(QWidget* parent = nullptr);
    explicit TextField(const FieldStyle& style, QWidget* parent = nullptr);

    void setFieldStyle(const FieldStyle& style);
    const FieldStyle& fieldStyle() const { return m_face.style; }
    void setLabel(const QString& label);
    QString label() const { return m_face.label; }
    void setPrefixIcon(AppIcon icon);
    // For an address, a user name, a password or a code: the text reads left to right in every language, aligned
    // to the edge the label starts from (the right one in right-to-left layouts), so "?", "&", "/" and ":" stay
    // where they were typed. The box, icon and label keep following the layout.
    void setTextLeftToRight();
    // The direction the field's place, box, icon and label follow: its own, or the layout's around it once its
    // text is fixed left to right.
    Qt::LayoutDirection faceDirection() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void applyFace();

    FieldFace m_face;
    LeftToRightText* m_leftToRight = nullptr;
};
