#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

// The wide and narrow layouts. Every screen chooses one from its window's width in units of a 1280x720 window
// (the width over Theme::scaleFor): wide means more than 800, and exactly 800 is narrow.
//
//     auto* layoutWidth = new WideLayout(this);
//     connect(layoutWidth, &WideLayout::wideChanged, this, &MyScreen::rebuild);
//     ... if (layoutWidth->isWide()) ...
class WideLayout : public QObject
{
    Q_OBJECT
public:
    static constexpr int narrowMaxWidth = 800;
    static bool isWideWidth(int width) { return width > narrowMaxWidth; }
    // The layout of the window that holds widget.
    static bool isWide(const QWidget* widget);

    // Follows the window of widget (the widget's own resizes, showing and re-parenting are watched, since a
    // page is sized with its window).
    explicit WideLayout(QWidget* widget);

    bool isWide() const { return m_wide; }

Q_SIGNALS:
    // Emitted when the layout flips, and when the theme's scale changes (the same layout, rebuilt larger or
    // smaller).
    void wideChanged(bool wide);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();

    QPointer<QWidget> m_widget;
    QPointer<QWidget> m_window;
    bool m_wide = false;
    qreal m_scale = 1;
    QMetaObject::Connection m_scaleWatch;
};
