#pragma once

#include "core/sources/M3uEntry.h"
#include "core/sources/TextEncoding.h"

#include <QByteArrayView>
#include <QStringView>

// Reads the "#EXTINF" entries of an M3U playlist in one pass, without copying the text: lines are split and
// trimmed in place, attributes found with a plain scan, and only the kept pieces (title, address, attribute
// values) become strings. An entry takes the first following line that is not a directive as its address; an
// "#EXTINF" without one yields nothing. The title is what follows the first comma after the duration and the
// attributes (a comma inside a quoted value does not count), so titles keep their own commas. Byte-order marks
// count as blanks at the ends of lines and are dropped from the start of every piece. Entries with the same
// group title share one copy of it.
M3uEntryList parseM3u(QStringView text);
// The same over encoded bytes (already checked to be valid in their encoding), so that a large playlist never
// exists as a whole decoded copy. Both readers give the same entries for the same playlist.
M3uEntryList parseM3u(QByteArrayView bytes, TextEncoding encoding);

// The text with leading white space (a byte-order mark included) removed begins with "#EXTM3U".
bool looksLikeM3u(QStringView text);
bool looksLikeM3u(QByteArrayView bytes, TextEncoding encoding);
