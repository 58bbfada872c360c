#pragma once

#include "library/ContentDetailsArgs.h"
#include "playback/screen/PlayerScreenArgs.h"

#include <memory>
#include <variant>

// A screen that this version does not have yet; the home opens a page that says it is coming.
enum class HomePlaceholder { savedContent, settings };

// The global search over the home's catalog source.
struct SearchScreenRequest
{
    std::shared_ptr<PlaylistClient> client;
    PlaylistConfig config;
};

// What the home asks to open over itself: the player, the details page of a movie or a series, the search, or
// a placeholder.
using HomeOpenRequest = std::variant<PlayerScreenArgs, ContentDetailsArgs, SearchScreenRequest, HomePlaceholder>;
