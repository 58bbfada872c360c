/*
 * Builds a card of fixed width once, in the constructor; afterwards only the message changes,
 * through setMessage(). The two callbacks are moved into the button tiles, so the panel keeps no
 * copy of them. The child widgets are created without a parent and get one when their layout is
 * attached to a widget. paintEvent() draws just the card behind them.
 */
#include "playback/ui/controls/PlayerErrorPanel.h"

#include "core/ui/AppIcon.h"
#include "core/ui/Theme.h"
#include "core/ui/controls/BoxFrame.h"
#include "core/ui/controls/FocusableTile.h"
#include "core/ui/controls/StyledLabel.h"
#include "playback/screen/PlayerTexts.h"
#include "playback/ui/controls/PlayerElidedLabel.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace {

constexpr int cardWidth = 420;

// Copies the given face and overrides only the corner radius and the focus ring, so both buttons
// share these two while the rest of the look stays that of their theme style.
FocusableTile* panelButton(QWidget* content, const TileStyle& face, std::function<void()> onTap)
{
    auto* tile = new FocusableTile(content, std::move(onTap));
    TileStyle style = face;
    style.box.radius = 20;
    style.ring = FocusRingStyle { theme().color.accent, 2, 0, true };
    tile->setTileStyle(style);
    return tile;
}

} // namespace

PlayerErrorPanel::PlayerErrorPanel(std::function<void()> onRetry, std::function<void()> onBack, QWidget* parent)
    : QWidget(parent)
    , m_message(new PlayerElidedLabel(TextStyle { Theme::px(13), 400, 0, theme().color.lightText }, 4))
{
    // The message wraps within this width less the side margins, so a longer message makes the
    // card ask for more height, not more width.
    setFixedWidth(cardWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(Theme::px(28), Theme::px(28), Theme::px(28), Theme::px(28));
    column->setSpacing(0);
    column->addWidget(new IconView(AppIcon::error, 48, theme().player.errorSymbol), 0, Qt::AlignHCenter);
    column->addSpacing(Theme::px(16));
    auto* title
        = new StyledLabel(PlayerTexts::playbackError(), TextStyle { Theme::px(20), 600, 0, theme().color.lightText });
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    column->addSpacing(Theme::px(8));
    // AlignTop keeps a short message right below the title if the label is given more height than
    // its lines need.
    m_message->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    column->addWidget(m_message);
    column->addSpacing(Theme::px(24));

    auto* retryContent = new QWidget;
    auto* retryRow = new QHBoxLayout(retryContent);
    retryRow->setContentsMargins(Theme::px(20), Theme::px(10), Theme::px(22), Theme::px(10));
    retryRow->setSpacing(Theme::px(8));
    retryRow->addWidget(new IconView(AppIcon::refresh, 18, theme().color.onAccent));
    retryRow->addWidget(new StyledLabel(PlayerTexts::retry(), theme().text.button));
    m_retry = panelButton(retryContent, theme().primaryButton.withHeight(0), std::move(onRetry));

    auto* backContent = new QWidget;
    auto* backRow = new QHBoxLayout(backContent);
    backRow->setContentsMargins(Theme::px(20), Theme::px(10), Theme::px(20), Theme::px(10));
    backRow->addWidget(new StyledLabel(PlayerTexts::back(), theme().text.label.withWeight(600)));
    m_back = panelButton(backContent, theme().textButton, std::move(onBack));

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(Theme::px(12));
    // The equal stretches before and after the tiles keep the pair in the middle of the card.
    buttons->addStretch(1);
    buttons->addWidget(m_retry);
    buttons->addWidget(m_back);
    buttons->addStretch(1);
    // Only here do the two tiles become children of the panel; until now their row had no parent
    // widget to hand them.
    column->addLayout(buttons);
}

void PlayerErrorPanel::setMessage(const QString& message)
{
    m_message->setText(message);
}

QString PlayerErrorPanel::message() const
{
    return m_message->text();
}

void PlayerErrorPanel::paintEvent(QPaintEvent*)
{
    // Qt paints a parent before its children, so this box ends up behind the labels and tiles.
    QPainter painter(this);
    BoxFrame::paintBox(painter, rect(), BoxStyle { theme().player.errorCard, Qt::transparent, 0, 20, {} });
}
