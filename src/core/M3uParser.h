#pragma once

#include "core/M3uEntry.h"

#include <QStringView>

// Reads the "#EXTINF" entries of an M3U playlist in one pass over the text, without copying it: an entry takes
// the first following line that is not a directive as its address; an "#EXTINF" without one yields nothing.
// Group titles and countries are shared between the entries that carry the same ones.
M3uEntryList parseM3u(QStringView text);

// The text with leading white space (a byte-order mark included) removed begins with "#EXTM3U".
bool looksLikeM3u(QStringView text);
