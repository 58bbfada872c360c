#include "settings/ui/SettingsRows.h"

#include "core/i18n/UiLocale.h"
#include "core/ui/Theme.h"
#include "core/ui/controls/BoxFrame.h"
#include "core/ui/controls/StyledLabel.h"
#include "core/ui/focus/DirectionalFocus.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// The start and the end of a line in the interface's reading order. The texts here are mostly English, which a
// label would otherwise align by their own direction, against the rest of a right-to-left screen.
Qt::Alignment lineStart()
{
    return Qt::AlignAbsolute | Qt::AlignVCenter
        | (UiLocale::instance().isRightToLeft() ? Qt::AlignRight : Qt::AlignLeft);
}

Qt::Alignment lineEnd()
{
    return Qt::AlignAbsolute | Qt::AlignVCenter
        | (UiLocale::instance().isRightToLeft() ? Qt::AlignLeft : Qt::AlignRight);
}

} // namespace

namespace SettingsRows {

QWidget* sectionTitle(const QString& text)
{
    auto* title = new StyledLabel(text, theme().text.label.withWeight(700).withColor(theme().color.accent));
    title->setObjectName(QStringLiteral("settingsSectionTitle"));
    title->setAlignment(lineStart());
    title->setContentsMargins(Theme::px(QMargins(4, 20, 4, 6)));
    return title;
}

QWidget* sectionCard()
{
    auto* card = new BoxFrame(theme().card);
    card->setObjectName(QStringLiteral("settingsCard"));
    // A sideways key stays among the card's own controls (a playlist's switch and menu): a row with nothing beside
    // it keeps the focus rather than hand it to a control of another card, rows above or below.
    DirectionalFocus::markRegion(card);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(Theme::px(QMargins(6, 6, 6, 6)));
    column->setSpacing(Theme::px(2));
    return card;
}

void addRow(QWidget* card, QWidget* row)
{
    card->layout()->addWidget(row);
}

QWidget* infoRow(const QString& label, const QString& value, std::optional<QColor> valueColor)
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(Theme::px(QMargins(14, 10, 14, 10)));
    layout->setSpacing(Theme::px(16));
    auto* name = new StyledLabel(label, theme().text.label);
    name->setObjectName(QStringLiteral("infoLabel"));
    name->setAlignment(lineStart());
    layout->addWidget(name, 0, Qt::AlignTop);
    auto* shown = new StyledLabel(value, theme().text.label.withColor(valueColor.value_or(theme().color.lightText)));
    shown->setObjectName(QStringLiteral("infoValue"));
    shown->setWordWrap(true);
    shown->setAlignment(lineEnd());
    // Two lines at most: longer values are cut with an ellipsis.
    const QFontMetrics metrics(shown->font());
    shown->setMaximumHeight(metrics.lineSpacing() * 2 + 2);
    shown->setToolTip(value);
    layout->addWidget(shown, 1);
    return row;
}

QWidget* rowWithControls(QWidget* row, const QList<QWidget*>& controls)
{
    auto* line = new QWidget;
    auto* layout = new QHBoxLayout(line);
    // A layout's margins do not turn with the page: the room after the controls goes on their side, so that the
    // row starts where the plain rows of its section start.
    const int end = Theme::px(8);
    if (UiLocale::instance().isRightToLeft())
        layout->setContentsMargins(end, 0, 0, 0);
    else
        layout->setContentsMargins(0, 0, end, 0);
    layout->setSpacing(Theme::px(8));
    layout->addWidget(row, 1);
    for (QWidget* control : controls)
        layout->addWidget(control, 0, Qt::AlignVCenter);
    return line;
}

} // namespace SettingsRows

SettingsSwitch::SettingsSwitch(bool on, QWidget* parent)
    : QWidget(parent)
    , m_on(on)
{
    setObjectName(QStringLiteral("settingsSwitch"));
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(Theme::px(QSize(44, 24)));
}

void SettingsSwitch::setOn(bool on)
{
    m_on = on;
    update();
}

void SettingsSwitch::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const qreal h = height();
    painter.setBrush(m_on ? theme().color.accent : theme().color.outline);
    painter.drawRoundedRect(QRectF(rect()), h / 2, h / 2);
    const qreal inset = Theme::px(3);
    const qreal knob = h - 2 * inset;
    const bool right = m_on != (layoutDirection() == Qt::RightToLeft);
    painter.setBrush(theme().color.lightText);
    painter.drawEllipse(QRectF(right ? width() - inset - knob : inset, inset, knob, knob));
}

