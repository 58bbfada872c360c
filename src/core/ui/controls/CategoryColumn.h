#pragma once

#include <QList>
#include <QMargins>
#include <QPointer>
#include <QStackedWidget>

#include <functional>

class CategoryTile;
class QVBoxLayout;

// The category list of a side bar (live TV, movies, series): a spinner while the categories load, then one
// CategoryTile per category in a column that scrolls, the selected one marked. The tiles are made again only
// when the categories themselves change (ids, labels or badges), so a new selection or a new search keeps the
// focus where it is.
//
//     m_categories = new CategoryColumn(28);
//     m_categories->setOnMoveRight([this] { m_search->setFocus(); });
//     m_categories->showCategories(entries, selectedId, state.loadingCategories());
class CategoryColumn : public QStackedWidget
{
    Q_OBJECT
public:
    struct Entry
    {
        QString id;
        QString label;
        QString badge;
        QString tileName; // the tile's object name
        std::function<void()> onTap;

        bool sameLook(const Entry& other) const
        {
            return id == other.id && label == other.label && badge == other.badge && tileName == other.tileName;
        }
    };

    explicit CategoryColumn(int spinnerDiameter, QWidget* parent = nullptr);

    void setListMargins(const QMargins& margins);
    void setWide(bool wide);
    // Every tile's arrow towards the content.
    void setOnMoveRight(std::function<void()> onMoveRight);

    // The spinner while loading, the tiles otherwise; the tile whose id is selectedId marked. True when the
    // tiles were made again.
    bool showCategories(const QList<Entry>& entries, const QString& selectedId, bool loading);

    QList<CategoryTile*> tiles() const;
    // Gives the first tile the focus; false when there is none to take it (none yet, or not on screen).
    bool focusFirst();

private:
    void rebuild(const QList<Entry>& entries);

    QVBoxLayout* m_layout = nullptr;
    QList<QPointer<CategoryTile>> m_tiles;
    QList<Entry> m_entries;
    std::function<void()> m_onMoveRight;
    bool m_wide = true;
};
