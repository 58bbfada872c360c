// A full catalog synchronisation against a loopback provider of realistic size, beside the raw cost of the same
// work: the transfer of the three large lists and a raw SQLite insert of the same rows.
//   bench_catalog_sync [live = 20000] [movies = 150000] [series = 30000]
// Prints the wall time, rows per second, the peak resident size and the longest event-loop block during the sync,
// then the same for a refresh that replaces the catalog just written.
#include "MemoryProbe.h"

#include "core/catalog/CatalogDatabase.h"
#include "core/catalog/CatalogSource.h"
#include "core/catalog/CatalogSync.h"
#include "core/catalog/CatalogSyncHost.h"
#include "core/catalog/CatalogTables.h"
#include "core/catalog/SqliteStatement.h"
#include "platform/Clock.h"
#include "platform/HttpClient.h"
#include "platform/PreferenceStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QUrlQuery>

#include <sqlite3.h>

#include <cstdio>
#include <map>
#include <string>

namespace {

const char* const kNames[] = { "Chaîne Généraliste", "Sportkanal Übertragung", "قناة الأخبار", "新闻频道",
    "Канал Новостей", "Çocuk Kanalı", "Cinéma Étoile", "Música Clásica", "Ελληνικό Κανάλι", "News Network" };
const char* const kCountries[] = { "FR", "DE", "AR", "CN", "RU", "TR", "BE", "ES", "GR", "EN" };
const char* const kTags[] = { "", " [HD]", " FHD", " 4K", " (2019)", " VOSTFR", " MULTI" };

std::string name(int i)
{
    return std::string(kCountries[i % 10]) + " - " + kNames[(i / 10) % 10] + " " + std::to_string(i)
        + kTags[i % 7];
}

std::string icon(int i)
{
    return "http:\\/\\/img.example.net\\/posters\\/" + std::to_string(i * 7919 % 1000003) + ".jpg";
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
            + "\",\"stream_type\":\"live\",\"stream_id\":" + std::to_string(i + 1) + ",\"stream_icon\":\"" + icon(i)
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
            + "\",\"stream_type\":\"movie\",\"stream_id\":" + std::to_string(i + 1) + ",\"stream_icon\":\"" + icon(i)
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
        out += "{\"num\":" + std::to_string(i + 1) + ",\"name\":\"" + name(i) + "\",\"series_id\":"
            + std::to_string(i + 1) + ",\"cover\":\"" + icon(i)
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

// A minimal HTTP/1.1 provider on its own thread, so serving 100 MB never shows as a block of the app's loop.
class Provider : public QObject
{
public:
    std::map<QString, QByteArray> answers; // by action; "" is the account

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
                    const QByteArray body = answers.count(action) ? answers.at(action) : QByteArray("[]");
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n"
                                  "Content-Length: "
                        + QByteArray::number(body.size()) + "\r\n\r\n");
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

class BenchHost : public CatalogSyncHost
{
public:
    std::shared_ptr<PlaylistClient> source;
    PlaylistConfig config;
    CatalogSyncState state;
    std::shared_ptr<PlaylistClient> catalogSource() const override { return source; }
    PlaylistConfig playlistConfig() const override { return config; }
    QString playlistName() const override { return QStringLiteral("bench"); }
    bool isAttached() const override { return true; }
    bool isSourceCurrent() const override { return true; }
    CatalogSyncState& syncState() override { return state; }
    void rebuild() override { }
    void showMessage(const QString&, std::chrono::milliseconds) override { }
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

// The same rows, built from the records the sync wrote, inserted with prepared statements in one transaction.
double rawInsertMs(const QString& path, const std::vector<CatalogBatch>& batches)
{
    sqlite3* db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    CatalogDatabase::onCreate(db);
    QElapsedTimer timer;
    timer.start();
    SqliteStatement::exec(db, QStringLiteral("BEGIN"));
    for (const CatalogBatch& batch : batches) {
        std::vector<std::unique_ptr<SqliteStatement>> prepared;
        for (const QString& sql : batch.statements())
            prepared.push_back(std::make_unique<SqliteStatement>(db, sql));
        for (const CatalogBatch::Step& step : batch.steps()) {
            SqliteStatement& statement = *prepared[size_t(step.sqlIndex)];
            statement.bindAll(batch.values(step), step.valueCount);
            statement.run();
            statement.reset();
        }
    }
    SqliteStatement::exec(db, QStringLiteral("COMMIT"));
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    sqlite3_close(db);
    return ms;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int liveCount = argc > 1 ? std::atoi(argv[1]) : 20000;
    const int movieCount = argc > 2 ? std::atoi(argv[2]) : 150000;
    const int seriesCount = argc > 3 ? std::atoi(argv[3]) : 30000;

    QThread providerThread;
    Provider provider;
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
    provider.moveToThread(&providerThread);
    providerThread.start();
    QMetaObject::invokeMethod(&provider, [&provider] { provider.start(); }, Qt::BlockingQueuedConnection);

    QTemporaryDir dir;
    HttpClient http;
    PlaylistConfig config { QStringLiteral("bench"), QStringLiteral("http://127.0.0.1:%1").arg(provider.port),
        QStringLiteral("user"), QStringLiteral("pass") };
    PlaylistClient::Services services { &http, nullptr, &Clock::system(), [](const QString&) { return true; } };

    // The transfer alone: the three large lists fetched as bytes.
    QElapsedTimer timer;
    timer.start();
    for (const char* action : { "get_live_streams", "get_vod_streams", "get_series" }) {
        const QUrl url(config.apiUrl() + QStringLiteral("&action=") + QString::fromLatin1(action));
        runLoop(http.get(url, {}, std::chrono::milliseconds(120000)));
    }
    const double transferMs = double(timer.nsecsElapsed()) / 1e6;

    CatalogDatabase database(dir.path());
    runLoop([&]() -> QCoro::Task<bool> {
        co_await database.open();
        co_return true;
    }());
    PreferenceStore preferences(QString {});
    BenchHost host;
    host.config = config;
    host.source = buildCatalogSource(config, {}, services);
    CatalogSync sync(host, { database, preferences, Clock::system() });

    MemoryProbe::trim();
    MemoryProbe::resetPeak();
    const long long residentBefore = MemoryProbe::residentBytes();
    QElapsedTimer gapClock;
    qint64 lastTick = 0;
    qint64 longestGapNs = 0;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = gapClock.nsecsElapsed();
        longestGapNs = std::max(longestGapNs, now - lastTick);
        lastTick = now;
    });
    gapClock.start();
    ticker.start();
    timer.restart();
    const bool complete = runLoop(sync.runFull());
    const double syncMs = double(timer.nsecsElapsed()) / 1e6;
    ticker.stop();
    const long long peak = MemoryProbe::peakBytes();
    const qint64 syncGapNs = longestGapNs;

    // The refresh button on the catalog just written: the client's lists are dropped, all six are fetched again
    // and every table is replaced, so the records of the first sync are released on the way.
    longestGapNs = 0;
    lastTick = gapClock.nsecsElapsed();
    ticker.start();
    timer.restart();
    runLoop([&]() -> QCoro::Task<bool> {
        auto refreshing = sync.refreshNow();
        co_await std::move(refreshing);
        co_return true;
    }());
    const double refreshMs = double(timer.nsecsElapsed()) / 1e6;
    ticker.stop();
    const qint64 refreshGapNs = longestGapNs;
    const bool refreshed = host.state.statusText.isEmpty() && !host.state.statusIsError;

    const qint64 rows = liveCount + movieCount + seriesCount + 1000;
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
    const double insertMs = rawInsertMs(QDir(dir.path()).filePath(QStringLiteral("raw.db")), batches);

    std::printf("catalog: %d live, %d movies, %d series, 1000 categories; %.1f MB of JSON\n", liveCount, movieCount,
        seriesCount, double(payload) / 1e6);
    std::printf("full sync:            %9.1f ms  (%s)\n", syncMs, complete ? "complete" : "INCOMPLETE");
    std::printf("rows per second:      %9.0f\n", double(rows) / (syncMs / 1000.0));
    std::printf("transfer of 3 lists:  %9.1f ms\n", transferMs);
    std::printf("raw SQLite insert:    %9.1f ms\n", insertMs);
    std::printf("target (2 x (insert + transfer)): %.1f ms -> %s\n", 2 * (insertMs + transferMs),
        syncMs <= 2 * (insertMs + transferMs) ? "met" : "MISSED");
    std::printf("longest event-loop block: %.1f ms (target 16 ms) -> %s\n", double(syncGapNs) / 1e6,
        syncGapNs <= 16'000'000 ? "met" : "MISSED");
    std::printf("refresh:              %9.1f ms  (%s)\n", refreshMs, refreshed ? "complete" : "INCOMPLETE");
    std::printf("longest event-loop block in the refresh: %.1f ms (target 16 ms) -> %s\n", double(refreshGapNs) / 1e6,
        refreshGapNs <= 16'000'000 ? "met" : "MISSED");
    std::printf("peak resident (VmHWM): %.1f MB (%.1f MB before the sync)\n", double(peak) / 1e6,
        double(residentBefore) / 1e6);

    providerThread.quit();
    providerThread.wait();
    return 0;
}
