#pragma once

#include "core/ui/window/Page.h"
#include "library/LibraryPages.h"
#include "library/content/ContentDetailsState.h"
#include "library/series/ui/EpisodeListView.h"

#include <QPointer>

class AdvisoryRow;
class CastRow;
class ChipButton;
class CoverBackdrop;
class EpisodeListView;
class QHBoxLayout;
class QLabel;
class QStackedWidget;
class TvButton;
class WideLayout;

// The details page of a movie or a series opened from the home's rows, Continue Watching, favourites and search
// hits. Narrow (800 px or less): one scroll of the header over the cover, Play, the synopsis, director and cast,
// and for a series "Episodes" with "Record season", the season chips and the episode rows. Wide: the cover behind
// everything, an information panel on the left (back, poster, title, rating, year, runtime, genres, the advisory
// row, Play with the first focus, "Remove from History") and the season chips with the episodes, or the movie's
// synopsis and cast, on the right. The state (ContentDetailsState) loads and acts; this page shows it.
class ContentDetailsScreen : public Page
{
    Q_OBJECT

public:
    struct Services
    {
        ContentDetailsState::Services state;
        // Where an activated cast member's titles are shown; none: nothing happens.
        LibraryPages* pages = nullptr;
    };

    ContentDetailsScreen(ContentDetailsArgs args, Services services, QWidget* parent = nullptr);

    ContentDetailsState& state() { return *m_state; }
    bool isWideLayout() const;
    // The episode list of the layout shown.
    EpisodeListView* episodes() const;
    AdvisoryRow* advisoryRow() const;
    TvButton* playButton() const;

private:
    struct Layout;
    void buildNarrow();
    void buildWide();
    void refresh();
    void refreshChips(Layout& layout);
    void applyLayout();
    EpisodeRowLook rowLook(int row, bool wide) const;
    void openMenu(int row);
    // Up from the first episode: to the chip of the season shown.
    void leaveEpisodesUp(Layout& layout);
    // English texts start at the reading side of the layout, right in Arabic.
    void alignTexts();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    Services m_services;
    ContentDetailsState* m_state;
    WideLayout* m_layoutWidth;
    QStackedWidget* m_stack;
    QWidget* m_leftPanel = nullptr; // wide: 38 % of the width, 280 to 400 px
    struct Layout
    {
        CoverBackdrop* backdrop = nullptr;
        QLabel* title = nullptr;
        QWidget* meta = nullptr; // the row of rating, year and (narrow) genres or (wide) runtime
        QLabel* rating = nullptr;
        QLabel* year = nullptr;
        QLabel* metaTail = nullptr;
        QLabel* genres = nullptr; // wide
        AdvisoryRow* advisory = nullptr;
        TvButton* play = nullptr;
        QLabel* overview = nullptr;
        QLabel* director = nullptr;
        CastRow* cast = nullptr;
        QWidget* seasonsBar = nullptr;
        QHBoxLayout* chipLayout = nullptr;
        QList<QPointer<ChipButton>> chips;
        QStringList chipLabels;
        EpisodeListView* episodes = nullptr;
        QWidget* spinner = nullptr;
        QStackedWidget* content = nullptr; // wide: episodes, spinner, failed, none, movie
        QWidget* episodesHeader = nullptr; // narrow
    };
    Layout m_narrow;
    Layout m_wide;
};
