/*
 * Keeps a single live channel in two preference keys, so each one remembered replaces the one
 * before.
 */
#include "playback/screen/LastLiveChannel.h"

#include "platform/PreferenceStore.h"
#include "playback/screen/StreamUrl.h"

namespace {
const QString urlKey = QStringLiteral("last_live_channel_url");
const QString nameKey = QStringLiteral("last_live_channel_name");
} // namespace

void LastLiveChannel::remember(PreferenceStore& preferences, const QString& url, const QString& title)
{
    if (!isLiveStreamUrl(url))
        return;
    try {
        preferences.setString(urlKey, url);
        preferences.setString(nameKey, title);
    } catch (const std::exception&) {
    }
}

std::optional<LastLiveChannel::Channel> LastLiveChannel::read(const PreferenceStore& preferences)
{
    const auto url = preferences.getString(urlKey);
    // The URL alone decides whether there is a channel: an empty one counts as none, while a
    // missing name gives a channel with an empty name.
    if (!url || url->isEmpty())
        return std::nullopt;
    return Channel { *url, preferences.stringOr(nameKey, QString()) };
}
