// Parses a large M3U playlist into catalog records the way the provider client does, and prints throughput and
// memory figures.
//   bench_m3u_parse <playlist.m3u> [runs = 5]
//     The last line is machine-readable: "kelvora entries=<n> parse_seconds=<bytes to entries>
//     seconds=<bytes to records>", best of the runs.
//   bench_m3u_parse <playlist.m3u> once
//     What a user waits for: the file read, checked, parsed and turned into records once, in a fresh process, by
//     the app's own reading of a playlist file;
//     prints "kelvora entries=<n> seconds=<file to records>" and exits.
//   bench_m3u_parse <playlist.m3u> rest
//     The file read and indexed as the app keeps it; prints the resident size before, after, and after the
//     freed heap is handed back.
//   bench_m3u_parse <playlist.m3u> dump <out.tsv>
//     Writes title, address, group, tvg-id and logo of every entry, one line each, tab-separated.
#include "MemoryProbe.h"

#include "core/sources/m3u/M3uFile.h"
#include "core/sources/m3u/M3uIndex.h"
#include "core/sources/m3u/M3uParser.h"
#include "core/sources/m3u/M3uRecords.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSaveFile>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

struct Records
{
    LiveChannelList channels;
    MovieList movies;
    SeriesList series;
};

// The records as the provider client makes them for the whole catalog (no category, every name kept).
Records recordsOf(const M3uEntryList& entries, const M3uIndex& index)
{
    const auto keepAll = [](const QString&) { return true; };
    Records records;
    records.channels = recordsOfEntries<LiveChannelList>(
        entries, index.liveEntryIndexes, std::nullopt, keepAll, liveChannelFromEntry);
    records.movies
        = recordsOfEntries<MovieList>(entries, index.movieEntryIndexes, std::nullopt, keepAll, movieFromEntry);
    records.series = recordsOfShows(index.seriesGroups, std::nullopt, keepAll);
    return records;
}

