#include "core/records/Episode.h"

namespace {

// Seconds as the clock text providers usually send ("00:43:00").
QString clockTextOf(qint64 seconds)
{
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

// The running time as it is shown: the provider's text, or its number of seconds (some send only
// "duration_secs", others put the seconds in "duration" itself) as a clock text. A running time of any other
// shape is left out rather than failing the series it belongs to.
QString durationOf(const Json& info)
{
    const Json* duration = JsonRead::member(info, "duration");
    if (duration && duration->is_string())
        return JsonRead::fromUtf8(duration->get_ref<const std::string&>());
    const Json* seconds = duration && duration->is_number() ? duration : JsonRead::member(info, "duration_secs");
    std::optional<qint64> whole;
    if (seconds && seconds->is_number_float()) {
        const double real = seconds->get<double>();
        if (real >= 1 && real < 1e9)
            whole = qint64(real);
    } else if (seconds && (seconds->is_number() || seconds->is_string())) {
        whole = JsonRead::parseDecimal(JsonRead::textOf(*seconds));
    }
    return whole && *whole > 0 && *whole < 1'000'000'000 ? clockTextOf(*whole) : QString();
}

} // namespace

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
    // An empty extension would make an address ending in "." that no server answers.
    if (episode.containerExtension.trimmed().isEmpty())
        episode.containerExtension = QStringLiteral("mp4");
    const Json* info = JsonRead::member(value, "info");
    // PHP writes an empty map as "[]": an episode without details.
    if (info && info->is_array() && info->empty())
        info = nullptr;
    if (info) {
        if (!info->is_object())
            throw JsonReadError(QStringLiteral("Invalid provider data: \"info\" is %1, expected object")
                                    .arg(QString::fromLatin1(info->type_name())));
        episode.plot = JsonRead::textOrNumber(*info, "plot");
        episode.duration = durationOf(*info);
    }
    return episode;
}
