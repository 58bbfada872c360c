#pragma once

#include <QString>

// The download id of a stream URL: the first 16 lower-case hex characters of the MD5 of its UTF-8 bytes. The
// whole URL counts, credentials and query included; it ties a URL to its record, job, files and progress
// events. Pure; never fails.
QString downloadIdForUrl(const QString& url);

// The file extension a saved copy of the URL gets: the text after the last "." of the URL, cut at the first "?",
// lower-cased; "mp4" when there is no "." or when that text is not 1 to 5 letters or digits (an address without
// an extension would otherwise put host, path or credentials into the file name).
QString downloadExtensionForUrl(const QString& url);

// True for what cannot be saved: an HLS playlist (extension "m3u8") or a live channel ("/live/").
bool isLivePlaylistUrl(const QString& url);
