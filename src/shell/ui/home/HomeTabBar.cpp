/*
 * Builds a row of tab buttons from one shared index order and reports taps through a single
 * callback. A button never changes the selection itself: a tap or an activation key runs onSelect
 * with the tab's index, and the highlight moves only when setCurrent is called. Selection and
 * layout flow from the bar down to the buttons, which keep their own copies and derive size,
 * colour, icon and label from them at paint time. A language change reaches the buttons through
 * retranslate.
 */
#include "shell/ui/home/HomeTabBar.h"

#include "core/i18n/Translations.h"
#include "core/i18n/UiLocale.h"
#include "core/ui/AppIcon.h"
#include "core/ui/AppStyles.h"
#include "core/ui/Theme.h"
#include "core/ui/focus/DirectionalFocus.h"
#include "core/ui/focus/TvKeys.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>

namespace {

// The index is not checked here: it comes from the constructor's loop over names(), so this list
// must keep the same length and order as that one.
AppIcon glyphOf(int index)
{
    static const AppIcon glyphs[] = { AppIcon::home, AppIcon::liveTv, AppIcon::movie, AppIcon::tv, AppIcon::calendar };
    return glyphs[index];
}

} // namespace

// Translated afresh at each call, so painting after a language change picks up the new words
// without any stored labels.
QStringList HomeTabBar::names()
{
    return { translate(QStringLiteral("nav.home")), translate(QStringLiteral("nav.live")),
        translate(QStringLiteral("nav.movies")), translate(QStringLiteral("nav.series")),
        translate(QStringLiteral("nav.guide")) };
}

HomeTabBar::HomeTabBar(std::function<void(int)> onSelect, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("homeTabBar"));
    DirectionalFocus::markRegion(this);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(Theme::px(12), Theme::px(4), Theme::px(12), Theme::px(4));
    row->setSpacing(Theme::px(8));
    for (int i = 0; i < names().size(); ++i) {
        // Each tab keeps its own copy of onSelect and of i, so the callback works after this loop
        // and constructor have ended.
        auto* tab = new HomeTabButton(i, [onSelect, i] { onSelect(i); });
        tab->setObjectName(QStringLiteral("homeTab%1").arg(i));
        row->addWidget(tab, 1);
        m_tabs.append(tab);
    }
    // Both calls walk m_tabs, so they must follow the loop that fills it.
    setCurrent(0);
    setWide(true);
    connect(&UiLocale::instance(), &UiLocale::changed, this, [this] {
        for (HomeTabButton* tab : std::as_const(m_tabs))
            tab->retranslate();
    });
}

// Does not call onSelect. An index outside the row is stored as it is and leaves no tab selected.
void HomeTabBar::setCurrent(int index)
{
    m_current = index;
    for (int i = 0; i < m_tabs.size(); ++i)
        m_tabs[i]->setSelected(i == index);
}

void HomeTabBar::setWide(bool wide)
{
    m_wide = wide;
    // The narrow height is the button's hint plus the row's margins before scaling: 56 + 4 + 4 =
    // 64. The wide one leaves 2 to spare over 46 + 8 = 54.
    setFixedHeight(Theme::px(wide ? 56 : 64));
    for (HomeTabButton* tab : std::as_const(m_tabs))
        tab->setWide(wide);
}

QWidget* HomeTabBar::tab(int index) const
{
    return index >= 0 && index < m_tabs.size() ? m_tabs[index] : nullptr;
}

void HomeTabBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), AppStyles::surface());
    painter.fillRect(QRect(0, 0, width(), 1), AppStyles::outline());
}

HomeTabButton::HomeTabButton(int index, std::function<void()> onTap, QWidget* parent)
    : QWidget(parent)
    , m_index(index)
    , m_onTap(std::move(onTap))
{
    setFocusPolicy(Qt::StrongFocus);
    retranslate();
}

void HomeTabButton::retranslate()
{
    setAccessibleName(HomeTabBar::names().at(m_index));
    update();
}

