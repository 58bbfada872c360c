// Reads a large get_vod_streams answer into Movie records the way the provider client does (item by item,
// without a tree of the whole list), and, for comparison, through a whole order-keeping JSON tree; prints
// throughput and peak memory of each.
// The client cuts a large list into pieces read on several threads; the one-thread figure shows the pass alone.
//   bench_vod_json_parse <vod_streams.json> [runs = 3]
//   bench_vod_json_parse <vod_streams.json> once
//     What a user waits for: the file read and turned into Movie records once, in a fresh process, by the app's
//     own reading of a cached list file (the file mapped, its runs read side by side by the calling thread and
//     the reader's helpers); prints
//     "kelvora items=<n> seconds=<file to records> scanner=<simdjson's scanner for this processor>" and exits.
//   bench_vod_json_parse <vod_streams.json> once-in-memory
//     The same, the file first read whole into memory and the records read from there, as from a body that
//     arrived from the network: the reader reads its runs side by side with its helper threads, as in the app.
//   bench_vod_json_parse <vod_streams.json> check
//     Before any time is taken: the records, read from memory and from the file, must be exactly those of the
//     tree reader (Movie::fromJson of each item); prints "records identical=<0|1> items=<n> digest=<of every field of
//     every record>", and fails when they differ. The digest tells one build's records from another's.
#include "MemoryProbe.h"

#include "core/records/Movie.h"
#include "core/sources/json/JsonItemStream.h"
#include "core/sources/json/StreamListReader.h"
#include "core/sources/text/TextEncoding.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>

#include <simdjson.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <thread>

namespace {

struct Figures
{
    double seconds = 1e9;
    long long peak = 0;
    qsizetype items = 0;
};

// Best time and highest peak (above the resident size at the start of a run) of runs of step.
Figures measure(int runs, const std::function<qsizetype()>& step)
{
    Figures figures;
    for (int run = 0; run < runs; ++run) {
        MemoryProbe::trim();
        const long long baseline = MemoryProbe::residentBytes();
        MemoryProbe::resetPeak();
        QElapsedTimer timer;
        timer.start();
        figures.items = step();
        figures.seconds = std::min(figures.seconds, double(timer.nsecsElapsed()) / 1e9);
        figures.peak = std::max(figures.peak, MemoryProbe::peakBytes() - baseline);
    }
    return figures;
}

void print(const char* label, const Figures& figures, double bytes)
{
    std::printf("  %-34s %8.1f ms %7.0f MB/s %10.0f items/s  peak %7.1f MB (%.1f x file)\n", label,
        figures.seconds * 1e3, bytes / 1e6 / figures.seconds, double(figures.items) / figures.seconds,
        double(figures.peak) / 1e6, double(figures.peak) / bytes);
}

QByteArray digestOf(const MovieList& movies)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const Movie& movie : movies) {
        const QStringList fields { QString::number(movie.streamId), movie.name, movie.icon, movie.rating,
            movie.categoryId, movie.containerExtension, movie.tmdbId.value_or(QStringLiteral("\x01none")),
            movie.trailer.value_or(QStringLiteral("\x01none")), QString::number(int(movie.isAdult)),
            QString::number(int(movie.multiAudio)), QString::number(int(movie.hasSubtitles)) };
        hash.addData(fields.join(QChar(0x1f)).toUtf8() + '\x1e');
    }
    return hash.result().toHex();
}

const char* scannerName()
{
    return simdjson::get_active_implementation()->name().c_str();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <vod_streams.json> [runs]\n", argv[0]);
        return 2;
    }
    if (argc > 2 && (std::string(argv[2]) == "once" || std::string(argv[2]) == "once-in-memory")) {
        QElapsedTimer timer;
        timer.start();
        JsonItems<Movie> movies;
        if (std::string(argv[2]) == "once") {
            std::optional<JsonItems<Movie>> read = readStreamListFile<Movie>(QString::fromLocal8Bit(argv[1]));
            if (!read)
                return 1;
            movies = std::move(*read);
        } else {
            QFile file(QString::fromLocal8Bit(argv[1]));
            if (!file.open(QIODevice::ReadOnly))
                return 1;
            QByteArray bytes = file.readAll();
            movies = readMovieList(bytes);
        }
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        std::printf("kelvora items=%lld seconds=%.6f scanner=%s\n", static_cast<long long>(movies.records.size()),
            seconds, scannerName());
        std::fflush(stdout);
        std::_Exit(0);
    }
    if (argc > 2 && std::string(argv[2]) == "check") {
        QFile file(QString::fromLocal8Bit(argv[1]));
        if (!file.open(QIODevice::ReadOnly))
            return 1;
        QByteArray bytes = file.readAll();
        const QByteArray text = bytes;
        const JsonItems<Movie> ours = readMovieList(bytes);
        const std::optional<JsonItems<Movie>> fromFile = readStreamListFile<Movie>(QString::fromLocal8Bit(argv[1]));
        const JsonItems<Movie> tree = readJsonItems(
            text, [](const Json& item) { return Movie::fromJson(item); }, text.size());
        const bool identical = ours.total == tree.total && ours.records == tree.records && fromFile
            && fromFile->total == tree.total && fromFile->records == tree.records;
        std::printf("records identical=%d items=%lld digest=%s\n", identical ? 1 : 0,
            static_cast<long long>(ours.records.size()), digestOf(ours.records).constData());
        return identical ? 0 : 1;
    }
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    QFile file(QString::fromLocal8Bit(argv[1]));
    if (!file.open(QIODevice::ReadOnly))
        return 1;
    const QByteArray bytes = file.readAll();
    const double size = double(bytes.size());
    const auto readMovie = [](const Json& item) { return Movie::fromJson(item); };

    // A copy of the text with the scanner's spare room at its end, as a body that arrived from the network has.
    QByteArray padded = bytes;
    padded.reserve(bytes.size() + 128);
    const Figures simd = measure(runs, [&] { return readMovieList(padded).records.size(); });
    const Figures streamed = measure(runs, [&] {
        if (!isValidUtf8(bytes))
            return qsizetype(0);
        return readJsonItems(bytes, readMovie).records.size();
    });
    const Figures onePass = measure(runs, [&] {
        if (!isValidUtf8(bytes))
            return qsizetype(0);
        return readJsonItems(bytes, readMovie, bytes.size()).records.size();
    });
    const Figures tree = measure(runs, [&] {
        if (!isValidUtf8(bytes))
            return qsizetype(0);
        const Json list = Json::parse(bytes.constBegin(), bytes.constEnd());
        MovieList movies;
        movies.reserve(qsizetype(list.size()));
        for (const Json& item : list)
            movies.append(Movie::fromJson(item));
        return movies.size();
    });

    std::printf("file: %.1f MB, %lld movies; best of %d runs, UTF-8 check included; simdjson scanner %s\n", size / 1e6,
        static_cast<long long>(streamed.items), runs, scannerName());
    print("one pass into records (simdjson)", simd, size);
    print("item by item, pieces side by side", streamed, size);
    print("item by item, one thread", onePass, size);
    print("whole tree, then records", tree, size);
    std::printf("  speed-up %.1f x (one thread %.1f x) on %d hardware threads\n", tree.seconds / streamed.seconds,
        tree.seconds / onePass.seconds, int(std::thread::hardware_concurrency()));
    return 0;
}
