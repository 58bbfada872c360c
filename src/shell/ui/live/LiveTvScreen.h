#pragma once

#include "core/records/playlists/PlaylistConfig.h"
#include "playback/screen/PlayerOpener.h"
#include "playback/screen/PlayerScreenArgs.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class AppServices;
class BusySpinner;
class CategoryColumn;
class CategoryTile;
class ChannelListModel;
class PosterImages;
class ChannelView;
class LiveTvState;
class PlaylistClient;
class QLabel;
class QStackedWidget;
class QVBoxLayout;
class TvScrollArea;
class TvTextField;
class WideLayout;

// The Live tab: the live categories in a sidebar (FAVORITES and ALL first) and, beside it, the chosen category's
// channels as a grid (wide) or a list (narrow) under a search field. Enter or a click plays a channel; a heart
// makes it a favorite of the profile in force. Every category but the two pseudo ones passes the parental gate.
//
// Keys: Right on a category goes to the search field; Down or Enter in the field goes to the first channel, Left
// to the sidebar; Left on the grid's first column goes back to the sidebar. The first category (FAVORITES) takes
// the focus once the categories have arrived.
class LiveTvScreen : public QWidget
{
    Q_OBJECT
public:
    // A chosen channel plays through player, which outlives the screen.
    LiveTvScreen(AppServices& services, std::shared_ptr<PlaylistClient> client, PlaylistConfig config,
        PlayerOpener& player, QWidget* parent = nullptr);
    ~LiveTvScreen() override;

    LiveTvState& state() const { return *m_state; }
    ChannelView* channelView() const { return m_view; }
    TvTextField* searchField() const { return m_search; }
    QList<CategoryTile*> categoryTiles() const;
    // The text beside the search field ("5000 channels"), or empty when it is not shown.
    QString countShown() const;

    void focusCategorySidebar();
    void focusFirstChannel();
    void focusSearchField();
    void openChannel(int row);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void applyCategories();
    void applyChannels();
    void applyLayout(bool wide);

    AppServices& m_services;
    PlaylistConfig m_config;
    PlayerOpener& m_player;
    LiveTvState* m_state;
    WideLayout* m_wide;
    PosterImages* m_logos;
    ChannelListModel* m_model;

    QWidget* m_sidebar = nullptr;
    QLabel* m_sidebarTitle = nullptr;
    CategoryColumn* m_categories = nullptr;
    TvTextField* m_search = nullptr;
    QWidget* m_clearSearch = nullptr;
    QLabel* m_count = nullptr;
    QStackedWidget* m_channelStack = nullptr;
    QLabel* m_empty = nullptr;
    ChannelView* m_view = nullptr;
    bool m_started = false;
};
