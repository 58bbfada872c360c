#pragma once

#include "core/records/AccountInfo.h"
#include "library/ContentDetailsArgs.h"
#include "playback/screen/PlayerScreenArgs.h"

#include <memory>
#include <optional>
#include <variant>

// A screen that this version does not have yet; the home opens a page that says it is coming.
enum class HomePlaceholder { savedContent };

// The global search over the home's catalog source.
struct SearchScreenRequest
{
    std::shared_ptr<PlaylistClient> client;
    PlaylistConfig config;
};

// The settings over the home's playlist, with the account information the home holds when it opens them.
struct SettingsScreenRequest
{
    PlaylistConfig config;
    std::optional<AccountInfo> account;
};

// What the home asks to open over itself: the player, the details page of a movie or a series, the search, the
// settings, or a placeholder.
using HomeOpenRequest
    = std::variant<PlayerScreenArgs, ContentDetailsArgs, SearchScreenRequest, SettingsScreenRequest, HomePlaceholder>;
