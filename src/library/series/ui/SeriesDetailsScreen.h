#pragma once

#include "core/ui/window/Page.h"
#include "library/series/SeriesDetailsState.h"
#include "library/series/ui/EpisodeListView.h"

#include <QPointer>

class ChipButton;
class PosterImages;
class QHBoxLayout;
class QLabel;
class QStackedWidget;
class SeriesHeader;
class TvButton;
class WideLayout;

// The details page of a series opened from the series grid: the header (backdrop, poster, title, rating,
// genres, year), the plot and credits, the season chips with "Record season", and the selected season's
// episodes as a painted list with watched checks and recording controls. An episode plays with its season
// queued. The state (SeriesDetailsState) loads and acts; this page shows it.
class SeriesDetailsScreen : public Page
{
    Q_OBJECT

public:
    SeriesDetailsScreen(
        Series series, PlaylistConfig config, SeriesDetailsState::Services services, QWidget* parent = nullptr);

    SeriesDetailsState& state() { return *m_state; }
    EpisodeListView* episodes() const { return m_episodes; }

    bool onBackRequested() override { return false; }

private:
    void rebuild();
    void rebuildChips();
    EpisodeRowLook rowLook(int row) const;

    SeriesDetailsState* m_state;
    WideLayout* m_layoutWidth;
    SeriesHeader* m_header;
    TvButton* m_back;
    QLabel* m_plot;
    QLabel* m_director;
    QLabel* m_cast;
    QWidget* m_chipBar;
    QHBoxLayout* m_chipLayout;
    QList<QPointer<ChipButton>> m_chips;
    QStringList m_chipLabels;
    TvButton* m_recordSeason;
    QStackedWidget* m_body;
    EpisodeListView* m_episodes;
};
