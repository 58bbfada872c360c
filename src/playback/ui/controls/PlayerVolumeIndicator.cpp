/*
 * Paints a volume as a speaker symbol, a vertical bar and a number on a fixed-size card.
 * setVolume() stores the value and asks for a repaint; paintEvent() works out the whole layout
 * from it each time. The card takes neither mouse nor focus, so a drag on the picture beneath is
 * not interrupted.
 */
#include "playback/ui/controls/PlayerVolumeIndicator.h"

#include "core/ui/AppIcon.h"
#include "core/ui/Theme.h"
#include "core/ui/controls/BoxFrame.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

PlayerVolumeIndicator::PlayerVolumeIndicator(QWidget* parent)
    : QWidget(parent)
{
    setFixedSize(cardWidth, cardHeight);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
}

void PlayerVolumeIndicator::setVolume(double volume)
{
    // Kept as given, without a clamp: 130 would be written as "130" while the bar, clamped in
    // paintEvent(), is just full.
    m_volume = volume;
    update();
}

void PlayerVolumeIndicator::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    BoxFrame::paintBox(painter, rect(), BoxStyle { theme().player.volumeCard, Qt::transparent, 0, 16, {} });
    const int symbol = Theme::px(22);
    const int top = Theme::px(14);
    painter.drawPixmap((width() - symbol) / 2, top,
        AppIcons::pixmap(AppIcons::volumeIcon(m_volume), symbol, theme().player.symbol, devicePixelRatioF()));

    QFont font = painter.font();
    font.setPixelSize(Theme::px(13));
    font.setWeight(QFont::Bold);
    painter.setFont(font);
    const int textHeight = QFontMetrics(font).height();
    const int textTop = height() - Theme::px(12) - textHeight;
    painter.setPen(theme().player.symbol);
    painter.drawText(QRect(0, textTop, width(), textHeight), Qt::AlignCenter, QString::number(std::lround(m_volume)));

    // The bar takes the height left between symbol and number, with a gap of 10 at either end.
    const QRectF bar((width() - 6) / 2.0, top + symbol + 10, 6, textTop - 10 - (top + symbol + 10));
    painter.setPen(Qt::NoPen);
    painter.setBrush(theme().player.dimmed);
    painter.drawRoundedRect(bar, 3, 3);
    const double filled = bar.height() * std::clamp(m_volume / 100.0, 0.0, 1.0);
    painter.setBrush(theme().color.accent);
    painter.drawRoundedRect(QRectF(bar.left(), bar.bottom() - filled, bar.width(), filled), 3, 3);
}
