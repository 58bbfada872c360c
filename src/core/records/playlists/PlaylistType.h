#pragma once

// What a line that the user entered or sent is, as the add-playlist checks classify it.
enum class PlaylistType { unknown, xtreamUrl, m3uContent, m3uUrl };
