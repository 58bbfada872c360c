#include "core/ui/AppIcon.h"

#include <QHash>
#include <QPainter>
#include <QSvgRenderer>
#include <QtMath>

// Outside any namespace: the macro declares the resource's initialiser by its global name.
static void initIconResources()
{
    Q_INIT_RESOURCE(icons);
}

namespace {

QString resourceName(AppIcon icon)
{
    switch (icon) {
    case AppIcon::arrowBack:
        return QStringLiteral("arrowBack");
    case AppIcon::arrowForward:
        return QStringLiteral("arrowForward");
    case AppIcon::check:
        return QStringLiteral("check");
    case AppIcon::close:
        return QStringLiteral("close");
    case AppIcon::error:
        return QStringLiteral("error");
    case AppIcon::folder:
        return QStringLiteral("folder");
    case AppIcon::info:
        return QStringLiteral("info");
    case AppIcon::key:
        return QStringLiteral("key");
    case AppIcon::link:
        return QStringLiteral("link");
    case AppIcon::liveTv:
        return QStringLiteral("liveTv");
    case AppIcon::lock:
        return QStringLiteral("lock");
    case AppIcon::person:
        return QStringLiteral("person");
    case AppIcon::play:
        return QStringLiteral("play");
    case AppIcon::qr:
        return QStringLiteral("qr");
    case AppIcon::remote:
        return QStringLiteral("remote");
    case AppIcon::search:
        return QStringLiteral("search");
    case AppIcon::server:
        return QStringLiteral("server");
    case AppIcon::upload:
        return QStringLiteral("upload");
    case AppIcon::backspace:
        return QStringLiteral("backspace");
    case AppIcon::clearAll:
        return QStringLiteral("clearAll");
    case AppIcon::movie:
        return QStringLiteral("movie");
    case AppIcon::spaceBar:
        return QStringLiteral("spaceBar");
    case AppIcon::tv:
        return QStringLiteral("tv");
    case AppIcon::visibilityOff:
        return QStringLiteral("visibilityOff");
    }
    return {};
}

bool turnsInRightToLeft(AppIcon icon)
{
    return icon == AppIcon::arrowBack || icon == AppIcon::arrowForward || icon == AppIcon::backspace;
}

} // namespace

QPixmap AppIcons::pixmap(AppIcon icon, int size, const QColor& color, qreal devicePixelRatio)
{
    static const bool loaded = (initIconResources(), true);
    Q_UNUSED(loaded);
    // Icons are few and small; a screen draws the same ones again on every rebuild.
    static QHash<QString, QPixmap> cache;
    const QString key = QStringLiteral("%1/%2/%3/%4").arg(int(icon)).arg(size).arg(color.rgba()).arg(devicePixelRatio);
    if (const auto found = cache.constFind(key); found != cache.constEnd())
        return *found;
    const int pixels = qCeil(size * devicePixelRatio);
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        QSvgRenderer renderer(QStringLiteral(":/icons/%1.svg").arg(resourceName(icon)));
        renderer.render(&painter, QRectF(0, 0, pixels, pixels));
        // The drawings are white: keep their shape, take the colour.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(image.rect(), color);
    }
    QPixmap result = QPixmap::fromImage(image);
    result.setDevicePixelRatio(devicePixelRatio);
    cache.insert(key, result);
    return result;
}

IconView::IconView(AppIcon icon, int size, const QColor& color, QWidget* parent)
    : QWidget(parent)
    , m_icon(icon)
    , m_size(size)
    , m_color(color)
{
    setFixedSize(size, size);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void IconView::setIcon(AppIcon icon)
{
    m_icon = icon;
    update();
}

void IconView::setColor(const QColor& color)
{
    m_color = color;
    update();
}

void IconView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (turnsInRightToLeft(m_icon) && layoutDirection() == Qt::RightToLeft) {
        painter.translate(width(), 0);
        painter.scale(-1, 1);
    }
    painter.drawPixmap(0, 0, AppIcons::pixmap(m_icon, m_size, m_color, devicePixelRatioF()));
}
