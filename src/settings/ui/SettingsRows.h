#pragma once

#include "core/ui/AppIcon.h"
#include "core/ui/ThemeStyles.h"
#include "core/ui/controls/FocusableTile.h"

#include <QColor>
#include <QString>
#include <QWidget>

#include <optional>

class QBoxLayout;
class StyledLabel;

// The settings screen's building blocks: section headings and cards, read-only rows, and the rows that act.
namespace SettingsRows {

// The section heading, in the accent colour.
QWidget* sectionTitle(const QString& text);
// A card holding rows in a column; add rows with addRow.
QWidget* sectionCard();
void addRow(QWidget* card, QWidget* row);
// A read-only row: the label in grey on the left, the value on the right (near-white unless valueColor is given),
// at most two lines, cut with an ellipsis.
QWidget* infoRow(const QString& label, const QString& value, std::optional<QColor> valueColor = std::nullopt);
// A row followed by controls of their own (a switch, a menu, a delete button) that take the focus beside it: the
// arrow towards the end of the line reaches them from the row.
QWidget* rowWithControls(QWidget* row, const QList<QWidget*>& controls);

} // namespace SettingsRows

// An on/off switch drawn in the theme's colours. It takes no focus and no clicks: its row acts for it.
class SettingsSwitch : public QWidget
{
    Q_OBJECT
public:
    explicit SettingsSwitch(bool on, QWidget* parent = nullptr);
    bool isOn() const { return m_on; }
    void setOn(bool on);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_on;
};

// A row that acts: it takes the focus and shows the accent border while focused, and a click, Select or Enter runs
// its action once (key repeats do not). Left to right: an optional icon, the title with an optional subtitle, and
// trailing widgets (a value, a switch, buttons).
class SettingsRow : public FocusableTile
{
    Q_OBJECT
public:
    SettingsRow(const QString& title, Callback onTap, QWidget* parent = nullptr);

    void setIcon(AppIcon icon, const QColor& color);
    // A leading text (an avatar emoji) in place of an icon.
    void setLeadingText(const QString& text);
    void setSubtitle(const QString& text, std::optional<QColor> color = std::nullopt, bool singleLine = false);
    void setTitleColor(const QColor& color);
    // A value on the right, near-white unless color is given.
    StyledLabel* addValue(const QString& text, std::optional<QColor> color = std::nullopt);
    SettingsSwitch* addSwitch(bool on);
    void addTrailing(QWidget* widget);

    QString title() const;
    QString subtitle() const;

private:
    QBoxLayout* m_row;
    QBoxLayout* m_texts;
    StyledLabel* m_title;
    StyledLabel* m_subtitle = nullptr;
};
