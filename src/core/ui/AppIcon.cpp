/*
 * Turns SVG resources into coloured square pixmaps and keeps them for reuse. Two tables with the
 * same keys work together: prepare() starts a drawing in the background and files it as in the
 * making, and pixmap() returns a finished one, collects a started one or draws on the spot, then
 * stores the result. Workers produce a QImage, and only pixmap() turns it into a QPixmap, which
 * belongs to the GUI thread. The tables have no lock, so prepare(), pixmap() and the painting
 * built on them must stay on that thread.
 */
#include "core/ui/AppIcon.h"

#include "platform/ParallelStep.h"

#include <QHash>
#include <QPainter>
#include <QSvgRenderer>
#include <QtMath>

#include <algorithm>
#include <memory>

// Outside any namespace: the macro declares the resource's initialiser by its global name.
static void initIconResources()
{
    // Resources linked in from a static library are not registered by themselves; this call does
    // it.
    Q_INIT_RESOURCE(icons);
}

namespace {

// Gives the file name of the icon without folder and extension, so each string must match an SVG
// under :/icons/. The switch has no default, which lets a compiler warn when a new enumerator is
// not handled.
QString resourceName(AppIcon icon)
{
    switch (icon) {
    case AppIcon::addCircle:
        return QStringLiteral("addCircle");
    case AppIcon::arrowBack:
        return QStringLiteral("arrowBack");
    case AppIcon::arrowForward:
        return QStringLiteral("arrowForward");
    case AppIcon::aspectRatio:
        return QStringLiteral("aspectRatio");
    case AppIcon::backspace:
        return QStringLiteral("backspace");
    case AppIcon::bedtime:
        return QStringLiteral("bedtime");
    case AppIcon::bell:
        return QStringLiteral("bell");
    case AppIcon::bellFilled:
        return QStringLiteral("bellFilled");
    case AppIcon::calendar:
        return QStringLiteral("calendar");
    case AppIcon::cards:
        return QStringLiteral("cards");
    case AppIcon::cast:
        return QStringLiteral("cast");
    case AppIcon::castConnected:
        return QStringLiteral("castConnected");
    case AppIcon::check:
        return QStringLiteral("check");
    case AppIcon::chevronBack:
        return QStringLiteral("chevronBack");
    case AppIcon::clearAll:
        return QStringLiteral("clearAll");
    case AppIcon::close:
        return QStringLiteral("close");
    case AppIcon::collection:
        return QStringLiteral("collection");
    case AppIcon::copy:
        return QStringLiteral("copy");
    case AppIcon::downloadForOffline:
        return QStringLiteral("downloadForOffline");
    case AppIcon::error:
        return QStringLiteral("error");
    case AppIcon::favorite:
        return QStringLiteral("favorite");
    case AppIcon::favoriteBorder:
        return QStringLiteral("favoriteBorder");
    case AppIcon::file:
        return QStringLiteral("file");
    case AppIcon::flame:
        return QStringLiteral("flame");
    case AppIcon::folder:
        return QStringLiteral("folder");
    case AppIcon::forward10:
        return QStringLiteral("forward10");
    case AppIcon::home:
        return QStringLiteral("home");
    case AppIcon::hourglass:
        return QStringLiteral("hourglass");
    case AppIcon::info:
        return QStringLiteral("info");
    case AppIcon::key:
        return QStringLiteral("key");
    case AppIcon::link:
        return QStringLiteral("link");
    case AppIcon::liveTv:
        return QStringLiteral("liveTv");
    case AppIcon::location:
        return QStringLiteral("location");
    case AppIcon::lock:
        return QStringLiteral("lock");
    case AppIcon::moreHorizontal:
        return QStringLiteral("moreHorizontal");
    case AppIcon::movie:
        return QStringLiteral("movie");
    case AppIcon::openInFull:
        return QStringLiteral("openInFull");
    case AppIcon::pause:
        return QStringLiteral("pause");
    case AppIcon::pauseCircle:
        return QStringLiteral("pauseCircle");
    case AppIcon::person:
        return QStringLiteral("person");
    case AppIcon::pictureInPicture:
        return QStringLiteral("pictureInPicture");
    case AppIcon::play:
        return QStringLiteral("play");
    case AppIcon::playCircle:
        return QStringLiteral("playCircle");
    case AppIcon::playCircleOutline:
        return QStringLiteral("playCircleOutline");
    case AppIcon::playlistPlay:
        return QStringLiteral("playlistPlay");
    case AppIcon::playlistRemove:
        return QStringLiteral("playlistRemove");
    case AppIcon::qr:
        return QStringLiteral("qr");
    case AppIcon::radioOff:
        return QStringLiteral("radioOff");
    case AppIcon::radioOn:
        return QStringLiteral("radioOn");
    case AppIcon::refresh:
        return QStringLiteral("refresh");
    case AppIcon::remote:
        return QStringLiteral("remote");
    case AppIcon::replay10:
        return QStringLiteral("replay10");
    case AppIcon::schedule:
        return QStringLiteral("schedule");
    case AppIcon::search:
        return QStringLiteral("search");
    case AppIcon::server:
        return QStringLiteral("server");
    case AppIcon::settings:
        return QStringLiteral("settings");
    case AppIcon::skipNext:
        return QStringLiteral("skipNext");
    case AppIcon::skipNextOutlined:
        return QStringLiteral("skipNextOutlined");
    case AppIcon::skipPrevious:
        return QStringLiteral("skipPrevious");
    case AppIcon::spaceBar:
        return QStringLiteral("spaceBar");
    case AppIcon::speed:
        return QStringLiteral("speed");
    case AppIcon::subtitles:
        return QStringLiteral("subtitles");
    case AppIcon::tv:
        return QStringLiteral("tv");
    case AppIcon::upload:
        return QStringLiteral("upload");
    case AppIcon::videoLibrary:
        return QStringLiteral("videoLibrary");
    case AppIcon::visibilityOff:
        return QStringLiteral("visibilityOff");
    case AppIcon::volumeDown:
        return QStringLiteral("volumeDown");
    case AppIcon::volumeMute:
        return QStringLiteral("volumeMute");
    case AppIcon::volumeOff:
        return QStringLiteral("volumeOff");
    case AppIcon::volumeUp:
        return QStringLiteral("volumeUp");
    }
    return {};
}

// Lists the icons that point along the reading direction. They are mirrored only while being
// painted; the stored pixmap is the unmirrored one, so both directions share a single entry.
bool turnsInRightToLeft(AppIcon icon)
{
    return icon == AppIcon::arrowBack || icon == AppIcon::arrowForward || icon == AppIcon::backspace
        || icon == AppIcon::chevronBack;
}

} // namespace

