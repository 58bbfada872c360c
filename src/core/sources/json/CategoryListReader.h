#pragma once

#include "core/records/Category.h"
#include "core/sources/json/JsonItemStream.h"

#include <QByteArrayView>

// Categories one list may hold. Providers have hundreds, a few thousand at most; a category costs several times
// its text once read, so a list of millions of them (still far under the bound on bodies) would take gigabytes.
inline constexpr qsizetype maxCategoryItems = 100'000;

// Reads a provider's category list (get_live_categories, get_vod_categories, get_series_categories) item by item
// into categories, as the stream lists are read: one item exists as JSON at a time, never a tree of the whole list,
// which costs about eleven times the text. Items that are not objects, fail Category::fromJson or nest deeper than
// maxJsonItemDepth are skipped and counted, with the log line of reportSkippedJsonItems. Results and errors are
// those of readJsonItems; a list of more than maxCategoryItems items throws AppException "Response too large"
// before any of it is read. Safe to call from any thread.
JsonItems<Category> readCategoryList(QByteArrayView utf8);
