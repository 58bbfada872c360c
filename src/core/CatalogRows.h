#pragma once

#include "core/CatalogDatabase.h"
#include "core/Category.h"
#include "core/LiveChannel.h"
#include "core/Movie.h"
#include "core/Series.h"

// Catalog records read back from rows of the catalog database. A null column gives the record's empty value
// (0, "", "mp4" for a movie's container, none for a tmdb id); a column of another type than the record expects
// (text in stream_id, say) throws AppException. clean_name is never read back.
Movie movieFromRow(const CatalogRow& row);
LiveChannel liveChannelFromRow(const CatalogRow& row);
Series seriesFromRow(const CatalogRow& row);
Category categoryFromRow(const CatalogRow& row);