namespace {

// Everything that changes the pixels must be part of the key. Opaque white at size 24 and ratio
// 1.5 gives "0/24/4294967295/1.5" for the enumerator with value 0; the colour number includes the
// alpha.
QString keyOf(AppIcon icon, int size, const QColor& color, qreal devicePixelRatio)
{
    return QStringLiteral("%1/%2/%3/%4").arg(int(icon)).arg(size).arg(color.rgba()).arg(devicePixelRatio);
}

// Touches nothing but its arguments and the icons' resources: it may run on any thread.
QImage drawIcon(AppIcon icon, int size, const QColor& color, qreal devicePixelRatio)
{
    // Rounded up so that a fractional scale does not lose an edge: size 25 at ratio 1.25 is 31.25,
    // hence 32 pixels.
    const int pixels = qCeil(size * devicePixelRatio);
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, and the recolouring below depends on the alpha of the
    // empty areas being zero.
    image.fill(Qt::transparent);
    {
        // The block ends the painter before the image is returned, as an image must not be handed
        // on while it is being painted.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        QSvgRenderer renderer(QStringLiteral(":/icons/%1.svg").arg(resourceName(icon)));
        renderer.render(&painter, QRectF(0, 0, pixels, pixels));
        // The drawings are white: keep their shape, take the colour.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        // SourceIn multiplies the fill by the alpha already there: an edge pixel covered by half
        // ends up with the new colour at half strength, so smooth edges stay smooth.
        painter.fillRect(image.rect(), color);
    }
    return image;
}

void loadIconResources()
{
    // The static initialiser runs exactly once. Both entry points call this before any drawing
    // starts, so workers find the resources registered.
    static const bool loaded = (initIconResources(), true);
    Q_UNUSED(loaded);
}

// Icons being drawn on the thread pool for a view made ahead of its first paint, by key (on the event loop).
QHash<QString, std::shared_ptr<ParallelStep<QImage>>>& iconsInTheMaking()
{
    // An entry stays until pixmap() takes it out under the same key.
    static QHash<QString, std::shared_ptr<ParallelStep<QImage>>> drawings;
    return drawings;
}

// Icons are few and small; a screen draws the same ones again on every rebuild and a delegate on every paint.
QHash<QString, QPixmap>& drawnIcons()
{
    // Nothing is removed from this table, so it grows with each new combination of icon, size,
    // colour and ratio.
    static QHash<QString, QPixmap> icons;
    return icons;
}

} // namespace

