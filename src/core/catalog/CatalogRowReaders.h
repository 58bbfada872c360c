#pragma once

#include "core/catalog/CatalogDatabase.h"
#include "core/records/Category.h"
#include "core/records/LiveChannel.h"
#include "core/records/Movie.h"
#include "core/records/Series.h"

// The records read back from catalog rows (the readers' mappings of the catalog tables). A NULL column takes
// the record's empty value (0, "", none; "mp4" for a movie's container); a column holding another type than
// the record expects (a text in stream_id, say) throws AppException. clean_name is never read back.
Movie movieFromRow(const CatalogRow& row);
LiveChannel liveChannelFromRow(const CatalogRow& row);
Series seriesFromRow(const CatalogRow& row);
Category categoryFromRow(const CatalogRow& row);
