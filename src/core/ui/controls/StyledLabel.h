#pragma once

#include "core/ui/ThemeStyles.h"

#include <QLabel>

// A label in one of the theme's text styles (size, weight, spacing and colour set on the widget itself, no style
// sheet), so a screen never spells a font size or a colour. Its text is plain text unless a screen asks for rich
// text explicitly.
//
//     auto* title = new StyledLabel(UiTexts::addPlaylist, theme().text.headline);
class StyledLabel : public QLabel
{
    Q_OBJECT
public:
    explicit StyledLabel(const TextStyle& style, QWidget* parent = nullptr);
    StyledLabel(const QString& text, const TextStyle& style, QWidget* parent = nullptr);

    void setTextStyle(const TextStyle& style);
    const TextStyle& textStyle() const { return m_style; }

    // Shows the translation of key, now and again whenever the interface language changes.
    void setTranslatedText(const QString& key);

private:
    TextStyle m_style;
};
