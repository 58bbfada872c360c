// A full catalog synchronisation against a loopback provider of realistic size, beside the raw cost of the same
// work: a raw SQLite insert of the same rows in one transaction that makes the stream tables' indexes after their
// rows, as the sync writes them (and, for reference, the same insert with the indexes in place, and the transfer
// of the three large lists).
//   bench_catalog_sync [live = 20000] [movies = 150000] [series = 30000] [syncs = 3]
// The provider runs in a child process (the same program, "provider" as first argument), so that its lists count
// in neither the memory nor the event loop of the app side. The app side leaves one core free for its event loop.
// Prints the time of each sync and of each raw insert, their median ratio, the peak resident size of the whole
// process during the first sync and its resident size at rest afterwards, and the event-loop blocks (longest and
// 99th percentile) during the first sync beside the same ticker with no sync running.
// The last line is machine-readable. With BENCH_SYNC_DEBUG set in the environment it also prints the resident
// size, the heap in use and SQLite's share every 25 ms of the first sync, and what a trim at rest still finds.
#include "MemoryProbe.h"

#include "core/catalog/CatalogDatabase.h"
#include "core/catalog/CatalogTables.h"
#include "core/catalog/sqlite/SqliteStatement.h"
#include "core/catalog/sync/CatalogSource.h"
#include "core/catalog/sync/CatalogSync.h"
#include "platform/Clock.h"
#include "platform/PreferenceStore.h"
#include "platform/http/HttpClient.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QUrlQuery>

#include <sqlite3.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <map>
#include <string>
#include <thread>

