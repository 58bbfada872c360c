#pragma once

#include <QColor>
#include <QPixmap>
#include <QWidget>

class QPainter;
class QRectF;

// The program's one icon kit: white line and solid drawings kept as SVG in the resources (icons/<name>.svg), drawn
// in any colour and size. Screens, delegates and the player all draw their icons from here, so one symbol looks
// the same wherever it appears.
enum class AppIcon {
    addCircle,
    arrowBack,
    arrowForward,
    aspectRatio,
    backspace,
    bedtime,
    bell,
    bellFilled,
    calendar,
    cards,
    cast,
    castConnected,
    check,
    chevronBack,
    clearAll,
    close,
    collection,
    copy,
    downloadForOffline,
    error,
    favorite,
    favoriteBorder,
    file,
    flame,
    folder,
    forward10,
    home,
    hourglass,
    info,
    key,
    link,
    liveTv,
    location,
    lock,
    moreHorizontal,
    movie,
    openInFull,
    pause,
    pauseCircle,
    person,
    pictureInPicture,
    play,
    playCircle,
    playCircleOutline,
    playlistPlay,
    playlistRemove,
    qr,
    radioOff,
    radioOn,
    refresh,
    remote,
    replay10,
    schedule,
    search,
    server,
    settings,
    skipNext,
    skipNextOutlined,
    skipPrevious,
    spaceBar,
    speed,
    subtitles,
    tv,
    upload,
    videoLibrary,
    visibilityOff,
    volumeDown,
    volumeMute,
    volumeOff,
    volumeUp,
};

namespace AppIcons {
// The icon in color, size pixels square, for a screen of devicePixelRatio; cached.
QPixmap pixmap(AppIcon icon, int size, const QColor& color, qreal devicePixelRatio = 1.0);
// Begins drawing that icon on the thread pool, so that the first pixmap() asking for it, on the event loop, takes it
// made (or waits for the rest of it) instead of drawing it all there.
void prepare(AppIcon icon, int size, const QColor& color, qreal devicePixelRatio = 1.0);
// Draws the icon in color as the largest square centred in box; arrows turn round when the painter lays out right
// to left.
void paint(QPainter& painter, AppIcon icon, const QRectF& box, const QColor& color);
// The speaker of a volume of 0..100: crossed out at 0, no waves under 34, one wave under 67, else two.
AppIcon volumeIcon(double volume);
} // namespace AppIcons

// One icon as a widget of a fixed size in pixels (take it from the theme or Theme::px). It takes no focus and lets
// clicks through; arrows turn round in a right-to-left layout.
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
