#pragma once

#include "core/ui/AppIcon.h"

#include <QList>
#include <QMargins>
#include <QString>

#include <functional>

class FocusableTile;
class QLabel;
class QWidget;
struct FavoriteItem;
struct LiveChannel;
struct Movie;
struct Series;
struct WatchHistoryEntry;

// The tiles and title lines of the home's rows. Every tile is a FocusableTile that runs onTap on a click,
// Select or Enter; sizes follow the wide or the narrow layout.
namespace HomeTiles {

using Tap = std::function<void()>;

// A label in the theme's label style at this size, weight and colour.
QLabel* text(const QString& text, int size, const QColor& color, int weight = 400);
// A short bold text on a rounded fill: the episode badge, the rating chip, the guide's "LIVE".
QWidget* pill(const QString& text, int size, const QColor& fill, qreal radius, QMargins padding);

FocusableTile* continueWatching(const WatchHistoryEntry& entry, bool wide, Tap onTap, Tap onMenu);
FocusableTile* favorite(const FavoriteItem& item, bool wide, Tap onTap);
FocusableTile* quick(const QString& label, AppIcon glyph, const QColor& color, bool wide, Tap onTap);
FocusableTile* movie(const Movie& movie, bool wide, Tap onTap);
FocusableTile* series(const Series& series, bool wide, Tap onTap);
FocusableTile* live(const LiveChannel& channel, bool wide, Tap onTap);
// A small labelled button (the "Clear" of Continue Watching, "See All ›").
FocusableTile* textButton(const QString& label, const QColor& color, Tap onTap);
// A square header button holding an icon.
FocusableTile* iconButton(AppIcon glyph, Tap onTap);

// The title line of a row: icon (or the red live dot), bold title, and "See All ›" when onSeeAll is given.
QWidget* sectionHeader(const QString& title, AppIcon glyph, Tap onSeeAll, bool liveDot = false);

// The series rating badge's text: one decimal; empty when no badge shows (empty, "0", 10 or more).
std::optional<QString> ratingBadge(const QString& rating);

// Has the pictures that tiles of these films, series and channels show, as they decode them, prepared from where
// earlier fetches kept them (ArtworkImage::prepareKept), the first tiles of every row first.
void prepareKeptPictures(const QList<Movie>& movies, const QList<Series>& series, const QList<LiveChannel>& channels);

} // namespace HomeTiles
