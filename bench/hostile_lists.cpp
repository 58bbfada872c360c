// What a provider's hostile lists cost: the peak resident size (VmHWM) of a playlist client while it reads, from a
// loopback provider in a process of its own, a valid category list of a given size, a valid movie list of that size
// and a movie list of a larger size cut inside its last item. Prints one line per list: its size, whether it was
// accepted, and the peak above the resident size before it. Nothing is asserted.
//
//     bench_hostile_lists [list MiB = 400] [cut list MiB = 500]

#include "MemoryProbe.h"

#include "core/sources/PlaylistClient.h"
#include "platform/AppException.h"
#include "platform/Clock.h"
#include "platform/http/HttpClient.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrlQuery>

#include <cstdio>
#include <memory>
#include <optional>

namespace {

// Runs one executable in two roles: started normally, it launches itself again with "provider" as
// first argument, reads the port that child prints, and then fetches three lists from it one after
// another. The child generates each answer on the fly from an item function and a target size. The
// split keeps the provider's socket buffers out of the memory figures, which cover the measuring
// process alone. Each fetch gets a new client, and the child is killed at the end because its
// event loop has no exit of its own.
constexpr qint64 mebibyte = 1024 * 1024;

// The body of one list, made piece by piece as the socket drains: the provider never holds it whole.
struct GeneratedList
{
    // Returns one complete JSON object for an index counted from 0, without a separating comma;
    // serve adds the commas.
    QByteArray (*item)(qint64 index);
    qint64 bytes; // the list stops at the first item past this size
    bool cutInLastItem;
};

QByteArray categoryItem(qint64 i)
{
    return R"({"category_id":")" + QByteArray::number(i + 1) + R"(","category_name":"Category )"
        + QByteArray::number(i + 1) + R"(","parent_id":0})";
}

// Ids start at 1, so index 0 gives "Film 1 (2020)". The piece with the year needs the x delimiter
// because its text contains a parenthesis followed by a quote, which would end a plain raw string.
QByteArray movieItem(qint64 i)
{
    const QByteArray id = QByteArray::number(i + 1);
    return R"({"num":)" + id + R"(,"name":"Film )" + id + R"x( (2020)","stream_type":"movie","stream_id":)x" + id
        + R"(,"stream_icon":"http://127.0.0.1/p/)" + id + R"(.jpg","rating":"7.1","added":"1700000000",)"
        + R"("category_id":"3","container_extension":"mkv","custom_sid":"","direct_source":""})";
}

void serve(QTcpSocket* socket, GeneratedList list)
{
    // No Content-Length is sent, so the body ends where the connection closes. A cut list
    // therefore looks complete at the HTTP level, and only its JSON shows that it is not.
    socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n\r\n[");
    // Both counters are shared because topUp is copied into the signal connection and also called
    // directly; plain captured values would give each copy its own progress.
    auto sent = std::make_shared<qint64>(0);
    auto index = std::make_shared<qint64>(0);
    const auto topUp = [socket, list, sent, index] {
        // Refills up to about 4 MiB of unsent data and then returns; bytesWritten calls it again
        // as the socket drains. This keeps the provider's memory flat whatever the list size.
        while (socket->bytesToWrite() < 4 * mebibyte) {
            // Checked once per piece, not per item, so a list can run past its target by up to
            // about one piece. The cut variant stops inside a string, leaving the quote, the
            // object and the array open.
            if (*sent >= list.bytes) {
                if (list.cutInLastItem)
                    socket->write(",{\"num\":1,\"name\":\"The la");
                else
                    socket->write("]");
                // The disconnect waits for pending bytes, and bytesWritten keeps firing while they
                // drain. The large negative count marks the list as finished, so those later calls
                // return without adding anything.
                socket->disconnectFromHost();
                *sent = -(1LL << 62);
                return;
            }
            if (*sent < 0)
                return;
            QByteArray piece;
            // Items are gathered into pieces of at least 1 MiB to avoid a socket write for each
            // small object. The comma goes before every item but the first of the whole list, so
            // pieces join correctly.
            while (piece.size() < mebibyte) {
                if (*index > 0)
                    piece += ',';
                piece += list.item((*index)++);
            }
            *sent += piece.size();
            socket->write(piece);
        }
    };
    QObject::connect(socket, &QTcpSocket::bytesWritten, socket, topUp);
    topUp();
}

int runProvider(qint64 listBytes, qint64 cutBytes)
{
    QTcpServer server;
    // No port is given, so the system picks a free one, which the parent learns from the line
    // printed below.
    if (!server.listen(QHostAddress::LocalHost))
        return 1;
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        while (QTcpSocket* socket = server.nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, listBytes, cutBytes] {
                // Only the request line matters; its second word is the target. Header bytes can
                // raise readyRead again, and the "answered" property keeps them from starting a
                // second body on the same socket.
                const QByteArray line = socket->readLine();
                if (socket->property("answered").toBool() || line.isEmpty())
                    return;
                socket->setProperty("answered", true);
                const QUrl url(QString::fromLatin1(line.split(' ').value(1)));
                const QString action = QUrlQuery(url).queryItemValue(QStringLiteral("action"));
                // Despite its name this holds the category id, which doubles as a switch: main
                // asks for category "cut" to get the truncated list. Any other request besides the
                // live categories gets the valid movie list.
                const QString size = QUrlQuery(url).queryItemValue(QStringLiteral("category_id"));
                if (action == QLatin1String("get_live_categories"))
                    serve(socket, { categoryItem, listBytes, false });
                else if (action == QLatin1String("get_vod_streams") && size == QLatin1String("cut"))
                    serve(socket, { movieItem, cutBytes, true });
                else
                    serve(socket, { movieItem, listBytes, false });
            });
        }
    });
    std::printf("%d\n", server.serverPort());
    // Stdout is a pipe here and so fully buffered. Without the flush the port would stay in the
    // buffer while exec runs, and the parent would wait until its timeout.
    std::fflush(stdout);
    return QCoreApplication::exec();
}

