#pragma once

#include "core/records/playlists/Playlist.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Which stored playlist each catalog id names. Merged ids depend on positions in the stored playlist list and
// on which playlist is active (its ids carry no prefix), so a category id kept across a playlist change (a
// parental lock, say) names another playlist's category, or none, unless it is rewritten. A layout is taken
// before and after a change, and remapCategoryId rewrites a stored id from one to the other.
struct CatalogLayout
{
    QString activeId; // Playlist.id of the active playlist; empty when none
    QStringList playlistIds; // Playlist.id of every stored playlist, in stored order

    static CatalogLayout of(const QList<Playlist>& playlists);

    // The id under `to` of the category that id names under `from`; none when its playlist is gone (or the id
    // names a position that held no playlist). Ids of a playlist that stays where it was come back unchanged.
    static std::optional<QString> remapCategoryId(
        const QString& id, const CatalogLayout& from, const CatalogLayout& to);
    // Every id remapped, the gone ones left out, in their order.
    static QStringList remapCategoryIds(const QStringList& ids, const CatalogLayout& from, const CatalogLayout& to);

    friend bool operator==(const CatalogLayout&, const CatalogLayout&) = default;
};

// Rewrites the stored parental locks when the playlist layout changes. The root state calls it, with the layouts
// before and after, whenever it adds, switches, removes, enables or disables a playlist; the parental controls
// implement it (with CatalogLayout::remapCategoryIds on the stored list).
class ParentalLockRemapper
{
public:
    virtual ~ParentalLockRemapper() = default;
    virtual void remapLockedCategories(const CatalogLayout& from, const CatalogLayout& to) = 0;
};
