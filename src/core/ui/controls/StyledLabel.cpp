#include "core/ui/controls/StyledLabel.h"

#include "core/i18n/Translations.h"
#include "core/i18n/UiLocale.h"

StyledLabel::StyledLabel(const TextStyle& style, QWidget* parent)
    : StyledLabel(QString(), style, parent)
{
}

StyledLabel::StyledLabel(const QString& text, const TextStyle& style, QWidget* parent)
    : QLabel(parent)
{
    // Labels show what providers, files and peers wrote (names, titles, error texts with a page's body): text
    // that merely looks like markup ("<b>", "&lt;", an HTML error page) must read as written, never be rendered.
    setTextFormat(Qt::PlainText);
    setText(text);
    setTextStyle(style);
}

void StyledLabel::setTextStyle(const TextStyle& style)
{
    m_style = style;
    setFont(style.font(font()));
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, style.color);
    palette.setColor(QPalette::Text, style.color);
    setPalette(palette);
}

void StyledLabel::setTranslatedText(const QString& key)
{
    setText(translate(key));
    // One connection per label, replaced when the key changes; it goes with the label.
    disconnect(&UiLocale::instance(), &UiLocale::changed, this, nullptr);
    connect(&UiLocale::instance(), &UiLocale::changed, this, [this, key] { setText(translate(key)); });
}
