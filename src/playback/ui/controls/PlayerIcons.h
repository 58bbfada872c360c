#pragma once

#include <QColor>
#include <QPixmap>
#include <QWidget>

// The player's symbols: white line and solid drawings kept as SVG text, drawn in any colour and size.
enum class PlayerIcon {
    back,
    close,
    cast,
    castConnected,
    favorite,
    favoriteBorder,
    pictureInPicture,
    openInFull,
    replay10,
    forward10,
    skipPrevious,
    skipNext,
    skipNextOutlined,
    play,
    pause,
    playCircle,
    pauseCircle,
    playCircleOutline,
    volumeOff,
    volumeMute,
    volumeDown,
    volumeUp,
    subtitles,
    speed,
    aspectRatio,
    bedtime,
    playlistPlay,
    playlistRemove,
    videoLibrary,
    downloadForOffline,
    checkCircle,
    refresh,
    errorCircle,
    radioOn,
    radioOff,
};

namespace PlayerIcons {
// The symbol in color, size logical pixels square, for a screen of devicePixelRatio; cached.
QPixmap pixmap(PlayerIcon icon, int size, const QColor& color, qreal devicePixelRatio = 1.0);
// The speaker of a volume of 0..100: crossed out at 0, no waves under 34, one wave under 67, else two.
PlayerIcon volumeIcon(double volume);
} // namespace PlayerIcons

// One symbol as a widget of a fixed size; the back chevron and the skip arrows turn round right to left.
class PlayerIconView : public QWidget
{
    Q_OBJECT
public:
    PlayerIconView(PlayerIcon icon, int size, const QColor& color, QWidget* parent = nullptr);

    void setIcon(PlayerIcon icon);
    void setColor(const QColor& color);
    PlayerIcon icon() const { return m_icon; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    PlayerIcon m_icon;
    int m_size;
    QColor m_color;
};
