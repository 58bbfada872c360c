// Parses a large M3U playlist into catalog records the way the provider client does, and prints throughput and
// memory figures.
//   bench_m3u_parse <playlist.m3u> [runs = 5]
// The last line is machine-readable: "kelvora entries=<n> seconds=<best parse time>".
#include "MemoryProbe.h"

#include "core/M3uIndex.h"
#include "core/M3uParser.h"
#include "core/M3uRecords.h"

#include <QElapsedTimer>
#include <QFile>
#include <QStringDecoder>

#include <algorithm>
#include <cstdio>

namespace {

struct Records
{
    LiveChannelList channels;
    MovieList movies;
    SeriesList series;
};

Records recordsOf(const M3uEntryList& entries, const M3uIndex& index)
{
    Records records;
    records.channels.reserve(index.liveEntryIndexes.size());
    for (const qint64 i : index.liveEntryIndexes)
        records.channels.append(liveChannelFromEntry(entries[i], i));
    records.movies.reserve(index.movieEntryIndexes.size());
    for (const qint64 i : index.movieEntryIndexes)
        records.movies.append(movieFromEntry(entries[i], i));
    for (const M3uSeriesGroup& group : index.seriesGroups)
        records.series.append(seriesFromGroup(group));
    return records;
}

QByteArray readAll(const char* path)
{
    QFile file(QString::fromLocal8Bit(path));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

QString decodeUtf8(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    return decoder.decode(bytes);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <playlist.m3u> [runs]\n", argv[0]);
        return 2;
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
        QString text;
        {
            const QByteArray bytes = readAll(argv[1]);
            fileSize = bytes.size();
            text = decodeUtf8(bytes);
        }
        M3uEntryList entries = parseM3u(text);
        text = QString();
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
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        const QString text = decodeUtf8(bytes);
        const double decoded = double(timer.nsecsElapsed()) / 1e9;
        const M3uEntryList entries = parseM3u(text);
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
    std::printf("  decode UTF-8      %7.1f ms  %8.0f MB/s\n", bestDecode * 1e3, mb / bestDecode);
    std::printf(
        "  parseM3u          %7.1f ms  %8.0f MB/s  %10.0f entries/s\n", bestParse * 1e3, mb / bestParse, n / bestParse);
    std::printf("  index             %7.1f ms  %19s  %10.0f entries/s\n", bestIndex * 1e3, "", n / bestIndex);
    std::printf("  records           %7.1f ms  %19s  %10.0f entries/s\n", bestRecords * 1e3, "", n / bestRecords);
    std::printf("  all, bytes to records %5.1f ms  %6.0f MB/s  %10.0f entries/s\n", bestTotal * 1e3, mb / bestTotal,
        n / bestTotal);
    std::printf("kelvora entries=%lld seconds=%.6f\n", static_cast<long long>(entryCount), bestTotal);
    return 0;
}