void HomeTabButton::setSelected(bool selected)
{
    m_selected = selected;
    // Must follow the change of m_selected, because the prepared icon's colour comes from it;
    // otherwise the icon in the old colour would be prepared.
    prepareIcon();
    update();
}

void HomeTabButton::setWide(bool wide)
{
    m_wide = wide;
    prepareIcon();
    // sizeHint depends on m_wide, so the layout has to ask for it again.
    updateGeometry();
    update();
}

int HomeTabButton::iconSize() const
{
    return Theme::px(m_wide ? 22 : 24);
}

QColor HomeTabButton::color() const
{
    return m_selected ? AppStyles::accent() : AppStyles::mutedText();
}

void HomeTabButton::prepareIcon() const
{
    // The icon as the next paint draws it, drawn meanwhile off the event loop.
    AppIcons::prepare(glyphOf(m_index), iconSize(), color(), devicePixelRatioF());
}

QSize HomeTabButton::sizeHint() const
{
    return Theme::px(m_wide ? QSize(120, 46) : QSize(64, 56));
}

void HomeTabButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setLayoutDirection(layoutDirection());
    // The focus ring is 2 pixels wide and centred on this box, so it reaches 1 pixel beyond it;
    // the inset keeps it within the widget.
    const QRectF box = QRectF(rect()).adjusted(2, 2, -2, -2);
    if (hasFocus()) {
        QColor fill = AppStyles::accent();
        fill.setAlphaF(0.12);
        painter.setPen(QPen(AppStyles::accent(), 2));
        painter.setBrush(fill);
        painter.drawRoundedRect(box, 12, 12);
    }
    const QColor color = this->color();
    const int iconSize = this->iconSize();
    QFont font = painter.font();
    font.setPixelSize(Theme::px(m_wide ? 14 : 11));
    font.setWeight(m_selected ? QFont::Bold : QFont::Normal);
    painter.setFont(font);
    painter.setPen(color);
    const QString label = HomeTabBar::names().at(m_index);
    const QFontMetrics metrics(font);
    if (m_wide) {
        const int gap = Theme::px(8);
        const int textWidth = metrics.horizontalAdvance(label);
        // Icon, gap and label are centred as one group. With an icon of 22, a gap of 8, a label of
        // 60 and the centre at 100, the group is 90 wide and starts at 55: left to right the icon
        // is at 55 and the label at 85, right to left the label is at 55 and the icon at 123.
        const int total = iconSize + gap + textWidth;
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        const qreal start = box.center().x() - total / 2.0;
        const qreal iconX = rtl ? start + textWidth + gap : start;
        const qreal textX = rtl ? start : start + iconSize + gap;
        AppIcons::paint(
            painter, glyphOf(m_index), QRectF(iconX, box.center().y() - iconSize / 2.0, iconSize, iconSize), color);
        painter.setPen(color);
        painter.drawText(
            QRectF(textX, box.top(), textWidth + 2, box.height()), Qt::AlignVCenter | Qt::AlignLeft, label);
    } else {
        const int top = Theme::px(4);
        AppIcons::paint(painter, glyphOf(m_index),
            QRectF(box.center().x() - iconSize / 2.0, box.top() + top, iconSize, iconSize), color);
        painter.setPen(color);
        painter.drawText(QRectF(box.left(), box.top() + top + iconSize + 2, box.width(), metrics.height()),
            Qt::AlignHCenter | Qt::AlignTop, label);
    }
}

void HomeTabButton::keyPressEvent(QKeyEvent* event)
{
    if (TvKeys::isActivation(event)) {
        event->accept();
        // A held key is accepted but fires once, since its repeats are skipped.
        if (!event->isAutoRepeat() && m_onTap)
            m_onTap();
        return;
    }
    event->ignore();
}

void HomeTabButton::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    // Dragging off the tab before letting go cancels the tap.
    if (rect().contains(event->position().toPoint()) && m_onTap)
        m_onTap();
}

void HomeTabButton::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    update();
}

void HomeTabButton::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    update();
}
