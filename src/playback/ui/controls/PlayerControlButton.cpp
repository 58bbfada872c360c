/*
 * Builds the player's two kinds of button on FocusableTile, each with a content widget that lets
 * the mouse through so that the tile itself gets the clicks. Both start from buttonStyle and
 * choose their colours in applyColors, which runs at construction, on each focus change and, for
 * the transport button, after setDimmed and setColor. Both ignore Space, so Qt offers it to the
 * parent widgets, and hand the other keys to the tile.
 */
#include "playback/ui/controls/PlayerControlButton.h"

#include "core/ui/Theme.h"
#include "core/ui/controls/StyledLabel.h"

#include <QKeyEvent>
#include <QVBoxLayout>

namespace {

constexpr int symbolSize = 22;
constexpr int labelWide = 13;
constexpr int labelNarrow = 10;

} // namespace

TileStyle PlayerControlButton::buttonStyle()
{
    // Starting from the theme's tile keeps the settings that are not replaced below.
    TileStyle style = theme().tile;
    style.box = BoxStyle {};
    style.box.radius = 8;
    style.ring = FocusRingStyle { theme().color.accent, 2, 0, true };
    return style;
}

PlayerControlButton::PlayerControlButton(AppIcon icon, const QString& label, Callback onPressed, QWidget* parent)
    : FocusableTile(parent)
    , m_icon(new IconView(icon, symbolSize, theme().player.symbol))
    , m_label(new StyledLabel(label, theme().text.label.withSize(labelWide).withWeight(500)))
{
    setTileStyle(buttonStyle());
    setOnTap(std::move(onPressed));
    m_label->setAlignment(Qt::AlignCenter);
    auto* content = new QWidget;
    content->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(Theme::px(10), Theme::px(6), Theme::px(10), Theme::px(6));
    column->setSpacing(Theme::px(4));
    column->addWidget(m_icon, 0, Qt::AlignHCenter);
    column->addWidget(m_label, 0, Qt::AlignHCenter);
    setContent(content);
    connect(this, &FocusableTile::focusedChanged, this, [this] { applyColors(); });
    applyColors();
}

void PlayerControlButton::setIcon(AppIcon icon)
{
    m_icon->setIcon(icon);
}

void PlayerControlButton::setLabel(const QString& label)
{
    if (m_label->text() != label)
        m_label->setText(label);
}

QString PlayerControlButton::label() const
{
    return m_label->text();
}

// The layout makes the button the widget's owner, and the widget is disposed of when another one
// or null replaces it. Passing the current widget again changes nothing, so a caller may repeat
// the call on every refresh.
void PlayerControlButton::setIconWidget(QWidget* widget)
{
    if (m_iconWidget == widget)
        return;
    auto* column = static_cast<QVBoxLayout*>(content()->layout());
    if (m_iconWidget) {
        column->removeWidget(m_iconWidget);
        m_iconWidget->hide();
        // Detached at once, because deleteLater waits for the event loop: until then a findChild
        // on the button would still return the old widget.
        m_iconWidget->setParent(nullptr);
        m_iconWidget->deleteLater();
    }
    m_iconWidget = widget;
    if (widget) {
        widget->setAttribute(Qt::WA_TransparentForMouseEvents);
        // Position 0 puts the widget above the label. The symbol stays in the layout but hidden,
        // where it takes no room.
        column->insertWidget(0, widget, 0, Qt::AlignHCenter);
        m_icon->hide();
    } else {
        m_icon->show();
    }
}

void PlayerControlButton::setWide(bool wide)
{
    // Only the size changes on the current style, so the colour set by applyColors survives;
    // applyColors keeps the size in the same way.
    m_label->setTextStyle(m_label->textStyle().withSize(wide ? labelWide : labelNarrow));
}

void PlayerControlButton::keyPressEvent(QKeyEvent* event)
{
    // Space is no activation key of the player's buttons: it toggles the overlay like any key without a role.
    if (event->key() == Qt::Key_Space) {
        event->ignore();
        return;
    }
    FocusableTile::keyPressEvent(event);
}

void PlayerControlButton::applyColors()
{
    const QColor symbol = isFocused() ? theme().color.accent : theme().player.symbol;
    const QColor text = isFocused() ? theme().color.accent : theme().player.softText;
    m_icon->setColor(symbol);
    m_label->setTextStyle(m_label->textStyle().withColor(text));
}

PlayerTransportButton::PlayerTransportButton(AppIcon icon, int size, Callback onPressed, QWidget* parent)
    : FocusableTile(parent)
    , m_icon(new IconView(icon, size, theme().player.symbol))
    , m_onPressed(std::move(onPressed))
    , m_color(theme().player.symbol)
{
    TileStyle style = PlayerControlButton::buttonStyle();
    // Half of the symbol plus 4 on each side: a size of 44 gives a radius of 26.
    style.box.radius = (size + 8) / 2.0;
    setTileStyle(style);
    // m_dimmed is read at the press, so setDimmed need not replace the handler.
    setOnTap([this] {
        if (!m_dimmed && m_onPressed)
            m_onPressed();
    });
    auto* content = new QWidget;
    content->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* box = new QVBoxLayout(content);
    box->setContentsMargins(Theme::px(4), Theme::px(4), Theme::px(4), Theme::px(4));
    box->addWidget(m_icon, 0, Qt::AlignCenter);
    setContent(content);
    connect(this, &FocusableTile::focusedChanged, this, [this] { applyColors(); });
    applyColors();
}

void PlayerTransportButton::setIcon(AppIcon icon)
{
    m_icon->setIcon(icon);
}

void PlayerTransportButton::setDimmed(bool dimmed)
{
    m_dimmed = dimmed;
    applyColors();
}

void PlayerTransportButton::setColor(const QColor& color)
{
    m_color = color;
    applyColors();
}

void PlayerTransportButton::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Space) {
        event->ignore();
        return;
    }
    FocusableTile::keyPressEvent(event);
}

void PlayerTransportButton::applyColors()
{
    // Dimmed wins over focus, and focus wins over the colour from setColor.
    if (m_dimmed)
        m_icon->setColor(theme().player.dimmed);
    else
        m_icon->setColor(isFocused() ? theme().color.accent : m_color);
}
