#pragma once

#include "core/ui/FocusableTile.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class GlyphIcon;
class HomeScreenState;
class QHBoxLayout;
class QLabel;
class QVBoxLayout;
class WideLayout;
struct WatchHistoryEntry;

// The Home tab: the header (mark, name, playlist, profile chip, search, saved content, refresh, settings) above
// the sections in a vertical scroll: the Resume Channel card, Continue Watching, Favorites, the quick tiles,
// the loading block or status line, and the catalog's previews. The "Live TV" quick tile is the home's first
// focus; Up from the first row reaches the header.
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

    // Shows the state: rows are rebuilt only when what they show changed, so the focus stays put otherwise.
    void apply();
    // Puts a control in the header after the search button; the saved-content placeholder then steps aside.
    void addHeaderAction(QWidget* control);
    FocusableTile* liveTile() const { return m_liveTile; }
    FocusableTile* profileChip() const { return m_profileChip; }
    // The titles shown in a row ("Continue Watching", "Favorites", "Live Now", ...), in order.
    QStringList rowTitles(const QString& row) const { return m_rowTitles.value(row); }
    QString statusShown() const;
    QString profileShown() const;
    // The tiles of the catalog's previews.
    QList<FocusableTile*> previewTiles() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildHeader();
    // The header's margins, mark and name follow the wide or the narrow layout.
    void applyHeaderLayout();
    void rebuildSections();
    void rebuildSectionWidgets();
    QString sectionsSignature() const;
    void addRow(const QString& title, QWidget* header, const QList<FocusableTile*>& tiles, int height, int gap,
        const QStringList& titles);

    HomeScreenState& m_state;
    Actions m_actions;
    WideLayout* m_wide;
    QPointer<FocusableTile> m_profileChip;
    QPointer<QLabel> m_profileAvatar;
    QPointer<QLabel> m_profileName;
    QPointer<GlyphIcon> m_refreshIcon;
    QHBoxLayout* m_headerActions = nullptr;
    QHBoxLayout* m_headerRow = nullptr;
    QWidget* m_brandMark = nullptr;
    QLabel* m_brand = nullptr;
    std::optional<bool> m_headerWide;
    QPointer<QWidget> m_savedPlaceholder;
    QPointer<FocusableTile> m_liveTile;
    bool m_liveTileFocused = false;
    QWidget* m_sections = nullptr;
    QVBoxLayout* m_sectionsLayout = nullptr;
    QPointer<QLabel> m_status;
    QHash<QString, QStringList> m_rowTitles;
    QList<QPointer<FocusableTile>> m_previewTiles;
    QString m_shownSignature;
};
