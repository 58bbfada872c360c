#include "settings/ui/SettingsDialogs.h"

#include "core/ui/AppWindow.h"
#include "core/ui/BoxFrame.h"
#include "core/ui/StyledLabel.h"
#include "core/ui/Theme.h"
#include "core/ui/TvButton.h"
#include "core/ui/TvScrollArea.h"
#include "core/ui/TvTextField.h"
#include "settings/Profile.h"
#include "settings/SettingsTexts.h"
#include "settings/ui/SettingsRows.h"

#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const QString currentSuffix = QStringLiteral("  (current)");

// A radio mark: a ring, filled when chosen.
class RadioMark : public QWidget
{
public:
    explicit RadioMark(bool filled)
        : m_filled(filled)
    {
        setFixedSize(Theme::px(QSize(20, 20)));
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor color = m_filled ? theme().color.accent : theme().color.mutedText;
        painter.setPen(QPen(color, Theme::px(2)));
        painter.setBrush(Qt::NoBrush);
        const qreal inset = Theme::px(2);
        painter.drawEllipse(QRectF(rect()).adjusted(inset, inset, -inset, -inset));
        if (m_filled) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(color);
            const qreal dot = Theme::px(6);
            painter.drawEllipse(QRectF(rect()).adjusted(dot, dot, -dot, -dot));
        }
    }

private:
    bool m_filled;
};

} // namespace

SettingsPanel::SettingsPanel(const QString& title, QWidget* parent)
    : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(Theme::px(QMargins(8, 4, 8, 4)));
    column->setSpacing(Theme::px(12));
    auto* heading = new StyledLabel(title, theme().text.title);
    heading->setObjectName(QStringLiteral("dialogTitle"));
    column->addWidget(heading);
    m_body = new QVBoxLayout;
    m_body->setSpacing(Theme::px(6));
    column->addLayout(m_body, 1);
}

TvButton* SettingsPanel::addButton(const QString& text, std::function<void()> onTap, bool danger)
{
    if (!m_buttons) {
        m_buttons = new QHBoxLayout;
        m_buttons->setSpacing(Theme::px(10));
        m_buttons->addStretch(1);
        static_cast<QVBoxLayout*>(layout())->addLayout(m_buttons);
    }
    TileStyle style = theme().secondaryButton;
    if (danger)
        style.label = style.label.withColor(theme().color.danger);
    auto* button = new TvButton(style, std::move(onTap));
    button->setText(text);
    button->setMinimumWidth(Theme::px(100));
    m_buttons->addWidget(button);
    return button;
}

void SettingsPanel::closeWith(const QVariant& result)
{
    QPointer<QWidget> guard(this);
    QTimer::singleShot(0, this, [guard, result] {
        if (guard)
            closeDialog(guard, result);
    });
}

ChoicePanel::ChoicePanel(const QString& title, const QList<SettingsChoice>& choices, bool radioMarks, QWidget* parent)
    : SettingsPanel(title, parent)
{
    setObjectName(QStringLiteral("choicePanel"));
    setMinimumWidth(Theme::px(300));
    int index = 0;
    for (const SettingsChoice& choice : choices) {
        const QVariant value = choice.value;
        const QString label = radioMarks || !choice.current ? choice.label : choice.label + currentSuffix;
        auto* row = new SettingsRow(label, [this, value] { closeWith(value); });
        row->setObjectName(QStringLiteral("choice%1").arg(index++));
        if (choice.current)
            row->setTitleColor(theme().color.accent);
        else if (choice.color)
            row->setTitleColor(*choice.color);
        body()->addWidget(row);
        if (radioMarks) {
            // The mark leads the name; the current one is filled and its name set heavier.
            auto* mark = new RadioMark(choice.current);
            static_cast<QHBoxLayout*>(row->content()->layout())->insertWidget(0, mark);
            auto* titleLabel = row->findChild<StyledLabel*>(QStringLiteral("rowTitle"));
            if (titleLabel)
                titleLabel->setTextStyle(titleLabel->textStyle().withWeight(choice.current ? 600 : 400));
        }
        if (choice.current)
            row->setAutofocus(true);
    }
}

ConfirmPanel::ConfirmPanel(
    const QString& title, const QString& text, const QString& confirm, bool danger, QWidget* parent)
    : SettingsPanel(title, parent)
{
    setObjectName(QStringLiteral("confirmPanel"));
    auto* message = new StyledLabel(text, theme().text.body);
    message->setWordWrap(true);
    message->setMinimumWidth(Theme::px(320));
    message->setMaximumWidth(Theme::px(420));
    body()->addWidget(message);
    auto* cancel = addButton(SettingsTexts::cancel(), [this] { closeWith(false); });
    cancel->setObjectName(QStringLiteral("confirmCancel"));
    cancel->setAutofocus(true);
    auto* yes = addButton(
        confirm, [this] { closeWith(true); }, danger);
    yes->setObjectName(QStringLiteral("confirmYes"));
}

