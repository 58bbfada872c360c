// Reads a large get_vod_streams answer into Movie records the way the provider client does (JSON with member
// order kept, then every item read with the strict field rules), and prints throughput.
//   bench_vod_json_parse <vod_streams.json> [runs = 3]
#include "MemoryProbe.h"

#include "core/MapJsonItems.h"
#include "core/Movie.h"
#include "core/TextEncoding.h"

#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <cstdio>

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <vod_streams.json> [runs]\n", argv[0]);
        return 2;
    }
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    QFile file(QString::fromLocal8Bit(argv[1]));
    if (!file.open(QIODevice::ReadOnly))
        return 1;
    const QByteArray bytes = file.readAll();
    const double mb = double(bytes.size()) / 1e6;

    double bestCheck = 1e9, bestParse = 1e9, bestRead = 1e9;
    qsizetype items = 0;
    long long peak = 0;
    for (int run = 0; run < runs; ++run) {
        MemoryProbe::trim();
        const long long baseline = MemoryProbe::residentBytes();
        MemoryProbe::resetPeak();
        QElapsedTimer timer;
        timer.start();
        if (!isValidUtf8(bytes))
            return 1;
        const double checked = double(timer.nsecsElapsed()) / 1e9;
        const Json list = Json::parse(bytes.constBegin(), bytes.constEnd());
        const double parsed = double(timer.nsecsElapsed()) / 1e9;
        const MovieList movies = mapJsonItems(list, [](const Json& item) { return Movie::fromJson(item); });
        const double read = double(timer.nsecsElapsed()) / 1e9;
        items = movies.size();
        peak = std::max(peak, MemoryProbe::peakBytes() - baseline);
        bestCheck = std::min(bestCheck, checked);
        bestParse = std::min(bestParse, parsed - checked);
        bestRead = std::min(bestRead, read - parsed);
    }
    const double n = double(items);
    std::printf("file: %.1f MB, %lld movies; peak memory above start %.1f MB (%.1f x file)\n", mb,
        static_cast<long long>(items), double(peak) / 1e6, double(peak) / double(bytes.size()));
    std::printf("best of %d runs:\n", runs);
    std::printf("  check UTF-8                %8.1f ms %7.0f MB/s\n", bestCheck * 1e3, mb / bestCheck);
    std::printf("  JSON parse (ordered)       %8.1f ms %7.0f MB/s %10.0f items/s\n", bestParse * 1e3, mb / bestParse,
        n / bestParse);
    std::printf("  items to Movie records     %8.1f ms %12s %10.0f items/s\n", bestRead * 1e3, "", n / bestRead);
    const double total = bestCheck + bestParse + bestRead;
    std::printf(
        "  all, bytes to records      %8.1f ms %7.0f MB/s %10.0f items/s\n", total * 1e3, mb / total, n / total);
    return 0;
}
