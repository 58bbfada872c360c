// How long the user waits for a saved copy: a generated file (1 GiB by default, or the size in MiB given as the
// first argument) downloaded from a loopback server by the download manager, as a single stream and as a
// two-part transfer, beside curl fetching the same file from the same server in the same run. Also prints the
// process's peak memory, which must not grow with the file.
//
// The server runs in a child process (this executable with "--serve"), so its reads do not share the
// downloader's event loop or memory figures.

#include "downloads/engine/DownloadManager.h"
#include "downloads/records/DownloadFiles.h"
#include "downloads/records/DownloadRecordStore.h"
#include "platform/Clock.h"
#include "platform/PreferenceStore.h"
#include "platform/http/HttpClient.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QPointer>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

namespace {

// Generates a source file, serves it from a second copy of this executable, and times curl and
// then two downloads, one after another. The child prints its port on standard output, and the
// parent builds its URLs from that line. In the child, socket signals drive the work: incoming
// bytes complete a request, and drained bytes make room for more of the file. In the parent, a
// nested event loop runs until the manager reports the end, and the saved copy is compared with
// the source once the clock has been read.
constexpr qint64 mebibyte = 1024 * 1024;

// --- The server: GET of "/ranged/<name>" honours Range, "/single/<name>" always sends the whole file. ---

class FileServer : public QObject
{
public:
    FileServer(QString path)
        : m_path(std::move(path))
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // One signal can stand for several waiting connections, so the queue is taken until it
            // yields null.
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onRequest(socket); });
                connect(socket, &QTcpSocket::bytesWritten, this, [this, socket] { pump(socket); });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        // Port 0 lets the system pick a free port, which port() then reports.
        m_server.listen(QHostAddress::LocalHost, 0);
    }
    quint16 port() const { return m_server.serverPort(); }

private:
    struct Transfer
    {
        std::unique_ptr<QFile> file;
        // Body bytes not yet handed to the socket; the response header is not counted.
        qint64 left = 0;
    };

    void onRequest(QTcpSocket* socket)
    {
        QByteArray& buffer = m_requests[socket];
        buffer += socket->readAll();
        // A request can arrive in several pieces, so nothing is answered until the blank line that
        // ends the header is in the buffer.
        if (!buffer.contains("\r\n\r\n")) {
            return;
        }
        const QList<QByteArray> lines = buffer.split('\n');
        const bool ranged = lines.first().contains(" /ranged/");
        auto file = std::make_unique<QFile>(m_path);
        file->open(QIODevice::ReadOnly);
        const qint64 size = file->size();
        qint64 first = 0;
        qint64 last = size - 1;
        bool partial = false;
        for (const QByteArray& line : lines) {
            if (ranged && line.toLower().startsWith("range: bytes=")) {
                // The prefix is 13 characters long. For a 1000-byte file, "100-199" gives first
                // 100 and last 199, while "100-" leaves last at 999.
                const QByteArray spec = line.mid(13).trimmed();
                const qsizetype dash = spec.indexOf('-');
                first = spec.left(dash).toLongLong();
                if (dash + 1 < spec.size()) {
                    // An end beyond the file is clamped to its last byte.
                    last = std::min(last, spec.mid(dash + 1).toLongLong());
                }
                partial = true;
            }
        }
        QByteArray head = partial ? "HTTP/1.1 206 Partial Content\r\n" : "HTTP/1.1 200 OK\r\n";
        head += "Content-Type: video/mp4\r\nConnection: close\r\n";
        // Both ends are inclusive, hence the + 1: bytes 100 to 199 are 100 bytes.
        head += "Content-Length: " + QByteArray::number(last - first + 1) + "\r\n";
        if (ranged) {
            head += "Accept-Ranges: bytes\r\n";
        }
        if (partial) {
            head += "Content-Range: bytes " + QByteArray::number(first) + "-" + QByteArray::number(last) + "/"
                + QByteArray::number(size) + "\r\n";
        }
        head += "\r\n";
        socket->write(head);
        file->seek(first);
        m_transfers[socket] = Transfer { std::move(file), last - first + 1 };
        pump(socket);
    }

    // Tops up the socket's send queue and returns; bytesWritten calls it again as the queue
    // drains. A piece of at most 1 MiB is added only while less than 4 MiB is queued, so the body
    // waiting in memory stays below 5 MiB whatever the file size.
    void pump(QTcpSocket* socket)
    {
        auto found = m_transfers.find(socket);
        if (found == m_transfers.end()) {
            return;
        }
        Transfer& transfer = found->second;
        while (transfer.left > 0 && socket->bytesToWrite() < 4 * mebibyte) {
            const QByteArray piece = transfer.file->read(std::min(transfer.left, mebibyte));
            if (piece.isEmpty()) {
                break;
            }
            transfer.left -= piece.size();
            socket->write(piece);
        }
        // Having read the whole range is not enough: the connection closes only once the socket
        // has also passed on its queued bytes. The bytesWritten signal for the last of them leads
        // back here.
        if (transfer.left <= 0 && socket->bytesToWrite() == 0) {
            m_transfers.erase(found);
            m_requests.remove(socket);
            socket->disconnectFromHost();
        }
    }

    QString m_path;
    QTcpServer m_server;
    QHash<QTcpSocket*, QByteArray> m_requests;
    std::map<QTcpSocket*, Transfer> m_transfers;
};

