#include "shell/ui/home/AvatarLabel.h"

#include "core/ui/controls/TextDirection.h"
#include "platform/ParallelStep.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QHash>
#include <QLayout>
#include <QPainter>
#include <QPointer>
#include <QStyle>
#include <QWindow>

#include <cmath>

namespace {

// What the pictures depend on: the text, the font, the colour and the pixel ratio.
QString pictureKey(const QString& avatar, const QString& font, QRgb color, qreal pixelRatio)
{
    return avatar + QLatin1Char('\n') + font + QLatin1Char('\n') + QString::number(color, 16) + QLatin1Char('\n')
        + QString::number(pixelRatio);
}

using Drawing = ParallelStep<AvatarLabel::Picture>;

// The drawings begun, made or not, by key. Only the event loop reads and fills it.
QHash<QString, std::shared_ptr<Drawing>>& drawings()
{
    static QHash<QString, std::shared_ptr<Drawing>> pictures;
    return pictures;
}

// The labels whose drawing is not shown yet (event loop only).
QList<QPointer<AvatarLabel>>& waitingLabels()
{
    static QList<QPointer<AvatarLabel>> labels;
    return labels;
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
    const QString font = this->font().toString();
    const QRgb color = palette().color(QPalette::WindowText).rgba();
    const qreal pixelRatio = devicePixelRatioF();
    const QString key = pictureKey(avatar, font, color, pixelRatio);
    std::shared_ptr<Drawing>& drawing = drawings()[key];
    if (!drawing) {
        auto draw = [avatar, font, color, pixelRatio] { return drawText(avatar, font, color, pixelRatio); };
        auto drawn = [key] {
            QMetaObject::invokeMethod(
                qApp, [key] { deliverDrawn(key); }, Qt::QueuedConnection);
        };
        drawing = Drawing::start(std::move(draw), std::move(drawn));
    }
    if (drawing->isDone()) {
        stopWaiting();
        showPicture(drawing->take());
        return;
    }
    // The old avatar must not stay beside the new name while the new one is drawn.
    showPicture(Picture());
    // A later avatar may be set meanwhile; it is the one taken.
    const bool waiting = m_drawing != nullptr;
    m_drawing = drawing;
    if (!waiting) {
        waitingLabels() << this;
        // Every window's frames are watched: the label may move into another window before its own first frame.
        qApp->installEventFilter(this);
    }
}

void AvatarLabel::deliverDrawn(const QString& key)
{
    const std::shared_ptr<Drawing> drawing = drawings().value(key);
    for (const QPointer<AvatarLabel>& label : QList(waitingLabels())) {
        if (label && label->m_drawing == drawing)
            label->takeDrawing();
    }
}

void AvatarLabel::takeDrawing()
{
    if (!m_drawing)
        return;
    const Picture picture = m_drawing->take();
    stopWaiting();
    showPicture(picture);
    Q_EMIT avatarShown();
}

void AvatarLabel::stopWaiting()
{
    if (!m_drawing)
        return;
    m_drawing.reset();
    qApp->removeEventFilter(this);
    waitingLabels().removeAll(this);
    waitingLabels().removeAll(nullptr);
}

bool AvatarLabel::eventFilter(QObject* watched, QEvent* event)
{
    // A frame of this label's window is about to be drawn: the avatar goes in it. The first frame comes with the
    // native window's exposure, every later one with an update request to the window's widget.
    const bool frame = (event->type() == QEvent::Expose && watched->isWindowType()
                           && static_cast<QWindow*>(watched) == window()->windowHandle())
        || (event->type() == QEvent::UpdateRequest && watched == window());
    if (frame && isVisible())
        takeDrawing();
    return false;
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
