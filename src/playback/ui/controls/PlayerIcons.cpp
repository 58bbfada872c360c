/*
 * Turns SVG drawings held in the code into tinted pixmaps and shows them in a small passive
 * widget. A PlayerIconView stores only icon, size and colour; on each paint it asks
 * PlayerIcons::pixmap() for the picture at the current pixel ratio. pixmap() looks in a cache
 * shared by all callers and renders the drawing from svgOf() only on a miss. Mirroring for
 * right-to-left layouts happens in the widget's painting, so cached pixmaps are the same for both
 * directions.
 */
#include "playback/ui/controls/PlayerIcons.h"

#include <QHash>
#include <QPainter>
#include <QSvgRenderer>
#include <QtMath>

namespace {

// Every drawing is white on a 24 × 24 grid; pixmap() keeps its shape and takes the colour.
const char* svgOf(PlayerIcon icon)
{
// The opening tag is a macro because adjacent string literals join at compile time: each case
// returns one constant string, with nothing to build or free. Shapes are outlines by default; a
// part that should be solid sets its own fill.
#define LINE                                                                                                           \
    "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 24 24' fill='none' stroke='#fff' stroke-width='2' "          \
    "stroke-linecap='round' stroke-linejoin='round'>"
// With evenodd, a shape inside another one is cut out of it, which is how playCircle and
// pauseCircle get their symbol as a hole in the disc.
#define SOLID "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 24 24' fill='#fff' fill-rule='evenodd'>"
    switch (icon) {
    case PlayerIcon::back:
        return LINE "<path d='M15 5l-7 7 7 7'/></svg>";
    case PlayerIcon::close:
        return LINE "<path d='M6 6l12 12M18 6L6 18'/></svg>";
    case PlayerIcon::cast:
        return LINE
            "<path d='M3 9V6a1 1 0 0 1 1-1h16a1 1 0 0 1 1 1v12a1 1 0 0 1-1 1h-6'/><path d='M3 13a6 6 0 0 1 6 6'/>"
            "<path d='M3 17a2 2 0 0 1 2 2'/></svg>";
    case PlayerIcon::castConnected:
        return LINE
            "<path d='M3 9V6a1 1 0 0 1 1-1h16a1 1 0 0 1 1 1v12a1 1 0 0 1-1 1h-6'/><path d='M3 13a6 6 0 0 1 6 6'/>"
            "<path d='M3 17a2 2 0 0 1 2 2'/><path d='M7 9h10v6h-3' fill='#fff'/></svg>";
    case PlayerIcon::favorite:
        return SOLID "<path d='M12 21s-8-5-8-11a4.5 4.5 0 0 1 8-2.8A4.5 4.5 0 0 1 20 10c0 6-8 11-8 11z'/></svg>";
    case PlayerIcon::favoriteBorder:
        return LINE
            "<path d='M12 20s-7.5-4.7-7.5-10a4.3 4.3 0 0 1 7.5-2.7A4.3 4.3 0 0 1 19.5 10c0 5.3-7.5 10-7.5 10z'/></svg>";
    case PlayerIcon::pictureInPicture:
        return LINE "<rect x='3' y='5' width='18' height='14' rx='2'/><rect x='12' y='11' width='6' height='5' rx='1' "
                    "fill='#fff'/></svg>";
    case PlayerIcon::openInFull:
        return LINE "<path d='M14 4h6v6M20 4l-7 7M10 20H4v-6M4 20l7-7'/></svg>";
    // The digits switch the inherited stroke off, as a 2 unit outline would clog them at this font
    // size. forward10 is the same drawing mirrored about x = 12, with the arrow's edge at 15.5
    // instead of 8.5, but its digits are not mirrored.
    case PlayerIcon::replay10:
        return LINE "<path d='M12 4a8 8 0 1 1-8 8'/><path d='M12 1.5L8.5 4 12 6.5' fill='#fff'/>"
                    "<text x='12' y='15.5' font-size='8' font-family='sans-serif' font-weight='bold' fill='#fff' "
                    "stroke='none' text-anchor='middle'>10</text></svg>";
    case PlayerIcon::forward10:
        return LINE "<path d='M12 4a8 8 0 1 0 8 8'/><path d='M12 1.5L15.5 4 12 6.5' fill='#fff'/>"
                    "<text x='12' y='15.5' font-size='8' font-family='sans-serif' font-weight='bold' fill='#fff' "
                    "stroke='none' text-anchor='middle'>10</text></svg>";
    case PlayerIcon::skipPrevious:
        return SOLID "<path d='M6 5h2v14H6zM19 5v14L9 12z'/></svg>";
    case PlayerIcon::skipNext:
        return SOLID "<path d='M16 5h2v14h-2zM5 5v14l10-7z'/></svg>";
    case PlayerIcon::skipNextOutlined:
        return LINE "<path d='M17 5v14M6 6v12l8-6z'/></svg>";
    case PlayerIcon::play:
        return SOLID "<path d='M7 4.5v15l12-7.5z'/></svg>";
    case PlayerIcon::pause:
        return SOLID "<path d='M6 5h4v14H6zM14 5h4v14h-4z'/></svg>";
    case PlayerIcon::playCircle:
        return SOLID "<path d='M12 2a10 10 0 1 0 0 20a10 10 0 1 0 0-20zM10 7.5v9l7-4.5z'/></svg>";
    case PlayerIcon::pauseCircle:
        return SOLID "<path d='M12 2a10 10 0 1 0 0 20a10 10 0 1 0 0-20zM8.5 8h2.5v8H8.5zM13 8h2.5v8H13z'/></svg>";
    case PlayerIcon::playCircleOutline:
        return LINE "<circle cx='12' cy='12' r='9'/><path d='M10 8.5v7l5.5-3.5z'/></svg>";
    case PlayerIcon::volumeOff:
        return LINE "<path d='M4 9h3.5L12 5v14l-4.5-4H4z' fill='#fff'/><path d='M16 9.5l5 5M21 9.5l-5 5'/></svg>";
    case PlayerIcon::volumeMute:
        return LINE "<path d='M6 9h3.5L14 5v14l-4.5-4H6z' fill='#fff'/></svg>";
    case PlayerIcon::volumeDown:
        return LINE "<path d='M4 9h3.5L12 5v14l-4.5-4H4z' fill='#fff'/><path d='M15.5 9a4 4 0 0 1 0 6'/></svg>";
    case PlayerIcon::volumeUp:
        return LINE "<path d='M3 9h3.5L11 5v14l-4.5-4H3z' fill='#fff'/><path d='M14.5 9a4 4 0 0 1 0 6'/>"
                    "<path d='M17.5 6a8 8 0 0 1 0 12'/></svg>";
    case PlayerIcon::subtitles:
        return LINE
            "<rect x='3' y='5' width='18' height='14' rx='2'/><path d='M7 12h3M13 12h4M7 15.5h6M16 15.5h1'/></svg>";
    case PlayerIcon::speed:
        return LINE
            "<path d='M4.5 18a9 9 0 1 1 15 0'/><path d='M12 14l4-5'/><circle cx='12' cy='14' r='1' fill='#fff'/></svg>";
    case PlayerIcon::aspectRatio:
        return LINE "<rect x='3' y='5' width='18' height='14' rx='2'/><path d='M7 12V9h3M17 12v3h-3'/></svg>";
    case PlayerIcon::bedtime:
        return LINE "<path d='M20 14.5A8 8 0 0 1 9.5 4 8 8 0 1 0 20 14.5z'/></svg>";
    case PlayerIcon::playlistPlay:
        return LINE "<path d='M4 6h12M4 11h12M4 16h6'/><path d='M14 14v6l5-3z' fill='#fff'/></svg>";
    case PlayerIcon::playlistRemove:
        return LINE "<path d='M4 6h12M4 11h12M4 16h6'/><path d='M15 15l5 5M20 15l-5 5'/></svg>";
    case PlayerIcon::videoLibrary:
        return LINE "<path d='M3 7v12a2 2 0 0 0 2 2h12'/><rect x='7' y='3' width='14' height='14' rx='2'/>"
                    "<path d='M12 7v6l4.5-3z' fill='#fff'/></svg>";
    case PlayerIcon::downloadForOffline:
        return LINE "<circle cx='12' cy='12' r='9'/><path d='M12 7v7M8.5 11L12 14.5 15.5 11M8 17h8'/></svg>";
    case PlayerIcon::checkCircle:
        return LINE "<circle cx='12' cy='12' r='9'/><path d='M8 12.5l2.8 2.8L16.5 9.5'/></svg>";
    case PlayerIcon::refresh:
        return LINE "<path d='M19 12a7 7 0 1 1-2.1-5'/><path d='M19.5 3.5v5h-5'/></svg>";
    case PlayerIcon::errorCircle:
        // The line of length .01 is there for its round caps, which make it the dot of the
        // exclamation mark.
        return LINE "<circle cx='12' cy='12' r='9'/><path d='M12 7v6M12 16.5h.01'/></svg>";
    case PlayerIcon::radioOn:
        return LINE "<circle cx='12' cy='12' r='8.5'/><circle cx='12' cy='12' r='4.5' fill='#fff'/></svg>";
    case PlayerIcon::radioOff:
        return LINE "<circle cx='12' cy='12' r='8.5'/></svg>";
    }
    // Reached only by a value that is no enumerator; it gives an empty drawing and so a fully
    // transparent pixmap.
    return LINE "</svg>";
#undef LINE
#undef SOLID
}

// Only the back arrow follows the reading direction; play, skip and the other symbols look the
// same in both layouts.
bool turnsInRightToLeft(PlayerIcon icon)
{
    return icon == PlayerIcon::back;
}

} // namespace

