#pragma once

#include "library/ContentDetailsArgs.h"
#include "playback/screen/PlayerScreenArgs.h"

#include <variant>

// What the home asks to open over itself: the player, or the details page of a movie or a series.
using HomeOpenRequest = std::variant<PlayerScreenArgs, ContentDetailsArgs>;
