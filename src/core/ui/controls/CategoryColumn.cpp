#include "core/ui/controls/CategoryColumn.h"

#include "core/ui/Theme.h"
#include "core/ui/controls/BusySpinner.h"
#include "core/ui/controls/CategoryTile.h"
#include "core/ui/controls/TvScrollArea.h"
#include "core/ui/focus/DirectionalFocus.h"

#include <QApplication>
#include <QVBoxLayout>

CategoryColumn::CategoryColumn(int spinnerDiameter, QWidget* parent)
    : QStackedWidget(parent)
{
    // A side bar: its ends hold the focus rather than send it diagonally to the content or the tab bar.
    DirectionalFocus::markRegion(this);
    auto* spinnerBox = new QWidget;
    auto* spinnerColumn = new QVBoxLayout(spinnerBox);
    spinnerColumn->addWidget(new BusySpinner(spinnerDiameter, theme().color.accent), 0, Qt::AlignCenter);
    addWidget(spinnerBox);

    auto* scroll = new TvScrollArea;
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* list = new QWidget;
    m_layout = new QVBoxLayout(list);
    m_layout->setContentsMargins(Theme::px(QMargins(6, 4, 6, 12)));
    m_layout->setSpacing(Theme::px(2));
    m_layout->addStretch(1);
    scroll->setWidget(list);
    addWidget(scroll);
}

void CategoryColumn::setListMargins(const QMargins& margins)
{
    m_layout->setContentsMargins(margins);
}

void CategoryColumn::setWide(bool wide)
{
    m_wide = wide;
    for (const QPointer<CategoryTile>& tile : std::as_const(m_tiles)) {
        if (tile)
            tile->setWide(wide);
    }
}

void CategoryColumn::setOnMoveRight(std::function<void()> onMoveRight)
{
    m_onMoveRight = std::move(onMoveRight);
}

bool CategoryColumn::showCategories(const QList<Entry>& entries, const QString& selectedId, bool loading)
{
    setCurrentIndex(loading ? 0 : 1);
    const bool same = entries.size() == m_entries.size()
        && std::equal(entries.begin(), entries.end(), m_entries.begin(),
            [](const Entry& a, const Entry& b) { return a.sameLook(b); });
    if (same) {
        // The actions may have been made over newer data.
        m_entries = entries;
    } else {
        rebuild(entries);
    }
    for (qsizetype i = 0; i < m_tiles.size(); ++i) {
        if (m_tiles[i])
            m_tiles[i]->setSelected(m_entries[i].id == selectedId);
    }
    return !same;
}

void CategoryColumn::rebuild(const QList<Entry>& entries)
{
    // A focused tile about to go hands the focus to the column, so the keys still reach this screen.
    if (isAncestorOf(QApplication::focusWidget()))
        setFocus();
    // A tile may be the one whose tap led here: it goes once its own handler has returned.
    for (const QPointer<CategoryTile>& tile : std::as_const(m_tiles)) {
        if (!tile)
            continue;
        tile->hide();
        m_layout->removeWidget(tile);
        tile->deleteLater();
    }
    m_tiles.clear();
    m_entries = entries;
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        auto* tile = new CategoryTile(m_entries[i].label, m_wide);
        tile->setObjectName(m_entries[i].tileName);
        tile->setBadge(m_entries[i].badge);
        // The entry is looked up at the tap, so a tap runs the action of the latest show().
        tile->setOnTap([this, i] {
            if (i < m_entries.size() && m_entries[i].onTap)
                m_entries[i].onTap();
        });
        tile->setOnMoveRight([this] {
            if (m_onMoveRight)
                m_onMoveRight();
        });
        m_layout->insertWidget(m_layout->count() - 1, tile);
        m_tiles.append(tile);
    }
}

QList<CategoryTile*> CategoryColumn::tiles() const
{
    QList<CategoryTile*> shown;
    for (const QPointer<CategoryTile>& tile : m_tiles) {
        if (tile)
            shown.append(tile.data());
    }
    return shown;
}

bool CategoryColumn::focusFirst()
{
    if (m_tiles.isEmpty() || !m_tiles.first() || !m_tiles.first()->isVisible())
        return false;
    m_tiles.first()->setFocus(Qt::OtherFocusReason);
    return true;
}
