#pragma once

#include <QString>

#include <optional>

// What a catalog title announces about its languages: "FR - Movie", "Movie AR-FR", "Movie VOSTFR", "MULTI".
struct ReleaseTags
{
    // Two capitals ("FR") or a pair joined by a slash ("AR/FR"); none when the title names no language.
    std::optional<QString> language;
    bool hasSubtitles = false;
    bool multiAudio = false;
    bool vost = false;

    friend bool operator==(const ReleaseTags&, const ReleaseTags&) = default;
};

// Never fails; an empty title announces nothing.
ReleaseTags parseReleaseTags(const QString& title);
