#pragma once

#include "core/ui/Page.h"

#include <QHash>
#include <QPointer>

#include <functional>

class FocusableTile;
class HomeScreenState;
class QHBoxLayout;
class StyledLabel;
class TvButton;
class QVBoxLayout;
struct WatchHistoryEntry;

// The hub of the program: the header with the profile, the five tab names, the synchronisation's status, the
// Resume Channel card, and the rows: Continue Watching, Favorites and the catalog's previews. It owns its
// state; a new catalog source gets a new screen. A Continue Watching tile opens its sheet (resume, restart,
// remove) with the Menu key or a right click.
class HomeScreen : public Page
{
    Q_OBJECT
public:
    static const QStringList& tabNames();

    explicit HomeScreen(HomeScreenState* state, QWidget* parent = nullptr);

    HomeScreenState& state() const { return *m_state; }
    // The first tile of the previews, or null while they are empty.
    QWidget* firstTile() const;
    QString statusShown() const;
    // The tiles of the catalog's previews.
    int tileCount() const;
    // The titles shown in a row ("Continue Watching", "Favorites", "Live Now", ...), in order.
    QStringList rowTitles(const QString& row) const;
    QString profileShown() const;
    // Puts a control at the end of the header, before the profile (the saved-content button, the recordings
    // chip).
    void addHeaderAction(QWidget* control);

    // Back never closes the home: it goes to the Home tab, or asks to leave the program.
    bool onBackRequested() override;
    // Back from a page opened here: the tile that opened it, found by its item (the rows may be new by then).
    QWidget* focusOnReturn() const override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct RowItem
    {
        QString title;
        QString key; // the item's identity within its row
        std::function<void()> onTap;
    };

    void rebuildRows();
    // The row's item tiles (its Clear button, when it has one, is not among them).
    QList<FocusableTile*> addRow(const QString& title, const QList<RowItem>& items, bool preview,
                                 std::function<void()> onClear = {});
    void apply();
    QString rowsSignature() const;
    void tryRestoreFocus();
    void showHistorySheet(const WatchHistoryEntry& entry);

    QHBoxLayout* m_headerActions = nullptr;
    HomeScreenState* m_state;
    bool m_started = false;
    QPointer<StyledLabel> m_title;
    QPointer<StyledLabel> m_profile;
    QPointer<StyledLabel> m_status;
    QPointer<TvButton> m_retry;
    QPointer<QWidget> m_resumeCard;
    QPointer<StyledLabel> m_resumeText;
    QPointer<QWidget> m_rows;
    QVBoxLayout* m_rowsLayout = nullptr;
    QList<QPointer<FocusableTile>> m_tiles; // of the previews
    QList<QPointer<FocusableTile>> m_allTiles; // every row's items, first row first
    QHash<QString, QStringList> m_rowTitles;
    QString m_shownRowsSignature;
    // The row and item of the tile that last had the focus.
    QString m_focusKey;
};
