#pragma once

#include "core/records/fields/FormQuery.h"
#include "core/records/playlists/PlaylistConfig.h"
#include "core/records/playlists/PlaylistType.h"

#include <QString>
#include <QUrl>

#include <optional>

// "PlaylistType." followed by the value's name.
QString playlistTypeText(PlaylistType type);

// Recognises a pasted line by fixed, case-sensitive rules on the trimmed text; the first rule that holds wins.
PlaylistType detectPlaylistInput(const QString& text);

// Credentials from a link: the "username" and "password" query values, or the two path segments after a
// leading "live", "movie" or "series". Never fails; anything unreadable gives nothing.
std::optional<PlaylistConfig> parsePlaylistCredentials(const QString& text);
