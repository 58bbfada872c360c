#include "shell/ui/home/AvatarLabel.h"

#include "core/ui/controls/TextDirection.h"
#include "platform/OffLoop.h"
#include "platform/Spawn.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QHash>
#include <QLayout>
#include <QPainter>
#include <QPointer>
#include <QStyle>

#include <cmath>

namespace {

// What the pictures depend on: the text, the font, the colour and the pixel ratio.
QString pictureKey(const QString& avatar, const QString& font, QRgb color, qreal pixelRatio)
{
    return avatar + QLatin1Char('\n') + font + QLatin1Char('\n') + QString::number(color, 16) + QLatin1Char('\n')
        + QString::number(pixelRatio);
}

// Only the event loop reads and fills it.
QHash<QString, AvatarLabel::Picture>& drawnPictures()
{
    static QHash<QString, AvatarLabel::Picture> pictures;
    return pictures;
}

qreal fraction(qreal value)
{
    return value - std::floor(value);
}

// The text as a plain-text label lays it out and paints it. The label draws its one line from the left (or from
// the right, right to left) and centred in its height, so the line starts at a fraction of a pixel that depends
// only on the side and on whether the spare height is odd; each picture holds the text drawn at that fraction.
// Runs on the thread pool, with a font of its own (a font in use is not shared across threads).
AvatarLabel::Picture drawText(const QString& avatar, const QString& fontDescription, QRgb color, qreal pixelRatio)
{
    QFont font;
    font.fromString(fontDescription);
    constexpr int flags = Qt::AlignLeft | Qt::AlignTop;
    AvatarLabel::Picture picture;
    picture.size = QFontMetrics(font).boundingRect(0, 0, 2000, 2000, flags, avatar).size();
    picture.textSize = QFontMetricsF(font).boundingRect(QRectF(0, 0, 2000, 2000), flags, avatar).size();
    const QSize room(int(std::ceil(picture.textSize.width())) + 1, int(std::ceil(picture.textSize.height())) + 1);
    for (int right = 0; right < 2; ++right) {
        for (int odd = 0; odd < 2; ++odd) {
            QImage image((QSizeF(room) * pixelRatio).toSize(), QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(pixelRatio);
            image.fill(Qt::transparent);
            const qreal x = right ? fraction(-picture.textSize.width()) : 0;
            const qreal y = fraction((odd - picture.textSize.height()) / 2);
            QPainter painter(&image);
            painter.setFont(font);
            painter.setPen(QColor::fromRgba(color));
            const int direction
                = textDirection(avatar) == Qt::RightToLeft ? Qt::TextForceRightToLeft : Qt::TextForceLeftToRight;
            painter.drawText(QRectF(QPointF(x, y), picture.textSize), flags | direction, avatar);
            painter.end();
            picture.pictures[right][odd] = image;
        }
    }
    return picture;
}

} // namespace

AvatarLabel::AvatarLabel(const TextStyle& style, QWidget* parent)
    : StyledLabel(style, parent)
{
}

void AvatarLabel::setAvatar(const QString& avatar)
{
    if (avatar == m_avatar)
        return;
    m_avatar = avatar;
    // The text is no longer the label's: assistive technology reads it from here.
    setAccessibleName(avatar);
    const QString key
        = pictureKey(avatar, font().toString(), palette().color(QPalette::WindowText).rgba(), devicePixelRatioF());
    if (const auto drawn = drawnPictures().constFind(key); drawn != drawnPictures().cend()) {
        showPicture(*drawn);
        return;
    }
    // The old avatar must not stay beside the new name while the new one is drawn.
    showPicture(Picture());
    spawn(drawAndShow(avatar), QStringLiteral("home"));
}

QCoro::Task<> AvatarLabel::drawAndShow(QString avatar)
{
    QPointer<AvatarLabel> self(this);
    const QString font = this->font().toString();
    const QRgb color = palette().color(QPalette::WindowText).rgba();
    const qreal pixelRatio = devicePixelRatioF();
    auto drawing = runOffLoop([avatar, font, color, pixelRatio] { return drawText(avatar, font, color, pixelRatio); });
    const Picture picture = co_await std::move(drawing);
    drawnPictures().insert(pictureKey(avatar, font, color, pixelRatio), picture);
    // A later avatar may have been set meanwhile; it shows its own picture.
    if (self && self->m_avatar == avatar) {
        self->showPicture(picture);
        Q_EMIT self->avatarShown();
    }
}

void AvatarLabel::showPicture(const Picture& picture)
{
    m_picture = picture;
    updateGeometry();
    // Laid out before the next frame: a frame drawn first would show the new picture in the old room, with the
    // name beside it cut short, and the next frame would move everything again.
    // Each layout made again from this label up: a layout that changes its size hint tells the one around it.
    if (isVisible()) {
        for (QWidget* around = parentWidget(); around; around = around->isWindow() ? nullptr : around->parentWidget()) {
            if (QLayout* layout = around->layout())
                layout->activate();
        }
    }
    update();
}

QSize AvatarLabel::sizeHint() const
{
    const QMargins margins = contentsMargins();
    return m_picture.size.grownBy(margins).expandedTo(minimumSize());
}

QSize AvatarLabel::minimumSizeHint() const
{
    return sizeHint();
}

void AvatarLabel::paintEvent(QPaintEvent*)
{
    if (!isAvatarShown())
        return;
    // Where the label would put the line: from the left or the right (as the text's own direction turns the
    // label's alignment, not the window's), centred in the height.
    const QRect area = contentsRect();
    const bool right = QStyle::visualAlignment(textDirection(m_avatar), alignment()) & Qt::AlignRight;
    const int odd = area.height() % 2;
    const qreal x = right ? area.right() + 1 - m_picture.textSize.width() : area.left();
    const qreal y = area.top() + (area.height() - m_picture.textSize.height()) / 2;
    QPainter painter(this);
    painter.drawImage(QPoint(int(std::floor(x)), int(std::floor(y))), m_picture.pictures[right][odd]);
}