int serve(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    FileServer server(QString::fromLocal8Bit(argv[2]));
    std::printf("%u\n", server.port());
    // Output to a pipe is buffered, and the parent waits for this line before it goes on, so it
    // must be pushed out before the event loop starts.
    std::fflush(stdout);
    return app.exec();
}

// --- The downloader. ---

qint64 peakMemoryKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:")) {
            // The value is followed by its unit: "VmHWM:  20480 kB" yields 20480. It is a
            // high-water mark, so it does not fall when memory is freed.
            return line.mid(6).trimmed().split(' ').first().toLongLong();
        }
    }
    return -1;
}

void generate(const QString& path, qint64 size)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    QByteArray block(4 * mebibyte, Qt::Uninitialized);
    // The state must not be zero, because the shifts and XORs below would then yield zeros
    // forever.
    quint64 state = 0x9e3779b97f4a7c15ull;
    for (qsizetype i = 0; i < block.size(); i += 8) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        std::memcpy(block.data() + i, &state, 8);
    }
    // The length is given because the first byte is zero and would otherwise end the string. The
    // literal is split because the "f" would be read as another digit of the hex escape.
    static const QByteArray head("\x00\x00\x00\x20"
                                 "ftypisom",
        12);
    for (qint64 written = 0, index = 0; written < size; ++index) {
        // Every block differs, so a misplaced range would not compare equal.
        std::memcpy(block.data() + 16, &index, sizeof index);
        if (written == 0) {
            // The header takes bytes 0 to 11 and the block index starts at 16, so neither
            // overwrites the other. The replacement has equal length, so the block keeps its size.
            block.replace(0, head.size(), head);
        }
        // The last block is cut to fit: 10 MiB is written as 4, 4 and 2 MiB.
        const qint64 piece = std::min<qint64>(block.size(), size - written);
        file.write(block.constData(), piece);
        written += piece;
    }
}

bool sameFiles(const QString& a, const QString& b)
{
    QFile left(a);
    QFile right(b);
    // Equal sizes are required first, so the chunk loop below can stop at the end of the left file
    // alone.
    if (!left.open(QIODevice::ReadOnly) || !right.open(QIODevice::ReadOnly) || left.size() != right.size()) {
        return false;
    }
    while (!left.atEnd()) {
        if (left.read(4 * mebibyte) != right.read(4 * mebibyte)) {
            return false;
        }
    }
    return true;
}

