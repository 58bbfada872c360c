#pragma once

#include "library/ContentDetailsArgs.h"
#include "playback/screen/PlayerScreenArgs.h"

#include <variant>

// A screen that this version does not have yet; the home opens a page that says it is coming.
enum class HomePlaceholder { search, savedContent, settings };

// What the home asks to open over itself: the player, the details page of a movie or a series, or a
// placeholder.
using HomeOpenRequest = std::variant<PlayerScreenArgs, ContentDetailsArgs, HomePlaceholder>;
