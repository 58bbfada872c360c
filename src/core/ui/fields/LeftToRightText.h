#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class QWidget;

// Keeps a field's own text left to right while the field's place, label and icon follow the layout around it.
// Addresses, user names, passwords and pairing links are Latin: laid out right to left, their "?", "&", "/" and
// ":" would jump to the wrong end. The field is fixed left to right, and apply() runs with the surrounding
// direction whenever that may have changed (the field moved to another parent, the parent or the application
// changed direction), so the field can mirror its face and alignment by hand. Owned by the field; lives on the
// GUI thread.
class LeftToRightText : public QObject
{
    Q_OBJECT
public:
    using Apply = std::function<void(Qt::LayoutDirection around)>;

    // Fixes field left to right and runs apply once at once.
    LeftToRightText(QWidget* field, Apply apply);

    // The direction of the layout the field sits in: its parent's, or the application's for a field on its own.
    static Qt::LayoutDirection surrounding(const QWidget* field);
    Qt::LayoutDirection around() const { return m_around; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watchParent();
    void update();

    QWidget* m_field;
    QPointer<QWidget> m_parent;
    Apply m_apply;
    Qt::LayoutDirection m_around = Qt::LeftToRight;
};
