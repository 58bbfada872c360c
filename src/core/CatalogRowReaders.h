#pragma once

#include "core/CatalogDatabase.h"
#include "core/Category.h"
#include "core/LiveChannel.h"
#include "core/Movie.h"
#include "core/Series.h"

// The records read back from catalog rows (the readers' mappings of the catalog tables). A NULL column takes
// the record's empty value (0, "", none; "mp4" for a movie's container); a column holding another type than
// the record expects (a text in stream_id, say) throws AppException. clean_name is never read back.
Movie movieFromRow(const CatalogRow& row);
LiveChannel liveChannelFromRow(const CatalogRow& row);
Series seriesFromRow(const CatalogRow& row);
Category categoryFromRow(const CatalogRow& row);
