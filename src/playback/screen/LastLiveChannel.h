#pragma once

#include <QString>

#include <optional>

class PreferenceStore;

// The live channel played last, which the home screen offers again.
class LastLiveChannel
{
public:
    struct Channel
    {
        QString url;
        QString name;
    };

    // Stores the channel when the URL is a live channel's; an on-demand item leaves the stored one unchanged.
    // A failed write is ignored: the offer is a convenience.
    static void remember(PreferenceStore& preferences, const QString& url, const QString& title);
    static std::optional<Channel> read(const PreferenceStore& preferences);
};