// size is in logical pixels. The cache is a plain static without a lock, and QPixmap belongs to
// the GUI thread, so call this from there only. Entries are never removed: each new combination of
// icon, size, colour and pixel ratio adds one for the life of the process.
QPixmap PlayerIcons::pixmap(PlayerIcon icon, int size, const QColor& color, qreal devicePixelRatio)
{
    static QHash<QString, QPixmap> cache;
    // Everything that changes the pixels must be part of the key, or a wrong picture would be
    // returned. rgba() includes the alpha, so two strengths of one colour stay apart.
    const QString key = QStringLiteral("%1/%2/%3/%4").arg(int(icon)).arg(size).arg(color.rgba()).arg(devicePixelRatio);
    if (const auto found = cache.constFind(key); found != cache.constEnd())
        return *found;
    // Rounded up so that a fractional ratio does not lose the edge: 18 at 1.25 is 22.5 and becomes
    // 23 pixels.
    const int pixels = qCeil(size * devicePixelRatio);
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the image is converted to a pixmap below.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        QSvgRenderer renderer(QByteArray(svgOf(icon)));
        renderer.render(&painter, QRectF(0, 0, pixels, pixels));
        // SourceIn replaces the white with the fill colour but weights it with the alpha already
        // drawn, so the smooth edges survive and the empty area stays transparent. A translucent
        // colour makes the whole icon translucent.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(image.rect(), color);
    }
    QPixmap result = QPixmap::fromImage(image);
    // Without the ratio, Qt would take the pixels as logical ones and draw the icon too large: 48
    // pixels at ratio 2 have to cover 24.
    result.setDevicePixelRatio(devicePixelRatio);
    cache.insert(key, result);
    return result;
}

