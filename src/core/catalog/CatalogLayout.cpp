/*
 * Resolves a category id to its owning playlist and local id under the old layout, then encodes
 * that pair under the new one.
 */
#include "core/catalog/CatalogLayout.h"

#include "core/sources/MergedPlaylistClient.h"

CatalogLayout CatalogLayout::of(const QList<Playlist>& playlists)
{
    CatalogLayout layout;
    for (const Playlist& playlist : playlists) {
        layout.playlistIds.append(playlist.id);
        // The first playlist flagged active wins; later ones are ignored.
        if (playlist.isActive && layout.activeId.isEmpty())
            layout.activeId = playlist.id;
    }
    return layout;
}

std::optional<QString> CatalogLayout::remapCategoryId(
    const QString& id, const CatalogLayout& from, const CatalogLayout& to)
{
    QString owner;
    QString localId;
    if (const auto ref = MergedPlaylistClient::parseCategoryId(id)) {
        if (ref->index < 0 || ref->index >= from.playlistIds.size())
            return std::nullopt;
        owner = from.playlistIds.at(ref->index);
        localId = ref->id;
    } else {
        owner = from.activeId;
        localId = id;
    }
    // Without this, an empty owner would match an empty `to.activeId` and pass as valid.
    if (owner.isEmpty())
        return std::nullopt;
    // Tested before the position lookup, since the active playlist is listed there too. With A, B
    // stored and active moving from A to B, plain "5" becomes index 0's "5".
    if (owner == to.activeId)
        return localId;
    const qsizetype index = to.playlistIds.indexOf(owner);
    if (index < 0)
        return std::nullopt;
    return MergedPlaylistClient::mergedCategoryId(int(index), localId);
}

QStringList CatalogLayout::remapCategoryIds(const QStringList& ids, const CatalogLayout& from, const CatalogLayout& to)
{
    QStringList remapped;
    for (const QString& id : ids) {
        // Dropped ids shift later positions; duplicates stay.
        if (std::optional<QString> mapped = remapCategoryId(id, from, to))
            remapped.append(*mapped);
    }
    return remapped;
}