SettingsRow::SettingsRow(const QString& title, Callback onTap, QWidget* parent)
    : FocusableTile(parent)
{
    TileStyle style = theme().tile;
    style.box = BoxStyle { Qt::transparent, Qt::transparent, 0, 10, {} };
    style.box.radius = Theme::px(10);
    style.minHeight = Theme::px(52);
    setTileStyle(style);
    setOnTap(std::move(onTap));
    auto* face = new QWidget;
    m_row = new QHBoxLayout(face);
    m_row->setContentsMargins(Theme::px(QMargins(14, 8, 14, 8)));
    m_row->setSpacing(Theme::px(14));
    m_texts = new QVBoxLayout;
    m_texts->setSpacing(Theme::px(2));
    m_title
        = new StyledLabel(title, theme().text.label.withSize(15).withWeight(600).withColor(theme().color.lightText));
    m_title->setObjectName(QStringLiteral("rowTitle"));
    m_title->setAlignment(lineStart());
    m_texts->addWidget(m_title);
    m_row->addLayout(m_texts, 1);
    setContent(face);
}

void SettingsRow::setIcon(AppIcon icon, const QColor& color)
{
    m_row->insertWidget(0, new IconView(icon, Theme::px(22), color));
}

void SettingsRow::setLeadingText(const QString& text)
{
    auto* label = new StyledLabel(text, theme().text.label.withSize(24).withColor(theme().color.lightText));
    m_row->insertWidget(0, label);
}

void SettingsRow::setSubtitle(const QString& text, std::optional<QColor> color, bool singleLine)
{
    if (!m_subtitle) {
        m_subtitle = new StyledLabel(QString(), theme().text.caption.withSize(12).withColor(theme().color.mutedText));
        m_subtitle->setObjectName(QStringLiteral("rowSubtitle"));
        m_subtitle->setAlignment(lineStart());
        m_texts->addWidget(m_subtitle);
    }
    if (color)
        m_subtitle->setTextStyle(m_subtitle->textStyle().withColor(*color));
    m_subtitle->setWordWrap(!singleLine);
    m_subtitle->setProperty("fullText", text);
    if (singleLine) {
        // One line, cut with an ellipsis; the whole text stays in the tool tip.
        m_subtitle->setToolTip(text);
        m_subtitle->setMinimumWidth(1);
        m_subtitle->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        const QFontMetrics metrics(m_subtitle->font());
        m_subtitle->setTextFormat(Qt::PlainText);
        m_subtitle->setText(metrics.elidedText(text, Qt::ElideRight, Theme::px(520)));
    } else {
        // Wrapped, the text is laid out as a document: the label's plain wrapping sets each right-aligned line of
        // left-to-right words on a right-to-left page (English release notes on an Arabic page) off by its
        // trailing blank, so the lines end a blank short of the edge and a full one runs past the other edge.
        m_subtitle->setTextFormat(Qt::RichText);
        m_subtitle->setText(
            QStringLiteral("<span style=\"white-space: pre-wrap\">%1</span>").arg(text.toHtmlEscaped()));
    }
}

void SettingsRow::setTitleColor(const QColor& color)
{
    m_title->setTextStyle(m_title->textStyle().withColor(color));
}

StyledLabel* SettingsRow::addValue(const QString& text, std::optional<QColor> color)
{
    auto* value = new StyledLabel(text, theme().text.label.withColor(color.value_or(theme().color.lightText)));
    value->setObjectName(QStringLiteral("rowValue"));
    m_row->addWidget(value);
    return value;
}

SettingsSwitch* SettingsRow::addSwitch(bool on)
{
    auto* toggle = new SettingsSwitch(on);
    m_row->addWidget(toggle);
    return toggle;
}

void SettingsRow::addTrailing(QWidget* widget)
{
    m_row->addWidget(widget, 0, Qt::AlignVCenter);
}

QString SettingsRow::title() const
{
    return m_title->text();
}

QString SettingsRow::subtitle() const
{
    if (!m_subtitle)
        return {};
    return m_subtitle->property("fullText").toString();
}