namespace {

const char* const kNames[] = { "Chaîne Généraliste", "Sportkanal Übertragung", "قناة الأخبار", "新闻频道",
    "Канал Новостей", "Çocuk Kanalı", "Cinéma Étoile", "Música Clásica", "Ελληνικό Κανάλι", "News Network" };
const char* const kCountries[] = { "FR", "DE", "AR", "CN", "RU", "TR", "BE", "ES", "GR", "EN" };
const char* const kTags[] = { "", " [HD]", " FHD", " 4K", " (2019)", " VOSTFR", " MULTI" };

std::string name(int i)
{
    return std::string(kCountries[i % 10]) + " - " + kNames[(i / 10) % 10] + " " + std::to_string(i)
        + (i % 6 == 0 ? ", Partie 2" : "") + kTags[i % 7];
}

// Many providers quote their numbers.
std::string idText(int i)
{
    return i % 4 == 1 ? "\"" + std::to_string(i + 1) + "\"" : std::to_string(i + 1);
}

// The posters are served by the provider itself, on loopback like every address the benchmarks touch.
std::string posterHost;

std::string icon(int i)
{
    return "http:\\/\\/" + posterHost + "\\/posters\\/" + std::to_string(i * 7919 % 1000003) + ".png";
}

// One small poster for every address, so that a window showing the catalog decodes real pictures.
QByteArray posterImage()
{
    QImage image(120, 180, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(40 + x, 60 + y / 2, 140));
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QByteArray categories(int count, const char* prefix)
{
    std::string out = "[";
    for (int i = 0; i < count; ++i) {
        out += (i ? "," : "");
        out += "{\"category_id\":\"" + std::to_string(i + 1) + "\",\"category_name\":\"" + kCountries[i % 10] + " | "
            + prefix + " " + std::to_string(i) + "\",\"parent_id\":0}";
    }
    out += "]";
    return QByteArray::fromStdString(out);
}

QByteArray liveStreams(int count)
{
    std::string out = "[";
    for (int i = 0; i < count; ++i) {
        out += (i ? "," : "");
        out += "{\"num\":" + std::to_string(i + 1) + ",\"name\":\"" + name(i)
            + "\",\"stream_type\":\"live\",\"stream_id\":" + idText(i) + ",\"stream_icon\":\"" + icon(i)
            + "\",\"epg_channel_id\":\"ch" + std::to_string(i) + ".example\",\"added\":\"1700000000\","
            + "\"category_id\":\"" + std::to_string(i % 300 + 1) + "\",\"tv_archive\":" + std::to_string(i % 2)
            + ",\"direct_source\":\"\",\"tv_archive_duration\":\"" + std::to_string(i % 7) + "\"}";
    }
    out += "]";
    return QByteArray::fromStdString(out);
}

QByteArray vodStreams(int count)
{
    std::string out = "[";
    for (int i = 0; i < count; ++i) {
        out += (i ? "," : "");
        out += "{\"num\":" + std::to_string(i + 1) + ",\"name\":\"" + name(i)
            + "\",\"stream_type\":\"movie\",\"stream_id\":" + idText(i) + ",\"stream_icon\":\"" + icon(i)
            + "\",\"rating\":\"" + std::to_string(i % 10) + ".5\",\"rating_5based\":3.2,\"added\":\"1700000000\","
            + "\"category_id\":\"" + std::to_string(i % 500 + 1) + "\",\"container_extension\":\""
            + (i % 3 ? "mkv" : "mp4") + "\",\"tmdb\":\"" + (i % 4 ? std::to_string(100000 + i) : "")
            + "\",\"custom_sid\":\"\",\"direct_source\":\"\"}";
    }
    out += "]";
    return QByteArray::fromStdString(out);
}

QByteArray seriesList(int count)
{
    std::string out = "[";
    for (int i = 0; i < count; ++i) {
        out += (i ? "," : "");
        out += "{\"num\":" + std::to_string(i + 1) + ",\"name\":\"" + name(i) + "\",\"series_id\":" + idText(i)
            + ",\"cover\":\"" + icon(i)
            + "\",\"plot\":\"A family moves to a quiet town where nothing is what it seems; season after season the "
              "secrets pile up.\",\"cast\":\"Jane Doe, John Roe, Max Mustermann\",\"director\":\"Erika Musterfrau\","
              "\"genre\":\"Drama \\/ Mystery\",\"releaseDate\":\"2019-05-01\",\"last_modified\":\"1700000000\","
              "\"rating\":\"7.5\",\"rating_5based\":3.8,\"backdrop_path\":[\""
            + icon(i + 1) + "\"],\"youtube_trailer\":\"\",\"episode_run_time\":\"45\",\"category_id\":\""
            + std::to_string(i % 200 + 1) + "\",\"tmdb\":\"" + std::to_string(200000 + i) + "\"}";
    }
    out += "]";
    return QByteArray::fromStdString(out);
}

// A minimal HTTP/1.1 provider; it runs in a process of its own.
class Provider : public QObject
{
public:
    std::map<QString, QByteArray> answers; // by action; "" is the account
    QByteArray poster;

    void start()
    {
        m_server = new QTcpServer(this);
        connect(m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server->nextPendingConnection()) {
                auto* buffer = new QByteArray;
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                    buffer->append(socket->readAll());
                    const qsizetype end = buffer->indexOf("\r\n\r\n");
                    if (end < 0)
                        return;
                    const QByteArray line = buffer->left(buffer->indexOf("\r\n"));
                    const QUrl url(QString::fromLatin1(line.split(' ').value(1)));
                    const QString action = QUrlQuery(url).queryItemValue(QStringLiteral("action"));
                    const bool isPoster = url.path().startsWith(QLatin1String("/posters/"));
                    QByteArray body = poster;
                    if (!isPoster)
                        body = answers.count(action) ? answers.at(action) : QByteArray("[]");
                    socket->write(QByteArray("HTTP/1.1 200 OK\r\nContent-Type: ")
                        + (isPoster ? "image/png" : "application/json")
                        + "\r\nConnection: close\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n");
                    socket->write(body);
                    socket->disconnectFromHost();
                });
                connect(socket, &QTcpSocket::disconnected, socket, [socket, buffer] {
                    delete buffer;
                    socket->deleteLater();
                });
            }
        });
        m_server->listen(QHostAddress::LocalHost, 0);
        port = m_server->serverPort();
    }
    quint16 port = 0;

