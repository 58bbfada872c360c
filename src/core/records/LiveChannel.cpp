#include "core/records/LiveChannel.h"

#include "core/records/fields/CountryPrefix.h"

LiveChannel LiveChannel::fromJson(const Json& object)
{
    if (!object.is_object())
        throw JsonReadError(QStringLiteral("Invalid provider data: channel is not an object"));
    LiveChannel channel;
    channel.streamId = JsonRead::itemId(object, "stream_id");
    channel.name = JsonRead::textOrNumber(object, "name");
    channel.icon = JsonRead::textOrNumber(object, "stream_icon");
    channel.epgChannelId = JsonRead::textOrNumber(object, "epg_channel_id");
    channel.categoryId = JsonRead::textForm(object, "category_id");
    channel.isAdult = JsonRead::flag(object, "is_adult");
    channel.hasArchive = JsonRead::flag(object, "tv_archive");
    channel.archiveDays = JsonRead::parsedInteger(object, "tv_archive_duration", 0);
    CountryPrefix prefix = CountryPrefix::ofChannelName(channel.name);
    channel.country = std::move(prefix.country);
    channel.displayName = std::move(prefix.displayName);
    return channel;
}