QByteArray readAll(const char* path)
{
    QFile file(QString::fromLocal8Bit(path));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <playlist.m3u> [runs]\n", argv[0]);
        return 2;
    }
    const std::string mode = argc > 2 ? argv[2] : "";
    if (mode == "once") {
        QElapsedTimer timer;
        timer.start();
        // The app's own reading of a local playlist file: read run by run through one buffer, checked and parsed.
        const M3uEntryList entries = readM3uFile(QString::fromLocal8Bit(argv[1]));
        const M3uIndex index = M3uIndex::build(entries);
        const Records records = recordsOf(entries, index);
        std::printf("kelvora entries=%lld seconds=%.6f\n", static_cast<long long>(entries.size()),
            double(timer.nsecsElapsed()) / 1e9);
        std::fflush(stdout);
        // The records are released by the process's end, as the app's would be.
        std::_Exit(0);
    }
    if (mode == "rest") {
        // What a load leaves behind: the app keeps a playlist's entries and index and hands its freed heap back.
        const long long before = MemoryProbe::residentBytes();
        QElapsedTimer timer;
        timer.start();
        const M3uEntryList entries = readM3uFile(QString::fromLocal8Bit(argv[1]));
        const M3uIndex index = M3uIndex::build(entries);
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        const long long loaded = MemoryProbe::residentBytes();
        MemoryProbe::trim();
        const long long trimmed = MemoryProbe::residentBytes();
        std::printf("kelvora entries=%lld seconds=%.6f rss_before_mib=%.1f rss_loaded_mib=%.1f rss_trimmed_mib=%.1f\n",
            static_cast<long long>(entries.size()), seconds, double(before) / 1048576.0, double(loaded) / 1048576.0,
            double(trimmed) / 1048576.0);
        return 0;
    }
    if (mode == "dump" && argc > 3) {
        const M3uEntryList entries = readM3uFile(QString::fromLocal8Bit(argv[1]));
        QSaveFile out(QString::fromLocal8Bit(argv[3]));
        if (!out.open(QIODevice::WriteOnly))
            return 1;
        for (const M3uEntry& entry : entries) {
            out.write((entry.title + u'\t' + entry.url + u'\t' + entry.group + u'\t' + entry.tvgId + u'\t' + entry.logo
                + u'\n')
                          .toUtf8());
        }
        return out.commit() ? 0 : 1;
    }
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;

    // Memory: the same steps as a load from a file, measured once from a clean heap.
    MemoryProbe::trim();
    const long long baseline = MemoryProbe::residentBytes();
    const long long heapBefore = MemoryProbe::heapInUseBytes();
    MemoryProbe::resetPeak();
    qsizetype fileSize = 0;
    qsizetype entryCount = 0;
    long long recordBytes = 0;
    {
        M3uEntryList entries;
        {
            const QByteArray bytes = readAll(argv[1]);
            fileSize = bytes.size();
            if (!isValidUtf8(bytes) || !looksLikeM3u(bytes, TextEncoding::utf8)) {
                std::fprintf(stderr, "not a UTF-8 M3U playlist\n");
                return 1;
            }
            entries = parseM3u(bytes, TextEncoding::utf8);
        }
        const M3uIndex index = M3uIndex::build(entries);
        const Records records = recordsOf(entries, index);
        entryCount = entries.size();
        recordBytes = MemoryProbe::heapInUseBytes() - heapBefore;
        const long long peak = MemoryProbe::peakBytes() - baseline;
        std::printf("file: %.1f MB, %lld entries (%lld live, %lld movies, %lld shows)\n", double(fileSize) / 1e6,
            static_cast<long long>(entryCount), static_cast<long long>(records.channels.size()),
            static_cast<long long>(records.movies.size()), static_cast<long long>(records.series.size()));
        std::printf("memory: peak above start %.1f MB = %.2f x file; entries, index and records %.1f MB; "
                    "peak less those %.2f x file\n",
            double(peak) / 1e6, double(peak) / double(fileSize), double(recordBytes) / 1e6,
            double(peak - recordBytes) / double(fileSize));
    }

    const QByteArray bytes = readAll(argv[1]);
    double bestDecode = 1e9, bestParse = 1e9, bestIndex = 1e9, bestRecords = 1e9, bestTotal = 1e9;
    double bestTextParse = 1e9;
    for (int run = 0; run < runs; ++run) {
        {
            // For reference: the same parse over a whole decoded copy of the text.
            const QString text = QString::fromUtf8(bytes);
            QElapsedTimer timer;
            timer.start();
            const M3uEntryList entries = parseM3u(text);
            bestTextParse = std::min(bestTextParse, double(timer.nsecsElapsed()) / 1e9);
        }
        QElapsedTimer timer;
        timer.start();
        if (!isValidUtf8(bytes))
            return 1;
        const double decoded = double(timer.nsecsElapsed()) / 1e9;
        const M3uEntryList entries = parseM3u(bytes, TextEncoding::utf8);
        const double parsed = double(timer.nsecsElapsed()) / 1e9;
        const M3uIndex index = M3uIndex::build(entries);
        const double indexed = double(timer.nsecsElapsed()) / 1e9;
        const Records records = recordsOf(entries, index);
        const double done = double(timer.nsecsElapsed()) / 1e9;
        bestDecode = std::min(bestDecode, decoded);
        bestParse = std::min(bestParse, parsed - decoded);
        bestIndex = std::min(bestIndex, indexed - parsed);
        bestRecords = std::min(bestRecords, done - indexed);
        bestTotal = std::min(bestTotal, done);
    }
    const double mb = double(bytes.size()) / 1e6;
    const double n = double(entryCount);
    std::printf("best of %d runs:\n", runs);
    const auto line = [&](const char* step, double seconds, bool withBytes) {
        if (withBytes)
            std::printf(
                "  %-30s %8.1f ms %7.0f MB/s %10.0f entries/s\n", step, seconds * 1e3, mb / seconds, n / seconds);
        else
            std::printf("  %-30s %8.1f ms %12s %10.0f entries/s\n", step, seconds * 1e3, "", n / seconds);
    };
    line("check UTF-8", bestDecode, true);
    line("parseM3u (bytes to entries)", bestParse, true);
    line("check + parse", bestDecode + bestParse, true);
    line("index (kinds, shows)", bestIndex, false);
    line("records", bestRecords, false);
    line("all, bytes to records", bestTotal, true);
    line("(parseM3u over decoded text)", bestTextParse, true);
    std::printf("kelvora entries=%lld parse_seconds=%.6f seconds=%.6f\n", static_cast<long long>(entryCount),
        bestDecode + bestParse, bestTotal);
    return 0;
}
