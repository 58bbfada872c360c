#pragma once

#include "core/sources/m3u/M3uEntry.h"
#include "core/sources/text/TextEncoding.h"

#include <QByteArrayView>
#include <QString>

// A whole M3U playlist read into entries, from a provider's answer or from a local file.

// The entries of a playlist's text (valid in its encoding, without a byte-order mark). Throws AppException "Not
// a valid M3U playlist" when it does not begin with "#EXTM3U", and "Playlist contains no channels" when it has no
// entry.
M3uEntryList parseM3uPlaylist(QByteArrayView bytes, TextEncoding encoding);

// The same for the local file at path, read as UTF-8 (a leading byte-order mark dropped). The file is read in
// pieces of about bufferBytes side by side on up to threads threads (zero: one for each core, at most six),
// each thread reading its pieces through one buffer of its own, so that the file is never held whole (each
// piece is read twice: first checked and its entries counted, then parsed). A piece
// holds the lines that begin in its bytes. A file that another program shortens meanwhile is read up to its new
// end. Throws AppException with the file's error text when it cannot be opened or read, and "Failed to decode
// data using encoding 'utf-8'" when it is not valid UTF-8 (before any other complaint, as for a whole text).
// Blocks on the disk: call it off the event loop.
inline constexpr qsizetype m3uFileBufferBytes = 2 * 1024 * 1024;
M3uEntryList readM3uFile(const QString& path, qsizetype bufferBytes = m3uFileBufferBytes, int threads = 0);
