/*
 * Builds the cast strip of a title: a heading over a sideways scroll area whose layout holds one
 * tile per member. setCast() throws the old tiles away and builds new ones, each stacking an
 * avatar, a name and perhaps a character. An avatar repaints itself when its picture changes
 * state, so tiles appear at once and pictures follow. A pressed tile hands its member's name to
 * the callback the owner has set.
 */
#include "library/content/ui/CastRow.h"

#include "core/ui/AppIcon.h"
#include "core/ui/Theme.h"
#include "core/ui/artwork/ArtworkImage.h"
#include "core/ui/controls/FocusableTile.h"
#include "core/ui/controls/StyledLabel.h"
#include "core/ui/controls/TvScrollArea.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

constexpr int avatarSize = 68;
constexpr int tileWidth = 76;

// The member's picture clipped to a disc, or a person mark on a dark disc.
class Avatar : public QWidget
{
public:
    explicit Avatar(const QString& url)
        : m_image(new ArtworkImage(url, ArtworkImage::Fit::cover, 160, this))
    {
        setFixedSize(avatarSize, avatarSize);
        m_image->setGeometry(rect());
        // With no address there is nothing to load, so the child stays hidden and the person mark
        // painted below it is seen.
        m_image->setVisible(!url.isEmpty());
        connect(m_image, &ArtworkImage::stateChanged, this, [this] { update(); });
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath disc;
        disc.addEllipse(QRectF(rect()));
        if (m_image->state() == ArtworkImage::State::loaded) {
            // The child would draw over this widget and cover the round clipping, so it goes once
            // its picture can be painted here.
            m_image->hide();
            // Scaled in device pixels to cover the whole square, then cropped evenly left and
            // right but only at the bottom, which keeps the top of a portrait. At ratio 1 a
            // 160x240 picture becomes 68x102 and loses its lower 34 rows; a 240x160 one becomes
            // 102x68 and starts at column 17.
            const QImage picture = m_image->image().scaled(
                size() * devicePixelRatioF(), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
            painter.setClipPath(disc);
            painter.drawImage(QRectF(rect()), picture,
                QRectF((picture.width() - width() * devicePixelRatioF()) / 2, 0, width() * devicePixelRatioF(),
                    height() * devicePixelRatioF()));
            return;
        }
        painter.fillPath(disc, theme().library.chip);
        painter.drawPixmap(QRect(width() / 2 - 16, height() / 2 - 16, 32, 32),
            AppIcons::pixmap(AppIcon::person, 32, theme().color.mutedText, devicePixelRatioF()));
    }

private:
    ArtworkImage* m_image;
};

} // namespace

CastRow::CastRow(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("castRow"));
    // As tall as its heading and its row of members, however tall the column around it.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    const Theme& t = theme();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(t.space.s);
    column->addWidget(
        new StyledLabel(QStringLiteral("Cast"), t.text.label.withColor(t.color.lightText).withWeight(700)));
    auto* scroll = new TvScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFixedHeight(Theme::px(140));
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* holder = new QWidget;
    m_members = new QHBoxLayout(holder);
    m_members->setContentsMargins(Theme::px(4), Theme::px(4), Theme::px(4), Theme::px(4));
    m_members->setSpacing(Theme::px(12));
    // This stretch stays the last item of the layout for good: it pushes the tiles to the leading
    // side, and setCast() counts on it when clearing and inserting.
    m_members->addStretch();
    scroll->setWidget(holder);
    column->addWidget(scroll);
}

void CastRow::setCast(const QList<CastMember>& cast)
{
    // The details screen calls this on each refresh. Leaving early for an equal list keeps the
    // tiles, and with them the focus, the scroll position and the loaded pictures.
    if (cast == m_cast)
        return;
    m_cast = cast;
    // Stops at one item, the stretch. takeAt() hands over the layout item, which does not own its
    // widget, so both are deleted here.
    while (m_members->count() > 1) {
        QLayoutItem* item = m_members->takeAt(0);
        delete item->widget();
        delete item;
    }
    const Theme& t = theme();
    for (int i = 0; i < cast.size() && i < maxMembers; ++i) {
        const CastMember& member = cast[i];
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(0, Theme::px(2), 0, Theme::px(2));
        column->setSpacing(Theme::px(4));
        column->addWidget(new Avatar(member.profileUrl), 0, Qt::AlignHCenter);
        auto* name = new StyledLabel(member.name, t.text.caption.withColor(t.color.lightText).withSize(11));
        name->setAlignment(Qt::AlignHCenter);
        name->setWordWrap(true);
        // Room for two lines of the wrapped name, so a long one can't push the character out of
        // the strip.
        name->setMaximumHeight(name->fontMetrics().lineSpacing() * 2 + 2);
        column->addWidget(name);
        if (!member.character.isEmpty()) {
            auto* character = new StyledLabel(member.character, t.text.caption.withSize(10));
            character->setAlignment(Qt::AlignHCenter);
            // Shortened with the label's own font, which is known only once the label exists.
            character->setText(character->fontMetrics().elidedText(member.character, Qt::ElideRight, tileWidth));
            column->addWidget(character);
        }
        column->addStretch();
        // The callback is read when the tile is pressed, not now, so setOnPerson() may be called
        // before or after setCast().
        auto* tile = new FocusableTile(content, [this, name = member.name] {
            if (m_onPerson)
                m_onPerson(name);
        });
        tile->setObjectName(QStringLiteral("cast_") + QString::number(i));
        tile->setFixedWidth(tileWidth);
        tile->setBorderRadius(Theme::px(10));
        // One before the end, so tiles keep the cast's order and the stretch stays behind them.
        m_members->insertWidget(m_members->count() - 1, tile);
    }
}
