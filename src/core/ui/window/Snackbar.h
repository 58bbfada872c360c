#pragma once

#include "core/ui/window/FloatingLayer.h"

#include <QPointer>
#include <QString>

class QLabel;
class TvButton;

// The snackbar's face: a dark rounded strip with the message, along the bottom of the window. A plain one takes
// no focus and lets clicks through to what is under it. One with an action (an "Undo") holds a button: a click
// or Select on it reports actionChosen() and dismisses the strip; the keyboard reaches it as it reaches any
// floating layer.
class Snackbar : public FloatingLayer
{
    Q_OBJECT
public:
    explicit Snackbar(const QString& text, QWidget* window, const QString& action = {});
    ~Snackbar() override;

    QString text() const;
    // The action's label, or an empty string.
    QString actionText() const;
    TvButton* actionButton() const;
    // Places it along the bottom edge of its window.
    void place();
    // Hides it and reports closed() once.
    void dismiss();

    bool takeFocus() override;

Q_SIGNALS:
    void actionChosen();
    void closed();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* m_label;
    QPointer<TvButton> m_action;
    bool m_closed = false;
};
