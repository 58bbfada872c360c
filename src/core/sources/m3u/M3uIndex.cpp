#include "core/sources/m3u/M3uIndex.h"

#include "core/sources/m3u/SideBySide.h"

#include <QHash>

#include <algorithm>
#include <unordered_map>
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

// A show's name with its hash, worked out where the name was first read.
struct ShowKey
{
    QStringView name;
    size_t hash = 0;

    friend bool operator==(const ShowKey& a, const ShowKey& b) { return a.name == b.name; }
};

struct ShowKeyHash
{
    size_t operator()(const ShowKey& key) const { return key.hash; }
};

// Shows by name, looked up by a view of the name each keeps.
using ShowsByName = std::unordered_map<ShowKey, qsizetype, ShowKeyHash>;

// An episode's number until its show is joined to the same show's episodes of earlier runs: an episode without
// a season-and-episode mark is numbered by its place in its show, which the run alone does not know; it is kept
// as the negative of its place among the run's own episodes of the show, counted from one.
int unmarkedEpisodeNumber(qsizetype placeInRun)
{
    return -int(placeInRun + 1);
}

// The entries of a run of the playlist sorted by kind, and its episodes grouped into the run's own shows (in
// order of first appearance in the run, their episodes in playlist order) with the hashes of their names.
struct SortedRun
{
    QList<qint64> live;
    QList<qint64> movies;
    QList<M3uSeriesGroup> shows;
    std::vector<size_t> showHashes;
};

} // namespace

QString M3uIndex::showName(const QString& title, const std::optional<EpisodeMark>& mark)
{
    const QStringView show = showNameIn(title, mark);
    return show.size() == title.size() ? title : show.toString();
}

M3uIndex M3uIndex::build(const M3uEntryList& entries)
{
    // The kind of each entry depends on that entry alone, and a show's episodes are those with its name: runs
    // of entries are sorted and their episodes grouped side by side, and the runs' lists and shows are then
    // joined in playlist order, the shows of a run that earlier runs already have joined to those.
    const int threads = entries.size() < 20000 ? 1 : sideBySideThreads();
    const qsizetype runLength = std::max<qsizetype>(4096, entries.size() / (qsizetype(threads) * 4) + 1);
    std::vector<SortedRun> runs(size_t((entries.size() + runLength - 1) / runLength));
    runSideBySide(runs.size(), threads, [&](size_t r) {
        const qsizetype begin = qsizetype(r) * runLength;
        const qsizetype end = std::min(entries.size(), begin + runLength);
        SortedRun& run = runs[r];
        // A group title's verdict is worked out once per title, and only for entries whose address and title
        // leave the kind open: a playlist has far fewer titles than entries, and many playlists interleave
        // their groups, so that runs of one title are short. The entries of a group share one copy of its title
        // as the reader makes them, so that the verdicts are looked up by where the text is first (the same
        // text at the same place is the same title), and by the title itself only for a new place.
        QHash<QString, std::optional<M3uKind>> kindOfGroup;
        QHash<std::pair<const QChar*, qsizetype>, std::optional<M3uKind>> kindOfGroupAt;
        const QString* lastGroup = nullptr;
        std::optional<M3uKind> lastGroupKind;
        const auto groupKind = [&](const QString& group) {
            if (!lastGroup || group != *lastGroup) {
                const std::pair<const QChar*, qsizetype> place(group.constData(), group.size());
                auto at = kindOfGroupAt.constFind(place);
                if (at == kindOfGroupAt.constEnd()) {
                    auto found = kindOfGroup.constFind(group);
                    if (found == kindOfGroup.constEnd())
                        found = kindOfGroup.insert(group, kindOfGroupTitle(group));
                    at = kindOfGroupAt.insert(place, *found);
                }
                lastGroup = &group;
                lastGroupKind = *at;
            }
            return lastGroupKind;
        };
        ShowsByName showsByName;
        qsizetype lastShow = -1; // the show of the run's last episode
        for (qsizetype i = begin; i < end; ++i) {
            const M3uEntry& entry = entries[i];
            std::optional<M3uKind> kind = kindOfAddressPath(entry.url);
            std::optional<EpisodeMark> mark;
            bool markSought = false;
            if (!kind) {
                mark = findEpisodeMark(entry.title);
                markSought = true;
                kind = mark ? M3uKind::series : kindOfUnmarkedEntry(entry, groupKind(entry.group));
            }
            if (*kind == M3uKind::live) {
                run.live.append(i);
                continue;
            }
            if (*kind == M3uKind::movie) {
                run.movies.append(i);
                continue;
            }
            if (!markSought)
                mark = findEpisodeMark(entry.title);
            const QStringView show = showNameIn(entry.title, mark);
            // The episodes of a show usually come one after another: only a new show is looked up.
            if (lastShow < 0 || run.shows[lastShow].name != show) {
                const ShowKey key { show, qHash(show) };
                auto found = showsByName.find(key);
                if (found == showsByName.end()) {
                    const QString name = show.size() == entry.title.size() ? entry.title : show.toString();
                    run.shows.append(M3uSeriesGroup { i, name, entry.logo, entry.group, {} });
                    run.showHashes.push_back(key.hash);
                    found
                        = showsByName.emplace(ShowKey { run.shows.last().name, key.hash }, run.shows.size() - 1).first;
                }
                lastShow = found->second;
            }
            QList<M3uEpisodeRef>& episodes = run.shows[lastShow].episodes;
            episodes.append(M3uEpisodeRef { i, mark ? mark->season : 1,
                mark ? mark->episode : unmarkedEpisodeNumber(episodes.size()), entry.title, urlExtension(entry.url) });
        }
    });

    M3uIndex index;
    qsizetype liveCount = 0;
    qsizetype movieCount = 0;
    qsizetype showCount = 0;
    for (const SortedRun& run : runs) {
        liveCount += run.live.size();
        movieCount += run.movies.size();
        showCount += run.shows.size();
    }
    index.liveEntryIndexes.reserve(liveCount);
    index.movieEntryIndexes.reserve(movieCount);
    index.seriesGroups.reserve(showCount); // at most, when no show spans two runs
    ShowsByName showsByName;
    showsByName.reserve(size_t(showCount));
    for (SortedRun& run : runs) {
        index.liveEntryIndexes.append(run.live);
        index.movieEntryIndexes.append(run.movies);
        for (qsizetype s = 0; s < run.shows.size(); ++s) {
            M3uSeriesGroup& show = run.shows[s];
            const ShowKey key { show.name, run.showHashes[size_t(s)] };
            const auto found = showsByName.find(key);
            const qsizetype before = found == showsByName.end() ? 0 : index.seriesGroups[found->second].episodes.size();
            for (M3uEpisodeRef& episode : show.episodes) {
                if (episode.episode < 0)
                    episode.episode = int(before) - episode.episode;
            }
            if (found == showsByName.end()) {
                index.seriesGroups.append(std::move(show));
                showsByName.emplace(
                    ShowKey { index.seriesGroups.last().name, key.hash }, index.seriesGroups.size() - 1);
            } else {
                index.seriesGroups[found->second].episodes.append(std::move(show.episodes));
            }
        }
        run = SortedRun();
    }
    return index;
}