// Each limit belongs to the step above it: 33.9 gives volumeMute, 34 gives volumeDown and 67 gives
// volumeUp. volumeMute is therefore the symbol of a low but audible volume; silence gets
// volumeOff.
PlayerIcon PlayerIcons::volumeIcon(double volume)
{
    if (volume <= 0)
        return PlayerIcon::volumeOff;
    if (volume < 34)
        return PlayerIcon::volumeMute;
    if (volume < 67)
        return PlayerIcon::volumeDown;
    return PlayerIcon::volumeUp;
}

// The view takes neither focus nor mouse events, so a click on the icon reaches the widget it lies
// on. The fixed size equals m_size, which lets the pixmap fill the widget exactly.
PlayerIconView::PlayerIconView(PlayerIcon icon, int size, const QColor& color, QWidget* parent)
    : QWidget(parent)
    , m_icon(icon)
    , m_size(size)
    , m_color(color)
{
    setFixedSize(size, size);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void PlayerIconView::setIcon(PlayerIcon icon)
{
    if (m_icon == icon)
        return;
    m_icon = icon;
    update();
}

void PlayerIconView::setColor(const QColor& color)
{
    if (m_color == color)
        return;
    m_color = color;
    update();
}

void PlayerIconView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (turnsInRightToLeft(m_icon) && layoutDirection() == Qt::RightToLeft) {
        // Maps x to width - x: in a view 24 wide, the arrow's tip at 8 lands on 16. The shift has
        // to come first, as the flip alone would put the icon left of the widget.
        painter.translate(width(), 0);
        painter.scale(-1, 1);
    }
    // The ratio is read at each paint, so a window moved to a screen with another scale gets a
    // pixmap rendered for it.
    painter.drawPixmap(0, 0, PlayerIcons::pixmap(m_icon, m_size, m_color, devicePixelRatioF()));
}
