#pragma once

#include "core/records/LiveChannel.h"
#include "core/records/Movie.h"
#include "core/records/Series.h"
#include "core/ui/artwork/ArtworkImage.h"
#include "core/ui/controls/FocusableTile.h"

#include <QHash>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>
#include <tuple>

class AvatarLabel;
class BrandName;
class IconView;
class HomeScreenState;
class QHBoxLayout;
class QLabel;
class QScrollArea;
class QVBoxLayout;
class WideLayout;
struct WatchHistoryEntry;

// The Home tab: the header (mark, name, playlist, profile chip, search, saved content, refresh, settings) above
// the sections in a vertical scroll: the Resume Channel card, Continue Watching, Favorites, the quick tiles,
// the loading block or status line, and the catalog's previews. The "Live TV" quick tile is the home's first
// focus; Up from the first row reaches the header.
//
// A rebuild makes at once only the tiles in view (those that fit the width of the rows on screen); the rest are
// made after the frame that shows the rows is painted, a few per turn of the loop, and all at once whenever input
// arrives first, so that the keyboard, the mouse and the focus never meet a row that is not whole. The pictures of
// the tiles are fetched after that frame too.
class HomeBody : public QWidget
{
    Q_OBJECT
public:
    struct Actions
    {
        std::function<void()> showProfileSwitcher;
        std::function<void()> openSearch;
        std::function<void()> openSavedContent;
        std::function<void()> openSettings;
        std::function<void(const WatchHistoryEntry&)> showHistorySheet;
    };

    // Rows hold at most this many tiles.
    static constexpr qsizetype continueWatchingLimit = 15;
    static constexpr qsizetype favoritesLimit = 30;
    static constexpr qsizetype previewLimit = 25;
    static constexpr qsizetype liveLimit = 30;

    HomeBody(HomeScreenState& state, Actions actions, QWidget* parent = nullptr);

    // Has the pictures of the preview rows' tiles for these lists prepared from where earlier fetches kept them, so
    // that a home made meanwhile shows them without decoding them itself.
    static void prepareKeptPictures(const SeriesList& series, const MovieList& movies, const LiveChannelList& channels);

    // Shows the state: rows are rebuilt only when what they show changed, so the focus stays put otherwise.
    void apply();
    // Puts a control in the header after the search button.
    void addHeaderAction(QWidget* control);
    void setSavedContentAction(std::function<void()> open) { m_actions.openSavedContent = std::move(open); }
    FocusableTile* liveTile() const { return m_liveTile; }
    FocusableTile* profileChip() const { return m_profileChip; }
    // The titles shown in a row ("Continue Watching", "Favorites", "Live Now", ...), in order.
    QStringList rowTitles(const QString& row) const { return m_rowTitles.value(row); }
    // The status shown: the loading block's or the failure's text, else the status line's.
    QString statusShown() const;
    // The status line's text while it shows.
    QString statusLineShown() const;
    QString profileShown() const;
    // The tiles of the catalog's previews made so far.
    QList<FocusableTile*> previewTiles() const;
    // Whether tiles of the rows wait to be made.
    bool hasPendingTiles() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using TileMaker = std::function<FocusableTile*()>;
    // A row of tiles: those made, and those that wait for the first frame.
    struct Row
    {
        QString name;
        QPointer<QHBoxLayout> layout;
        QList<QPointer<FocusableTile>> tiles;
        QList<TileMaker> pending;
        bool preview = false;
    };
    enum class RowKind { plain, whole, preview };

    QWidget* buildHeader();
    // Makes the header again at the theme's new scale.
    void rebuildHeader();
    // The header's margins, mark and name follow the wide or the narrow layout.
    void applyHeaderLayout();
    // When the header's room is short of its entries, they give way in turn: the product's name and the playlist
    // under it go, then the profile's name ends in "…", then the chip keeps its avatar alone.
    void fitHeader();
    void rebuildSections();
    void rebuildSectionWidgets();
    QString sectionsSignature() const;
    // Whether a rebuild of the sections keeps the quick tiles' row made before.
    bool quickRowKept() const;
    void addRow(const QString& title, QWidget* header, const QList<TileMaker>& makers, int height, int gap,
        const QStringList& titles, RowKind kind = RowKind::plain);
    // Makes every tile that still waits, and lays the rows out before the caller goes on.
    void finishPendingTiles();
    // Makes the next few waiting tiles; the last of them ends the wait.
    void makeSomePendingTiles();
    // Makes at most limit waiting tiles, from the top row down, and lays their rows out.
    void makePendingTiles(int limit);
    void stopWaitingForTiles();
    const Row* rowNamed(const QString& name) const;
    // Shows the sections made since the loop last ran and lays them out now.
    void settleSections();
    // Where the next section would start, from the heights of those added so far.
    int sectionsHeightSoFar() const;

    HomeScreenState& m_state;
    Actions m_actions;
    WideLayout* m_wide;
    QPointer<FocusableTile> m_profileChip;
    QPointer<AvatarLabel> m_profileAvatar;
    QPointer<QLabel> m_profileName;
    QString m_profileNameText; // the whole name; the chip may show less of it
    QPointer<QWidget> m_header;
    QPointer<QLabel> m_playlistName;
    QHBoxLayout* m_profileRow = nullptr;
    QPointer<IconView> m_refreshIcon;
    QHBoxLayout* m_headerActions = nullptr;
    QHBoxLayout* m_headerRow = nullptr;
    QWidget* m_brandMark = nullptr;
    BrandName* m_brand = nullptr;
    std::optional<bool> m_headerWide;
    qreal m_headerScale = 0; // the theme's scale the header was laid out at
    QPointer<FocusableTile> m_savedButton;
    QPointer<FocusableTile> m_liveTile;
    bool m_liveTileFocused = false;
    // The quick tiles' row, kept across rebuilds of the sections made in the same language, layout and scale: the focus
    // that sits on one of them stays where it is instead of being taken away and given again (the focus ring would
    // grow in anew each time the catalog's rows arrive).
    QPointer<QWidget> m_quickRow;
    Row m_quickRowData;
    std::tuple<QString, bool, qreal> m_quickRowMadeAt;
    QWidget* m_sections = nullptr;
    QVBoxLayout* m_sectionsLayout = nullptr;
    // The loading block's or the failure's text.
    QPointer<QLabel> m_status;
    QPointer<QLabel> m_statusLine;
    QHash<QString, QStringList> m_rowTitles;
    QList<Row> m_rows;
    QScrollArea* m_sectionsScroll = nullptr;
    // What the sections show of themselves while they are made: the width of a row, and the bottom edge of the
    // view in the sections; no limit when the sections are not on screen.
    int m_tileWidthInView = 0;
    int m_viewBottom = 0;
    // Holds the tiles' picture requests until the first frame with them is out.
    std::optional<ArtworkImage::FetchHold> m_artworkHold;
    // Starts making the waiting tiles when no frame of the rows came by then.
    QTimer m_finishTimer;
    // Makes the waiting tiles a few at a time, once per turn of the loop.
    QTimer m_batchTimer;
    // Input is watched while tiles wait: it makes them all before it is handled.
    bool m_watchingInput = false;
    QString m_shownSignature;
};
