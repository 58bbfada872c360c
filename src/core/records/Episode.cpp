#include "core/records/Episode.h"

std::optional<Episode> Episode::fromJson(const Json& value)
{
    if (!value.is_object())
        return std::nullopt;
    Episode episode;
    episode.id = JsonRead::textForm(value, "id");
    // Providers quote episode numbers and send numeric titles; one such episode would fail the whole series.
    episode.episodeNum = JsonRead::integerOrDigits(value, "episode_num", 0);
    episode.title = JsonRead::textForm(value, "title");
    episode.containerExtension = JsonRead::text(value, "container_extension", QStringLiteral("mp4"));
    const Json* info = JsonRead::member(value, "info");
    // PHP writes an empty map as "[]": an episode without details.
    if (info && info->is_array() && info->empty())
        info = nullptr;
    if (info) {
        if (!info->is_object())
            throw JsonReadError(QStringLiteral("Invalid provider data: \"info\" is %1, expected object")
                                    .arg(QString::fromLatin1(info->type_name())));
        episode.plot = JsonRead::text(*info, "plot");
        episode.duration = JsonRead::text(*info, "duration");
    }
    return episode;
}
