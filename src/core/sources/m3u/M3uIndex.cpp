#include "core/sources/m3u/M3uIndex.h"

#include "core/sources/m3u/SideBySide.h"

#include <QHash>

#include <algorithm>
#include <vector>

namespace {

// The characters of "[-–—:\s]+$".
bool isShowNameTail(QChar c)
{
    const char16_t u = c.unicode();
    return u == u'-' || u == u'–' || u == u'—' || u == u':' || u == u' ' || (u >= u'\t' && u <= u'\r');
}

// showName as a part of the title.
QStringView showNameIn(const QString& title, const std::optional<EpisodeMark>& mark)
{
    QStringView show = title;
    if (mark) {
        show = show.first(mark->start);
        qsizetype end = show.size();
        while (end > 0 && isShowNameTail(show[end - 1]))
            --end;
        show = show.first(end);
    }
    show = show.trimmed();
    return show.isEmpty() ? QStringView(title) : show;
}

} // namespace

QString M3uIndex::showName(const QString& title, const std::optional<EpisodeMark>& mark)
{
    const QStringView show = showNameIn(title, mark);
    return show.size() == title.size() ? title : show.toString();
}

M3uIndex M3uIndex::build(const M3uEntryList& entries)
{
    // The kind of each entry depends on that entry alone: the kinds are found side by side in runs of entries,
    // and the lists and shows are then made in one walk in playlist order.
    std::vector<M3uKind> kinds(size_t(entries.size()));
    const int threads = entries.size() < 20000 ? 1 : sideBySideThreads();
    const qsizetype runLength = std::max<qsizetype>(4096, entries.size() / (qsizetype(threads) * 4) + 1);
    runSideBySide(size_t((entries.size() + runLength - 1) / runLength), threads, [&](size_t run) {
        const qsizetype begin = qsizetype(run) * runLength;
        const qsizetype end = std::min(entries.size(), begin + runLength);
        // A group title's verdict is worked out once per title: a playlist has far fewer titles than entries,
        // and many playlists interleave their groups, so that runs of one title are short. The entries of a
        // group share one copy of its title as the reader makes them, so that the verdicts are looked up by
        // where the text is first (the same text at the same place is the same title), and by the title itself
        // only for a new place.
        QHash<QString, std::optional<M3uKind>> kindOfGroup;
        QHash<std::pair<const QChar*, qsizetype>, std::optional<M3uKind>> kindOfGroupAt;
        const QString* lastGroup = nullptr;
        std::optional<M3uKind> lastGroupKind;
        for (qsizetype i = begin; i < end; ++i) {
            const M3uEntry& entry = entries[i];
            if (!lastGroup || entry.group != *lastGroup) {
                const std::pair<const QChar*, qsizetype> place(entry.group.constData(), entry.group.size());
                auto at = kindOfGroupAt.constFind(place);
                if (at == kindOfGroupAt.constEnd()) {
                    auto found = kindOfGroup.constFind(entry.group);
                    if (found == kindOfGroup.constEnd())
                        found = kindOfGroup.insert(entry.group, kindOfGroupTitle(entry.group));
                    at = kindOfGroupAt.insert(place, *found);
                }
                lastGroup = &entry.group;
                lastGroupKind = *at;
            }
            kinds[size_t(i)] = classifyM3uEntry(entry, lastGroupKind);
        }
    });

    M3uIndex index;
    const auto count = [&](M3uKind kind) { return qsizetype(std::count(kinds.begin(), kinds.end(), kind)); };
    index.liveEntryIndexes.reserve(count(M3uKind::live));
    index.movieEntryIndexes.reserve(count(M3uKind::movie));
    QHash<QString, qsizetype> groupByShow;
    qsizetype lastShow = -1; // the show of the last episode
    for (qsizetype i = 0; i < entries.size(); ++i) {
        switch (kinds[size_t(i)]) {
        case M3uKind::movie:
            index.movieEntryIndexes.append(i);
            break;
        case M3uKind::live:
            index.liveEntryIndexes.append(i);
            break;
        case M3uKind::series: {
            const M3uEntry& entry = entries[i];
            const std::optional<EpisodeMark> mark = findEpisodeMark(entry.title);
            const QStringView show = showNameIn(entry.title, mark);
            // The episodes of a show usually come one after another: only a new show's name is made and
            // looked up.
            if (lastShow < 0 || index.seriesGroups[lastShow].name != show) {
                const QString key = show.size() == entry.title.size() ? entry.title : show.toString();
                auto found = groupByShow.constFind(key);
                if (found == groupByShow.constEnd()) {
                    found = groupByShow.insert(key, index.seriesGroups.size());
                    index.seriesGroups.append(M3uSeriesGroup { i, key, entry.logo, entry.group, {} });
                }
                lastShow = *found;
            }
            M3uSeriesGroup& group = index.seriesGroups[lastShow];
            const int season = mark ? mark->season : 1;
            const int episode = mark ? mark->episode : int(group.episodes.size()) + 1;
            group.episodes.append(M3uEpisodeRef { i, season, episode, entry.title, urlExtension(entry.url) });
            break;
        }
        }
    }
    return index;
}
