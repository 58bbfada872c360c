#pragma once

#include "core/records/Category.h"
#include "library/search/SearchResult.h"

// How well a hit's name matches a query, and the order hits are shown in. Pure; any thread.
namespace SearchRanking {

constexpr int exactScore = 100;
constexpr int prefixScore = 80;
constexpr int wordStartScore = 60;
constexpr int anywhereScore = 10;
// Hits below this are dropped as soon as any hit reaches it.
constexpr int strongMatch = 60;

// 100 when the display name equals the query (ignoring case), 80 when it starts with it, 60 when the query
// starts a word (it follows the start or a character outside a-z and 0-9), else 10.
int scoreSearchMatch(const SearchResult& hit, const QString& query);

// The hits by score, highest first (equal scores keep their order); when any hit scores 60 or more, only those.
SearchResultList rankSearchResults(const SearchResultList& hits, const QString& query);

} // namespace SearchRanking

// The key on which titles of a person's credits meet catalog names: lower-cased, years such as "(1999)"
// removed, everything outside a-z and 0-9 removed. Keys shorter than minimumTitleKeyLength never match.
QString normaliseTitleKey(const QString& title);
constexpr int minimumTitleKeyLength = 3;

// False for the ALL pseudo category (id "__all__") that list screens put first.
bool isNotAllCategory(const Category& category);