double downloadOnce(const QString& url, const QString& documents, const QString& source, bool* identical)
{
    PreferenceStore preferences;
    preferences.setDouble(QStringLiteral("download_storage_limit_gb"), 100.0);
    DownloadRecordStore records(preferences, Clock::system(), documents);
    HttpClient http;
    // Declared after the records and the client it is given, so it is destroyed before them.
    DownloadManager manager(records, http, Clock::system(), nullptr, []() -> QCoro::Task<bool> { co_return true; });
    QEventLoop loop;
    bool done = false;
    QObject::connect(&manager, &DownloadManager::progress, &loop, [&](const DownloadProgress& event) {
        if (event.isEnd()) {
            // An end event also comes without success; done then stays false and the copy is
            // reported as different without being read.
            done = event.done;
            loop.quit();
        }
    });
    QElapsedTimer timer;
    timer.start();
    auto task = manager.enqueue(QString(), QStringLiteral("bench"), QStringLiteral("movie"), url);
    loop.exec();
    // Read before the jobs are drained and the files compared, so neither counts as download time.
    const double seconds = timer.nsecsElapsed() / 1e9;
    // Let the job loop leave before the manager goes.
    while (manager.jobCount() > 0) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    const QString path = records.loadRecords().first().localPath;
    *identical = done && sameFiles(path, source);
    // Frees the disk space before the next run; the source file stays for later comparisons.
    QFile::remove(path);
    return seconds;
}

// Times the whole life of the curl process, its start included, and removes the output afterwards.
// A non-zero exit code gives -1 in place of a time.
double curlOnce(const QString& url, const QString& target)
{
    QElapsedTimer timer;
    timer.start();
    QProcess curl;
    curl.start(QStringLiteral("curl"), { QStringLiteral("-s"), QStringLiteral("-o"), target, url });
    // -1 turns off the default time limit, so a large file can take as long as it needs.
    curl.waitForFinished(-1);
    const double seconds = timer.nsecsElapsed() / 1e9;
    QFile::remove(target);
    return curl.exitCode() == 0 ? seconds : -1;
}

} // namespace

int main(int argc, char** argv)
{
    // Checked before the application object below is created, because serve() creates its own and
    // a process may have only one.
    if (argc >= 3 && qstrcmp(argv[1], "--serve") == 0) {
        return serve(argc, argv);
    }
    QCoreApplication app(argc, argv);
    const qint64 sizeMiB = argc >= 2 ? QByteArray(argv[1]).toLongLong() : 1024;
    const qint64 size = sizeMiB * mebibyte;
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("source.mp4"));
    generate(source, size);

    QProcess server;
    server.start(QCoreApplication::applicationFilePath(), { QStringLiteral("--serve"), source });
    // Blocks until the child has printed its port, for at most 10 seconds.
    server.waitForReadyRead(10000);
    const QByteArray port = server.readLine().trimmed();
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(QString::fromLatin1(port));
    // Counted in units of 1,048,576 bytes, so 1024 MiB in 2 seconds prints as 512.0.
    const double megabytes = double(size) / mebibyte;

    std::printf("file: %lld MiB generated, loopback server on port %s\n", sizeMiB, port.constData());
    // Taken after the source file is generated, so the memory used for that is already in the
    // baseline and a later rise comes from what follows.
    const qint64 baselineKb = peakMemoryKb();
    const double curlSeconds
        = curlOnce(base + QStringLiteral("/single/a.mp4"), dir.filePath(QStringLiteral("curl.out")));
    std::printf("curl                 %7.2f s  %8.1f MB/s\n", curlSeconds, megabytes / curlSeconds);
    bool identical = false;
    const double single = downloadOnce(
        base + QStringLiteral("/single/b.mp4"), dir.filePath(QStringLiteral("single")), source, &identical);
    std::printf("download, one stream %7.2f s  %8.1f MB/s  %.2fx curl's time  %s\n", single, megabytes / single,
        single / curlSeconds, identical ? "identical" : "DIFFERENT");
    // The path decides the server's behaviour: "/ranged/" announces and honours byte ranges, while
    // "/single/" above ignores them and sends the whole file.
    const double twoPart = downloadOnce(
        base + QStringLiteral("/ranged/c.mp4"), dir.filePath(QStringLiteral("ranged")), source, &identical);
    std::printf("download, two parts  %7.2f s  %8.1f MB/s  %.2fx curl's time  %s\n", twoPart, megabytes / twoPart,
        twoPart / curlSeconds, identical ? "identical" : "DIFFERENT");
    std::printf("peak memory: %lld KiB at start, %lld KiB after the downloads\n", baselineKb, peakMemoryKb());
    // The child's event loop has no exit of its own, so it is ended from here and then waited for.
    server.kill();
    server.waitForFinished();
    return 0;
}