// Optional head start for a later pixmap() call with the same arguments. It does nothing for an
// empty size or when the icon is already drawn or under way. If the ratio differs at paint time
// the keys do not match, and the icon is drawn again.
void AppIcons::prepare(AppIcon icon, int size, const QColor& color, qreal devicePixelRatio)
{
    loadIconResources();
    const QString key = keyOf(icon, size, color, devicePixelRatio);
    if (size <= 0 || drawnIcons().contains(key) || iconsInTheMaking().contains(key))
        return;
    // Captured by value, because the drawing may run after the caller's arguments are gone.
    iconsInTheMaking().insert(key, ParallelStep<QImage>::start([icon, size, color, devicePixelRatio] {
        return drawIcon(icon, size, color, devicePixelRatio);
    }));
}

QPixmap AppIcons::pixmap(AppIcon icon, int size, const QColor& color, qreal devicePixelRatio)
{
    loadIconResources();
    const QString key = keyOf(icon, size, color, devicePixelRatio);
    if (const auto found = drawnIcons().constFind(key); found != drawnIcons().constEnd())
        return *found;
    QImage image;
    // take() also removes the entry, so a drawing is collected once and from then on served from
    // the finished table.
    if (const std::shared_ptr<ParallelStep<QImage>> drawing = iconsInTheMaking().take(key))
        image = drawing->take();
    else
        image = drawIcon(icon, size, color, devicePixelRatio);
    QPixmap result = QPixmap::fromImage(image);
    // Makes the pixmap measure in logical units: 36 pixels at ratio 1.5 are painted as 24.
    result.setDevicePixelRatio(devicePixelRatio);
    drawnIcons().insert(key, result);
    return result;
}

// Paints the icon centred in the largest square that fits the box: in a box of 40 by 24 the side
// is 24 and the square starts 8 from the left. An empty box paints nothing.
void AppIcons::paint(QPainter& painter, AppIcon icon, const QRectF& box, const QColor& color)
{
    const qreal side = std::min(box.width(), box.height());
    if (side <= 0)
        return;
    const QRectF square(box.center().x() - side / 2, box.center().y() - side / 2, side, side);
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (turnsInRightToLeft(icon) && painter.layoutDirection() == Qt::RightToLeft) {
        // Together the two steps map x to twice the centre minus x, so the square falls onto
        // itself: with edges at 8 and 32 and the centre at 20, 8 becomes 32 and the reverse.
        painter.translate(square.center().x() * 2, 0);
        painter.scale(-1, 1);
    }
    painter.drawPixmap(square.topLeft(), pixmap(icon, qCeil(side), color, ratio));
    painter.restore();
}

// Splits a scale of 0 to 100 into thirds. The checks run upwards, so each limit belongs to the
// higher step: 33.9 gives volumeMute, 34 volumeDown and 67 volumeUp. Negative values count as off.
AppIcon AppIcons::volumeIcon(double volume)
{
    if (volume <= 0)
        return AppIcon::volumeOff;
    if (volume < 34)
        return AppIcon::volumeMute;
    if (volume < 67)
        return AppIcon::volumeDown;
    return AppIcon::volumeUp;
}

IconView::IconView(AppIcon icon, int size, const QColor& color, QWidget* parent)
    : QWidget(parent)
    , m_icon(icon)
    , m_size(size)
    , m_color(color)
{
    setFixedSize(size, size);
    setFocusPolicy(Qt::NoFocus);
    // Clicks pass through to the widget underneath, so an icon placed on a button does not block
    // it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Drawn meanwhile for the screen the view will most likely be shown on.
    AppIcons::prepare(icon, size, color, devicePixelRatioF());
}

// Only asks for a repaint. The new icon is not prepared ahead, so unless it is already stored it
// is drawn during the next paint.
void IconView::setIcon(AppIcon icon)
{
    if (m_icon == icon)
        return;
    m_icon = icon;
    update();
}

void IconView::setColor(const QColor& color)
{
    if (m_color == color)
        return;
    m_color = color;
    update();
}

void IconView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (turnsInRightToLeft(m_icon) && layoutDirection() == Qt::RightToLeft) {
        // Moving the origin to the right edge and then flipping maps x to width minus x, which
        // keeps the icon inside the widget.
        painter.translate(width(), 0);
        painter.scale(-1, 1);
    }
    // The ratio is read at each paint, so a view moved to a screen with another scale gets a
    // matching pixmap.
    painter.drawPixmap(0, 0, AppIcons::pixmap(m_icon, m_size, m_color, devicePixelRatioF()));
}
