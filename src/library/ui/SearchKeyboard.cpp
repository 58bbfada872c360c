/*
 * Builds an on-screen keyboard from focusable tiles: letters and digits in a grid, a row with
 * space, backspace and clear, and a tip below. It holds no text itself; a pressed key calls one of
 * the functions in m_actions, and the owner does the editing. Each tile is also recorded in
 * m_keys, where key() finds it by object name.
 */
#include "library/ui/SearchKeyboard.h"

#include "core/ui/AppIcon.h"
#include "core/ui/Theme.h"
#include "core/ui/controls/FocusableTile.h"
#include "core/ui/controls/StyledLabel.h"
#include "library/LibraryTexts.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

QWidget* keyFace(const QString& text)
{
    auto* label = new StyledLabel(text, theme().text.bodyLarge.withWeight(600).withColor(theme().color.lightText));
    label->setAlignment(Qt::AlignCenter);
    return label;
}

// The layout without margins keeps the icon centred whatever size the key has.
QWidget* iconFace(AppIcon icon)
{
    auto* face = new QWidget;
    auto* row = new QHBoxLayout(face);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(new IconView(icon, 22, theme().color.lightText), 0, Qt::AlignCenter);
    return face;
}

} // namespace

SearchKeyboard::SearchKeyboard(Actions actions, QWidget* parent)
    : QWidget(parent)
    , m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("searchKeyboard"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(keyGap);

    // Makes every key of the block, so they share look, height and enter veto. The name given
    // here, behind the prefix "searchKey_", is what key() looks for.
    auto addKey = [this](QWidget* face, const QString& name, int width, std::function<void()> run) {
        auto* key = new FocusableTile(face, std::move(run));
        key->setObjectName(QStringLiteral("searchKey_") + name);
        key->setTileStyle(theme().tab);
        key->setBorderRadius(Theme::px(8));
        key->setFixedSize(width, keySize);
        key->setEnterVeto(m_actions.enterVeto);
        m_keys.append(key);
        return key;
    };

    // The keys are Latin letters and digits: like a hardware keyboard they read from left to right whatever the
    // page's direction, so A is left of B in Arabic too. The block itself sits at the page's leading edge.
    auto* keys = new QWidget;
    keys->setObjectName(QStringLiteral("searchKeys"));
    keys->setLayoutDirection(Qt::LeftToRight);
    auto* keyRows = new QVBoxLayout(keys);
    keyRows->setContentsMargins(0, 0, 0, 0);
    keyRows->setSpacing(keyGap);

    auto* grid = new QGridLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(keyGap);
    grid->setVerticalSpacing(keyGap);
    QStringList characters;
    for (char16_t letter = u'A'; letter <= u'Z'; ++letter)
        characters.append(QString(QChar(letter)));
    // Zero comes after nine, as on a hardware number row.
    for (const QChar digit : QStringLiteral("1234567890"))
        characters.append(QString(digit));
    int index = 0;
    for (const QString& character : std::as_const(characters)) {
        // The face and the object name keep the capital, but the key types the small letter: "A"
        // sends "a". Digits are unchanged by toLower().
        auto* key = addKey(keyFace(character), character, keySize, [this, typed = character.toLower()] {
            if (m_actions.type)
                m_actions.type(typed);
        });
        // Fills row by row. If keysPerRow were 6, "H" with index 7 would land in row 1, column 1,
        // both counted from 0.
        grid->addWidget(key, index / keysPerRow, index % keysPerRow);
        ++index;
    }
    keyRows->addLayout(grid);

    auto* wideKeys = new QHBoxLayout;
    wideKeys->setContentsMargins(0, 0, 0, 0);
    wideKeys->setSpacing(keyGap);
    // Space goes through the same action as the characters. Here and in the other keys an action
    // that was not supplied makes the press do nothing, where calling the empty function would
    // throw.
    wideKeys->addWidget(addKey(iconFace(AppIcon::spaceBar), QStringLiteral("space"), 100, [this] {
        if (m_actions.type)
            m_actions.type(QStringLiteral(" "));
    }));
    wideKeys->addWidget(addKey(iconFace(AppIcon::backspace), QStringLiteral("backspace"), 100, [this] {
        if (m_actions.backspace)
            m_actions.backspace();
    }));
    wideKeys->addWidget(addKey(iconFace(AppIcon::clearAll), QStringLiteral("clear"), 90, [this] {
        if (m_actions.clear)
            m_actions.clear();
    }));
    wideKeys->addStretch(1);
    keyRows->addSpacing(Theme::px(4));
    keyRows->addLayout(wideKeys);
    // Qt::AlignLeft is mirrored in a right-to-left column: the block keeps to the leading edge.
    column->addWidget(keys, 0, Qt::AlignLeft);

    m_tip = new StyledLabel(LibraryTexts::keyboardTip(), theme().text.caption.withColor(theme().color.hintText));
    m_tip->setWordWrap(true);
    // Needed once here, since changeEvent reacts only to later changes of direction.
    alignTip();
    column->addSpacing(Theme::px(10));
    column->addWidget(m_tip);
    // Takes the spare height, so the keys and the tip stay together at the top.
    column->addStretch(1);
}

void SearchKeyboard::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LayoutDirectionChange)
        alignTip();
}

void SearchKeyboard::alignTip()
{
    // The tip is English text: without this it would keep to the left in a right-to-left layout.
    const bool rightToLeft = layoutDirection() == Qt::RightToLeft;
    // AlignAbsolute stops Qt from mirroring left and right, so the side chosen here is the side on
    // screen.
    m_tip->setAlignment((rightToLeft ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute | Qt::AlignTop);
}

// The match is exact and case-sensitive: "A" finds a key, "a" gives null, as does any unknown
// name.
FocusableTile* SearchKeyboard::key(const QString& name) const
{
    for (FocusableTile* key : m_keys) {
        if (key->objectName() == QStringLiteral("searchKey_") + name)
            return key;
    }
    return nullptr;
}