template <typename T> std::optional<QString> runToEnd(QCoro::Task<T> task)
{
    QEventLoop loop;
    bool done = false;
    std::optional<QString> failure;
    auto runner = [&]() -> QCoro::Task<> {
        try {
            co_await std::move(task);
        } catch (const std::exception& error) {
            failure = AppException::messageOf(error);
        }
        done = true;
        loop.quit();
    }();
    // A task that finishes without suspending has already called quit before any loop ran, which
    // has no effect on a later exec. Entering the loop then would block forever.
    if (!done)
        loop.exec();
    return failure;
}

// QCoro tasks start as soon as they are created, so the request has already run to its first
// suspension in the caller's argument list, before the baseline is read.
template <typename T> void measure(const char* what, qint64 bytes, QCoro::Task<T> task)
{
    MemoryProbe::trim();
    const long long before = MemoryProbe::residentBytes();
    // The high-water mark otherwise only rises, so without this reset a smaller list would report
    // the peak of an earlier, larger one.
    MemoryProbe::resetPeak();
    const std::optional<QString> failure = runToEnd(std::move(task));
    const long long peak = MemoryProbe::peakBytes();
    // The size column is the requested size, not the bytes received. With 50 MiB resident before
    // and a peak of 850 MiB, the line shows 800.0 above 50.0. The error text is cut to 60
    // characters to keep one line per list.
    std::printf("%-34s %5lld MiB  %-9s peak %7.1f MiB above %6.1f MiB%s%s\n", what, bytes / mebibyte,
        failure ? "refused" : "accepted", double(peak - before) / double(mebibyte), double(before) / double(mebibyte),
        failure ? ": " : "", failure ? qPrintable(failure->left(60)) : "");
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const bool provider = argc > 1 && std::string(argv[1]) == "provider";
    // The provider role shifts the sizes one place to the right, as its name takes the first
    // argument.
    const int first = provider ? 2 : 1;
    const qint64 listBytes = (argc > first ? std::atoll(argv[first]) : 400) * mebibyte;
    const qint64 cutBytes = (argc > first + 1 ? std::atoll(argv[first + 1]) : 500) * mebibyte;
    if (provider)
        return runProvider(listBytes, cutBytes);

    QProcess providerProcess;
    // Only stderr is forwarded; stdout has to stay a pipe because the port is read from it.
    providerProcess.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Sizes are divided back to MiB because the child multiplies its arguments by mebibyte again.
    providerProcess.start(QCoreApplication::applicationFilePath(),
        { QStringLiteral("provider"), QString::number(listBytes / mebibyte), QString::number(cutBytes / mebibyte) });
    // Also returns false when the child exits early, for example when it could not listen.
    if (!providerProcess.waitForReadyRead(120000)) {
        std::fprintf(stderr, "the provider did not start\n");
        return 1;
    }
    const quint16 port = quint16(providerProcess.readLine().trimmed().toUInt());
    HttpClient http;
    PlaylistConfig config { QStringLiteral("bench"), QStringLiteral("http://127.0.0.1:%1").arg(port),
        QStringLiteral("user"), QStringLiteral("pass") };
    PlaylistClient::Services services { &http, nullptr, &Clock::system(), [](const QString&) { return true; } };
    {
        // The scope drops this client before the next baseline is taken.
        auto client = std::make_shared<PlaylistClient>(config, services);
        measure("category list", listBytes, client->getLiveCategories(true));
    }
    {
        auto client = std::make_shared<PlaylistClient>(config, services);
        measure("movie list", listBytes, client->getVodStreams(true));
    }
    {
        auto client = std::make_shared<PlaylistClient>(config, services);
        measure("movie list cut in its last item", cutBytes, client->getVodStreams(true, QStringLiteral("cut")));
    }
    providerProcess.kill();
    // Waits for the killed child to end, since destroying a QProcess that is still running prints
    // a warning.
    providerProcess.waitForFinished();
    return 0;
}