private:
    QTcpServer* m_server = nullptr;
};

template <typename T> T runLoop(QCoro::Task<T> task)
{
    QEventLoop loop;
    std::optional<T> result;
    auto runner = [&]() -> QCoro::Task<> {
        result = co_await std::move(task);
        loop.quit();
    }();
    if (!result)
        loop.exec();
    return *result;
}

void settle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// The same rows, built from the records the sync wrote, inserted with prepared statements in one transaction.
// Every value is made before the clock starts: the anchor is SQLite's own cost. With Indexes::afterRows (the
// anchor), the stream tables' indexes are dropped first and made again after the rows, inside the transaction, as
// the sync does; with Indexes::keptUpToDate they are updated row by row (a reference figure).
enum class Indexes { afterRows, keptUpToDate };

double rawInsertMs(const QString& path, const std::vector<CatalogBatch>& batches, Indexes indexes)
{
    const bool indexesAfter = indexes == Indexes::afterRows;
    struct Statement
    {
        size_t batch;
        int sqlIndex;
        qsizetype firstValue;
        int valueCount;
    };
    std::vector<Statement> statements;
    QVariantList values;
    for (size_t b = 0; b < batches.size(); ++b) {
        batches[b].forEachStatement([&](int sqlIndex, const QVariant* row, int count) {
            statements.push_back(Statement { b, sqlIndex, values.size(), count });
            for (int i = 0; i < count; ++i)
                values.append(row[i]);
        });
    }
    QFile::remove(path);
    sqlite3* db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    CatalogDatabase::onCreate(db);
    QElapsedTimer timer;
    timer.start();
    SqliteStatement::exec(db, QStringLiteral("BEGIN"));
    const QStringList streamTables { QStringLiteral("live"), QStringLiteral("movies"), QStringLiteral("series") };
    if (indexesAfter) {
        for (const QString& table : streamTables) {
            for (const QString& sql : CatalogDatabase::dropIndexStatements(table))
                SqliteStatement::exec(db, sql);
        }
    }
    std::vector<std::vector<std::unique_ptr<SqliteStatement>>> prepared(batches.size());
    for (size_t b = 0; b < batches.size(); ++b) {
        for (const QString& sql : batches[b].statements())
            prepared[b].push_back(std::make_unique<SqliteStatement>(db, sql));
    }
    for (const Statement& step : statements) {
        SqliteStatement& statement = *prepared[step.batch][size_t(step.sqlIndex)];
        statement.bindAll(values.constData() + step.firstValue, step.valueCount);
        statement.run();
        statement.reset();
    }
    prepared.clear();
    if (indexesAfter) {
        for (const QString& table : streamTables) {
            for (const QString& sql : CatalogDatabase::createIndexStatements(table))
                SqliteStatement::exec(db, sql);
        }
    }
    SqliteStatement::exec(db, QStringLiteral("COMMIT"));
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    sqlite3_close(db);
    return ms;
}

// The gaps between ticks of a 1 ms timer on the event loop: how long the loop was kept from its work.
class LoopTicker
{
public:
    LoopTicker()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            m_gaps.push_back(now - m_last);
            m_last = now;
        });
    }
    void start()
    {
        m_gaps.clear();
        m_clock.start();
        m_last = 0;
        m_timer.start();
    }
    void stop() { m_timer.stop(); }
    double longestMs() const
    {
        return m_gaps.empty() ? 0 : double(*std::max_element(m_gaps.begin(), m_gaps.end())) / 1e6;
    }
    double percentileMs(double p) const
    {
        if (m_gaps.empty())
            return 0;
        std::vector<qint64> sorted = m_gaps;
        std::sort(sorted.begin(), sorted.end());
        return double(sorted[std::min(sorted.size() - 1, size_t(p * double(sorted.size())))]) / 1e6;
    }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    std::vector<qint64> m_gaps;
};

