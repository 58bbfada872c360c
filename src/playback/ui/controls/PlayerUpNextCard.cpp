/*
 * Shows the next episode's title on a card with one tile to play it and one to dismiss it. The two
 * callbacks are handed to the tiles, and the card neither counts down nor hides itself: the owner
 * calls setContent() for each new second and acts on the taps. The widget is larger than the card
 * it paints, because the shadow needs space inside the widget's own area.
 */
#include "playback/ui/controls/PlayerUpNextCard.h"

#include "core/ui/AppIcon.h"
#include "core/ui/AppStyles.h"
#include "core/ui/Theme.h"
#include "core/ui/controls/BoxFrame.h"
#include "core/ui/controls/FocusableTile.h"
#include "core/ui/controls/StyledLabel.h"
#include "playback/screen/PlayerTexts.h"
#include "playback/ui/controls/PlayerElidedLabel.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Space left free on each side for the shadow, since a widget's painting is clipped to its
// rectangle. The maximum width, the margins and paintEvent() all have to count it, or the content
// and the painted card drift apart.
constexpr int shadowRoom = 24;

BoxStyle cardBox()
{
    return BoxStyle { theme().player.upNextCard, theme().player.dimmed, 1, 14,
        { BoxShadow { theme().player.upNextShadow, { 0, 0 }, 24, 2 } } };
}

FocusableTile* tile(QWidget* content, const QColor& fill, std::function<void()> onTap)
{
    auto* button = new FocusableTile(content, std::move(onTap));
    TileStyle style = theme().tile;
    style.box = BoxStyle { fill, Qt::transparent, 0, 8, {} };
    style.ring = FocusRingStyle { theme().color.white, 2, 2, true };
    button->setTileStyle(style);
    return button;
}

} // namespace

PlayerUpNextCard::PlayerUpNextCard(std::function<void()> onPlayNext, std::function<void()> onDismiss, QWidget* parent)
    : QWidget(parent)
    , m_heading(new StyledLabel(TextStyle { Theme::px(12), 600, 0.4, theme().player.softText }))
    , m_title(new PlayerElidedLabel(TextStyle { Theme::px(15), 700, 0, theme().player.symbol }, 2))
{
    // maxWidth is that of the painted card: 360 plus 24 on either side lets the widget grow to
    // 408.
    setMaximumWidth(maxWidth + 2 * shadowRoom);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(shadowRoom + 16, shadowRoom + 14, shadowRoom + 16, shadowRoom + 14);
    column->setSpacing(0);
    column->addWidget(m_heading);
    column->addSpacing(Theme::px(6));
    // AlignLeading follows the layout direction, so the title starts on the right in a
    // right-to-left layout.
    m_title->setAlignment(Qt::AlignLeading | Qt::AlignTop);
    column->addWidget(m_title);
    column->addSpacing(Theme::px(12));

    auto* playContent = new QWidget;
    auto* playRow = new QHBoxLayout(playContent);
    playRow->setContentsMargins(Theme::px(12), Theme::px(8), Theme::px(14), Theme::px(8));
    playRow->setSpacing(Theme::px(6));
    playRow->addWidget(new IconView(AppIcon::play, 20, theme().player.onAccent));
    playRow->addWidget(
        new StyledLabel(PlayerTexts::playNext(), TextStyle { Theme::px(14), 800, 0, theme().player.onAccent }));
    m_playNext = tile(playContent, theme().color.accent, std::move(onPlayNext));

    auto* dismissContent = new QWidget;
    auto* dismissRow = new QHBoxLayout(dismissContent);
    dismissRow->setContentsMargins(Theme::px(14), Theme::px(8), Theme::px(14), Theme::px(8));
    dismissRow->addWidget(
        new StyledLabel(PlayerTexts::dismiss(), TextStyle { Theme::px(14), 600, 0, theme().player.symbol }));
    m_dismiss = tile(dismissContent, theme().player.quietFill, std::move(onDismiss));

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(Theme::px(10));
    buttons->addWidget(m_playNext);
    buttons->addWidget(m_dismiss);
    // The stretch takes the spare width, so the tiles stay together at the leading edge.
    buttons->addStretch(1);
    column->addLayout(buttons);
}

void PlayerUpNextCard::setContent(const QString& nextTitle, std::optional<int> secondsLeft)
{
    // No value and zero differ: 0 still gives the countdown heading, while an empty optional gives
    // the plain one. Out of range counts are pulled in, so -3 reads as 0 and 1200 as 999.
    m_heading->setText(
        secondsLeft ? PlayerTexts::nextEpisodeIn(std::clamp(*secondsLeft, 0, 999)) : PlayerTexts::upNext());
    m_title->setText(nextTitle);
}

QString PlayerUpNextCard::heading() const
{
    return m_heading->text();
}

QString PlayerUpNextCard::nextTitle() const
{
    return m_title->text();
}

void PlayerUpNextCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    BoxFrame::paintBox(painter, QRectF(rect()).adjusted(shadowRoom, shadowRoom, -shadowRoom, -shadowRoom), cardBox());
}
