#pragma once

#include "core/sources/M3uEntry.h"
#include "core/sources/TextEncoding.h"

#include <QByteArrayView>
#include <QString>

// A whole M3U playlist read into entries, from a provider's answer or from a local file.

// The entries of a playlist's text (valid in its encoding, without a byte-order mark). Throws AppException "Not
// a valid M3U playlist" when it does not begin with "#EXTM3U", and "Playlist contains no channels" when it has no
// entry.
M3uEntryList parseM3uPlaylist(QByteArrayView bytes, TextEncoding encoding);

// The same for the local file at path, read as UTF-8 (a leading byte-order mark dropped). The file is mapped into
// memory and parsed where it lies: a copy of a playlist of tens of megabytes costs more in fresh pages than the
// parse itself. Throws AppException with the file's error text when it cannot be opened or read, and "Failed to
// decode data using encoding 'utf-8'" when it is not valid UTF-8. Blocks on the disk: call it off the event loop.
M3uEntryList readM3uFile(const QString& path);