TextPromptPanel::TextPromptPanel(const QString& title, const QString& text, const QString& hint, QWidget* parent)
    : SettingsPanel(title, parent)
{
    setObjectName(QStringLiteral("textPrompt"));
    m_field = new TvTextField;
    m_field->setObjectName(QStringLiteral("promptField"));
    m_field->setText(text);
    m_field->setPlaceholderText(hint);
    m_field->setAutofocus(true);
    m_field->setMinimumWidth(Theme::px(300));
    connect(m_field, &QLineEdit::returnPressed, this, &TextPromptPanel::save);
    body()->addWidget(m_field);
    addButton(SettingsTexts::cancel(), [this] { closeWith(); })->setObjectName(QStringLiteral("promptCancel"));
    addButton(SettingsTexts::save(), [this] { save(); })->setObjectName(QStringLiteral("promptSave"));
}

void TextPromptPanel::save()
{
    const QString text = m_field->text().trimmed();
    if (!text.isEmpty())
        closeWith(text);
}

LogViewerPanel::LogViewerPanel(
    const QString& text, std::function<void()> onCopy, std::function<void()> onClear, QWidget* parent)
    : SettingsPanel(SettingsTexts::debugLogs(), parent)
{
    setObjectName(QStringLiteral("logViewer"));
    auto* scroll = new TvScrollArea;
    scroll->setWidgetResizable(true);
    auto* label = new QLabel(text.isEmpty() ? SettingsTexts::noLogEntries() : text);
    label->setObjectName(QStringLiteral("logText"));
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(Theme::px(11));
    label->setFont(mono);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, theme().color.lightText);
    label->setPalette(palette);
    // Log lines read left to right in every interface language.
    label->setLayoutDirection(Qt::LeftToRight);
    scroll->setWidget(label);
    scroll->setFixedSize(Theme::px(QSize(600, 420)));
    body()->addWidget(scroll);
    addButton(SettingsTexts::copyAll(), std::move(onCopy))->setObjectName(QStringLiteral("logCopy"));
    addButton(
        SettingsTexts::clear(),
        [this, onClear = std::move(onClear)] {
            onClear();
            closeWith();
        },
        true)
        ->setObjectName(QStringLiteral("logClear"));
    auto* close = addButton(SettingsTexts::close(), [this] { closeWith(); });
    close->setObjectName(QStringLiteral("logClose"));
    close->setAutofocus(true);
}

NewProfilePanel::NewProfilePanel(Create create, QWidget* parent)
    : SettingsPanel(SettingsTexts::newProfile(), parent)
    , m_create(std::move(create))
    , m_avatar(Profile::avatars().first())
{
    setObjectName(QStringLiteral("newProfile"));
    m_name = new TvTextField;
    m_name->setObjectName(QStringLiteral("profileName"));
    m_name->setPlaceholderText(SettingsTexts::profileNameHint());
    m_name->setAutofocus(true);
    m_name->setMinimumWidth(Theme::px(320));
    body()->addWidget(m_name);
    body()->addWidget(new StyledLabel(SettingsTexts::chooseAvatar(), theme().text.label.withWeight(600)));
    auto* grid = new QGridLayout;
    grid->setSpacing(Theme::px(8));
    const QStringList& avatars = Profile::avatars();
    for (int i = 0; i < avatars.size(); ++i) {
        const QString emoji = avatars.at(i);
        auto* label = new StyledLabel(emoji, theme().text.label.withSize(24).withColor(theme().color.lightText));
        label->setAlignment(Qt::AlignCenter);
        auto* tile = new FocusableTile(label, [this, emoji] { chooseAvatar(emoji); });
        tile->setObjectName(QStringLiteral("avatar%1").arg(i));
        tile->setFixedSize(Theme::px(QSize(44, 44)));
        tile->setBorderRadius(Theme::px(8));
        grid->addWidget(tile, i / 8, i % 8);
        m_avatarTiles.append(tile);
    }
    body()->addLayout(grid);
    m_kids = new SettingsRow(SettingsTexts::kidsProfile(), [this] {
        m_isKid = !m_isKid;
        m_kids->findChild<SettingsSwitch*>()->setOn(m_isKid);
    });
    m_kids->setObjectName(QStringLiteral("profileKids"));
    m_kids->addSwitch(false);
    body()->addWidget(m_kids);
    addButton(SettingsTexts::cancel(), [this] { closeWith(); })->setObjectName(QStringLiteral("profileCancel"));
    addButton(SettingsTexts::create(), [this] { this->create(); })->setObjectName(QStringLiteral("profileCreate"));
    chooseAvatar(m_avatar);
}

void NewProfilePanel::chooseAvatar(const QString& avatar)
{
    m_avatar = avatar;
    const QStringList& avatars = Profile::avatars();
    for (int i = 0; i < m_avatarTiles.size(); ++i) {
        auto* tile = static_cast<FocusableTile*>(m_avatarTiles[i]);
        TileStyle style = tile->tileStyle();
        QColor tint = theme().color.accent;
        tint.setAlphaF(0.18);
        const bool chosen = avatars.at(i) == avatar;
        style.box = chosen ? BoxStyle { tint, theme().color.accent, 1.5, qreal(Theme::px(8)), {} }
                           : BoxStyle { Qt::transparent, theme().color.outline, 0.5, qreal(Theme::px(8)), {} };
        tile->setTileStyle(style);
    }
}

void NewProfilePanel::create()
{
    const QString name = m_name->text().trimmed();
    if (name.isEmpty() || !m_create)
        return;
    if (m_create(name, m_avatar, m_isKid))
        closeWith(name);
}