// A digest of every row of the catalog's tables in order, all columns, to tell whether the sync wrote exactly the
// rows the raw insert did.
QByteArray catalogDigest(const QString& path)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // The three category lists may be written in any order; the stream tables' rowids are their ids.
    for (const char* query : { "SELECT * FROM live ORDER BY rowid", "SELECT * FROM movies ORDER BY rowid",
             "SELECT * FROM series ORDER BY rowid", "SELECT * FROM categories ORDER BY type, id" }) {
        SqliteStatement statement(db, QString::fromLatin1(query));
        qint64 rows = 0;
        while (statement.step()) {
            ++rows;
            for (const QVariant& value : statement.row())
                hash.addData(value.toString().toUtf8() + '\x1f');
            hash.addData("\x1e");
        }
        hash.addData(QByteArray(query) + QByteArray::number(rows));
    }
    sqlite3_close(db);
    return hash.result().toHex();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

int runProvider(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int liveCount = argc > 2 ? std::atoi(argv[2]) : 20000;
    const int movieCount = argc > 3 ? std::atoi(argv[3]) : 150000;
    const int seriesCount = argc > 4 ? std::atoi(argv[4]) : 30000;
    Provider provider;
    // Listening first: the lists name the provider's own port in their poster addresses.
    provider.start();
    posterHost = "127.0.0.1:" + std::to_string(provider.port);
    provider.poster = posterImage();
    provider.answers[QString()] = R"({"user_info":{"status":"Active","max_connections":"1","active_cons":"0"}})";
    provider.answers[QStringLiteral("get_live_categories")] = categories(300, "Live");
    provider.answers[QStringLiteral("get_vod_categories")] = categories(500, "Films");
    provider.answers[QStringLiteral("get_series_categories")] = categories(200, "Series");
    provider.answers[QStringLiteral("get_live_streams")] = liveStreams(liveCount);
    provider.answers[QStringLiteral("get_vod_streams")] = vodStreams(movieCount);
    provider.answers[QStringLiteral("get_series")] = seriesList(seriesCount);
    qint64 payload = 0;
    for (const auto& entry : provider.answers)
        payload += entry.second.size();
    std::printf("%u %lld\n", unsigned(provider.port), static_cast<long long>(payload));
    std::fflush(stdout);
    // Serves until the parent closes its end of standard input.
    QSocketNotifier input(0, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[64];
        if (::read(0, buffer, sizeof buffer) <= 0)
            app.quit();
    });
    return app.exec();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::string(argv[1]) == "provider")
        return runProvider(argc, argv);

    QCoreApplication app(argc, argv);
    const int liveCount = argc > 1 ? std::atoi(argv[1]) : 20000;
    const int movieCount = argc > 2 ? std::atoi(argv[2]) : 150000;
    const int seriesCount = argc > 3 ? std::atoi(argv[3]) : 30000;
    const int syncs = argc > 4 ? std::max(1, std::atoi(argv[4])) : 3;

    // One core stays free for the event loop.
    const int cores = std::max(1, QThread::idealThreadCount());
    QThreadPool::globalInstance()->setMaxThreadCount(std::max(1, cores - 1));

    QProcess providerProcess;
    providerProcess.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    providerProcess.start(QCoreApplication::applicationFilePath(),
        { QStringLiteral("provider"), QString::number(liveCount), QString::number(movieCount),
            QString::number(seriesCount) });
    if (!providerProcess.waitForReadyRead(120000)) {
        std::fprintf(stderr, "the provider did not start\n");
        return 1;
    }
    const QList<QByteArray> announced = providerProcess.readLine().trimmed().split(' ');
    const quint16 port = quint16(announced.value(0).toUInt());
    const qint64 payload = announced.value(1).toLongLong();

    QTemporaryDir dir;
    HttpClient http;
    PlaylistConfig config { QStringLiteral("bench"), QStringLiteral("http://127.0.0.1:%1").arg(port),
        QStringLiteral("user"), QStringLiteral("pass") };
    PlaylistClient::Services services { &http, nullptr, &Clock::system(), [](const QString&) { return true; } };

    CatalogDatabase database(dir.path());
    runLoop([&]() -> QCoro::Task<bool> {
        co_await database.open();
        co_return true;
    }());
    PreferenceStore preferences(QString {});
    CatalogSync sync({ database, preferences, Clock::system() });
    sync.setSource({ buildCatalogSource(config, {}, services), config, QStringLiteral("bench") });

    // The ticker alone first, for as long as a sync takes: what this machine's pauses cost with nothing of ours.
    LoopTicker ticker;
    ticker.start();
    settle(2500);
    ticker.stop();
    const double idleLongest = ticker.longestMs();
    const double idleP99 = ticker.percentileMs(0.99);

    MemoryProbe::resetPeak();
    const long long residentBefore = MemoryProbe::residentBytes();
    // With BENCH_SYNC_DEBUG set: the resident size every 25 ms of the first sync, to see which step makes the peak.
    std::atomic<bool> sampling { std::getenv("BENCH_SYNC_DEBUG") != nullptr };
    std::vector<std::tuple<qint64, long long, long long, long long>> samples;
    QElapsedTimer sampleClock;
    sampleClock.start();
    std::thread sampler([&] {
        while (sampling) {
            samples.emplace_back(sampleClock.elapsed(), MemoryProbe::residentBytes(), sqlite3_memory_used(),
                MemoryProbe::heapInUseBytes());
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
    });
    ticker.start();
    QElapsedTimer timer;
    timer.start();
    bool complete = runLoop(sync.runFull());
    const long long heapAtEnd = MemoryProbe::heapInUseBytes();
    sampling = false;
    sampler.join();
    for (const auto& [at, bytes, sqliteBytes, heapBytes] : samples)
        std::printf("debug: %6lld ms %7.1f MB resident, %7.1f MB heap, %7.1f MB of it SQLite's\n",
            static_cast<long long>(at), double(bytes) / 1e6, double(heapBytes) / 1e6, double(sqliteBytes) / 1e6);
    std::vector<double> syncMs { double(timer.nsecsElapsed()) / 1e6 };
    ticker.stop();
    const long long peak = MemoryProbe::peakBytes();
    const double syncLongest = ticker.longestMs();
    const double syncP99 = ticker.percentileMs(0.99);
    // The home at rest after the sync, as the app keeps it: nothing of ours trims the heap here.
    settle(300);
    const long long residentAfter = MemoryProbe::residentBytes();
    const long long heapAfter = MemoryProbe::heapInUseBytes();
    if (std::getenv("BENCH_SYNC_DEBUG")) {
        settle(2000);
        const long long later = MemoryProbe::residentBytes();
        MemoryProbe::trim();
        std::printf("debug: heap in use as the sync ended %.1f MB\n", double(heapAtEnd) / 1e6);
        std::printf(
            "debug: at rest %.1f MB, heap in use %.1f MB; 2 s later %.1f MB; trimmed then %.1f MB, heap %.1f MB\n",
            double(residentAfter) / 1e6, double(heapAfter) / 1e6, double(later) / 1e6,
            double(MemoryProbe::residentBytes()) / 1e6, double(MemoryProbe::heapInUseBytes()) / 1e6);
    }

    std::vector<CatalogBatch> batches;
    {
        auto client = std::make_shared<PlaylistClient>(config, services);
        batches.push_back(CatalogTables::liveBatch(runLoop(client->getLiveStreams(true))));
        batches.push_back(CatalogTables::movieBatch(runLoop(client->getVodStreams(true))));
        batches.push_back(CatalogTables::seriesBatch(runLoop(client->getSeries(true))));
        batches.push_back(
            CatalogTables::categoryBatch(runLoop(client->getLiveCategories(true)), QStringLiteral("live")));
        batches.push_back(CatalogTables::categoryBatch(runLoop(client->getVodCategories(true)), QStringLiteral("vod")));
        batches.push_back(
            CatalogTables::categoryBatch(runLoop(client->getSeriesCategories(true)), QStringLiteral("series")));
    }
    qint64 rows = 0;
    for (const CatalogBatch& batch : batches)
        rows += qint64(batch.size());
    const QString rawPath = QDir(dir.path()).filePath(QStringLiteral("raw.db"));
    std::vector<double> insertMs { rawInsertMs(rawPath, batches, Indexes::afterRows) };
    // The sync's catalog must be the raw insert's, row for row.
    const bool identical = catalogDigest(database.path()) == catalogDigest(rawPath);
    const double indexesInPlaceMs = rawInsertMs(rawPath, batches, Indexes::keptUpToDate);
    // Further syncs are refreshes that replace the catalog just written, each beside a raw insert.
    for (int i = 1; i < syncs; ++i) {
        timer.restart();
        const bool again = runLoop([&]() -> QCoro::Task<bool> { co_return co_await sync.runFull(); }());
        complete = complete && again;
        syncMs.push_back(double(timer.nsecsElapsed()) / 1e6);
        insertMs.push_back(rawInsertMs(rawPath, batches, Indexes::afterRows));
    }
    batches.clear();

    // For reference: the transfer alone, the three large lists fetched as bytes.
    timer.restart();
    for (const char* action : { "get_live_streams", "get_vod_streams", "get_series" }) {
        const QUrl url(config.apiUrl() + QStringLiteral("&action=") + QString::fromLatin1(action));
        runLoop(http.get(url, {}, std::chrono::milliseconds(120000)));
    }
    const double transferMs = double(timer.nsecsElapsed()) / 1e6;

    std::vector<double> ratios;
    for (size_t i = 0; i < syncMs.size(); ++i)
        ratios.push_back(syncMs[i] / insertMs[i]);
    std::printf("catalog: %d live, %d movies, %d series, 1000 categories; %.1f MB of JSON; %lld rows written\n",
        liveCount, movieCount, seriesCount, double(payload) / 1e6, static_cast<long long>(rows));
    for (size_t i = 0; i < syncMs.size(); ++i)
        std::printf("sync %zu: %9.1f ms, raw insert %8.1f ms, ratio %.2f\n", i + 1, syncMs[i], insertMs[i], ratios[i]);
    std::printf("for reference, the raw insert with the stream tables' indexes kept up to date row by row: %.1f ms; "
                "first sync / it: %.2f\n",
        indexesInPlaceMs, syncMs[0] / indexesInPlaceMs);
    std::printf("all syncs %s\n", complete ? "complete" : "INCOMPLETE");
    std::printf("catalog after the first sync %s the raw insert's, row for row\n",
        identical ? "is identical to" : "DIFFERS from");
    std::printf("transfer of the 3 large lists alone: %.1f ms\n", transferMs);
    std::printf("event loop during the first sync: longest block %.1f ms, 99th percentile %.2f ms; "
                "with no sync: %.1f ms, %.2f ms\n",
        syncLongest, syncP99, idleLongest, idleP99);
    std::printf("resident: %.1f MB before, peak %.1f MB during the first sync, %.1f MB at rest after it\n",
        double(residentBefore) / 1e6, double(peak) / 1e6, double(residentAfter) / 1e6);
    std::printf("kelvora sync_ms=%.1f insert_ms=%.1f ratio=%.3f peak_mb=%.1f rest_mb=%.1f block_ms=%.1f "
                "block_p99_ms=%.2f idle_block_ms=%.1f idle_p99_ms=%.2f complete=%d identical=%d\n",
        median(syncMs), median(insertMs), median(ratios), double(peak) / 1e6, double(residentAfter) / 1e6, syncLongest,
        syncP99, idleLongest, idleP99, complete ? 1 : 0, identical ? 1 : 0);

    providerProcess.closeWriteChannel();
    if (!providerProcess.waitForFinished(5000))
        providerProcess.kill();
    return complete && identical ? 0 : 1;
}
