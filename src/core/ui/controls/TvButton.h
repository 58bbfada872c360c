#pragma once

#include "core/ui/AppIcon.h"
#include "core/ui/controls/FocusableTile.h"

#include <optional>

class BusySpinner;
class IconView;
class StyledLabel;

// A button for couch and mouse: a FocusableTile in one of the theme's button styles, holding an optional icon
// and a label, and while busy a small progress circle in place of the label. A busy or dimmed button keeps the
// focus and takes Select and Enter without acting, as the screens ask.
//
//     auto* connect = new TvButton(theme().primaryButton.withHeight(50), [this] { startConnect(); });
//     connect->setTranslatedText(QStringLiteral("login.connect"));
class TvButton : public FocusableTile
{
    Q_OBJECT
public:
    TvButton(const TileStyle& style, Callback onTap, QWidget* parent = nullptr);

    void setText(const QString& text);
    // The translation of key, now and whenever the interface language changes.
    void setTranslatedText(const QString& key);
    QString text() const;
    void setIcon(AppIcon icon);
    // A label that reads only whole on one line (a file filter's wildcards): the button is as wide as its text
    // instead of breaking it.
    void keepTextOnOneLine();

    // The progress circle in place of the label; the button takes keys and clicks without acting.
    void setBusy(bool busy);
    bool isBusy() const { return m_busy; }
    // The disabled look; the button takes keys and clicks without acting.
    void setDimmed(bool dimmed);
    bool isDimmed() const { return m_dimmed; }

private:
    void applyLook();

    TileStyle m_style;
    StyledLabel* m_label;
    IconView* m_icon = nullptr;
    BusySpinner* m_spinner = nullptr;
    bool m_busy = false;
    bool m_dimmed = false;
};
