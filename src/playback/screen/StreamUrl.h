#pragma once

#include <QString>

// What a provider's stream address says about itself: the kind from its path, the id from its file name.

// "live", "movie" or "series"; an address that names none of them is taken for a live stream.
QString contentKindFromUrl(const QString& url);

// The number before the extension at the end ("/movie/u/p/1234.mp4" gives 1234); 0 when there is none.
qint64 contentIdFromUrl(const QString& url);

// Whether the address is a live channel's ("/live/" in its path).
bool isLiveStreamUrl(const QString& url);
