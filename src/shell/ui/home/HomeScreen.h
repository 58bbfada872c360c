#pragma once

#include "core/ui/window/Page.h"

#include <QPointer>

class FocusableTile;
class GuideScreen;
class HomeBody;
class HomeScreenState;
class HomeTabBar;
class LiveTvScreen;
class QVBoxLayout;
class WideLayout;
struct WatchHistoryEntry;

// The hub of the program: the tab in view above the tab bar. The Home tab is the header and the rows
// (HomeBody); Live is live TV, Guide the programme guide, Movies and Series the library's lists (a plain "coming"
// page while this version has none). It owns its state; a new catalog source gets a new screen. Back goes to
// the Home tab first; there it leaves the program at once or after a second Back within two seconds, as the
// confirm-exit setting says.
class HomeScreen : public Page
{
    Q_OBJECT
public:
    explicit HomeScreen(HomeScreenState* state, QWidget* parent = nullptr);
    ~HomeScreen() override;

    HomeScreenState& state() const { return *m_state; }
    HomeTabBar* tabBar() const { return m_tabBar; }
    // The content of the tab in view; null for another tab.
    HomeBody* body() const;
    LiveTvScreen* liveTvScreen() const;
    GuideScreen* guideScreen() const;
    QWidget* tabContent() const { return m_content; }

    // A tile of the Home tab's rows that shows title, or null.
    QWidget* tileTitled(const QString& title) const;
    QString statusShown() const;
    QString statusLineShown() const;
    int tileCount() const;
    QStringList rowTitles(const QString& row) const;
    QString profileShown() const;
    // Puts a control in the header after the search button (the recordings chip).
    void addHeaderAction(QWidget* control);
    // What the header's saved-content button opens, in place of the screen the home has for it.
    void setSavedContentAction(std::function<void()> open);

    bool onBackRequested() override;

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void applyTab();
    HomeBody* makeBody();
    // The content of a tab: the Home tab's body, or a new screen for the others.
    QWidget* makeTabContent(int tab);
    void apply();
    void tryRestoreFocus();
    void showHistorySheet(const WatchHistoryEntry& entry);

    HomeScreenState* m_state;
    WideLayout* m_wide;
    QVBoxLayout* m_contentLayout;
    QPointer<QWidget> m_content;
    // The Home tab lives as long as the screen (the header holds controls given from outside); the other tabs
    // are built each time they are chosen.
    HomeBody* m_body = nullptr;
    int m_shownTab = -1;
    HomeTabBar* m_tabBar;
    bool m_started = false;
};
