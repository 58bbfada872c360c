#pragma once

#include <QColor>
#include <QList>
#include <QWidget>

#include <functional>

class HomeTabButton;

// The home's five tabs along the bottom of the screen: in the wide layout a bar 56 high with each tab's icon
// and label side by side, in the narrow one a bottom navigation bar with the icon over the label. The selected
// tab is drawn in the accent colour. Every tab takes the focus; Select, Enter or a click selects it.
class HomeTabBar : public QWidget
{
    Q_OBJECT
public:
    // The tabs, in index order.
    enum Tab { homeTab = 0, liveTab = 1, moviesTab = 2, seriesTab = 3, guideTab = 4 };
    // The tab names in the interface language, in index order: "Home", "Live", "Movies", "Series", "Guide".
    static QStringList names();

    explicit HomeTabBar(std::function<void(int)> onSelect, QWidget* parent = nullptr);

    void setCurrent(int index);
    int current() const { return m_current; }
    void setWide(bool wide);
    QWidget* tab(int index) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QList<HomeTabButton*> m_tabs;
    int m_current = 0;
    bool m_wide = true;
};

// One tab of the bar.
class HomeTabButton : public QWidget
{
    Q_OBJECT
public:
    HomeTabButton(int index, std::function<void()> onTap, QWidget* parent = nullptr);

    void setSelected(bool selected);
    // Takes the tab's name again, in the interface language.
    void retranslate();
    void setWide(bool wide);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    // The icon's size and the colour of the icon and the name, as the tab is now.
    int iconSize() const;
    QColor color() const;
    void prepareIcon() const;

    int m_index;
    std::function<void()> m_onTap;
    bool m_selected = false;
    bool m_wide = true;
};
