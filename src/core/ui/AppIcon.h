#pragma once

#include <QColor>
#include <QPixmap>
#include <QWidget>

// The program's icons: line drawings kept as SVG in the resources, drawn in any colour and size.
enum class AppIcon {
    arrowBack,
    arrowForward,
    backspace,
    check,
    clearAll,
    close,
    error,
    folder,
    info,
    key,
    link,
    liveTv,
    lock,
    movie,
    person,
    play,
    qr,
    remote,
    search,
    server,
    spaceBar,
    tv,
    upload,
    visibilityOff,
};

namespace AppIcons {
// The icon in color, size logical pixels square, for a screen of devicePixelRatio; cached.
QPixmap pixmap(AppIcon icon, int size, const QColor& color, qreal devicePixelRatio = 1.0);
} // namespace AppIcons

// One icon as a widget, of a fixed size. Arrows turn round in a right-to-left layout.
class IconView : public QWidget
{
    Q_OBJECT
public:
    IconView(AppIcon icon, int size, const QColor& color, QWidget* parent = nullptr);

    void setIcon(AppIcon icon);
    void setColor(const QColor& color);
    AppIcon icon() const { return m_icon; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AppIcon m_icon;
    int m_size;
    QColor m_color;
};
