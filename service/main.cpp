// kelvora-enrichd: the enrichment web service on its own.
//
//   kelvora-enrichd --listen 127.0.0.1:8787 --key-file enrichd.key [--db enrichd.sqlite] [--skew 300]
//                   [--max-connections 256] [--quiet]
//
// Prints "listening on http://ADDRESS:PORT" once it accepts requests (port 0 picks a free one).

#include "EnrichmentService.h"
#include "KeyFile.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QHostAddress>
#include <QTextStream>

#include <cstdio>

namespace {

// Returns the exit code, so that main can print the reason and leave in one statement.
int fail(const QString& message)
{
    QTextStream(stderr) << "kelvora-enrichd: " << message << Qt::endl;
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kelvora-enrichd"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Kelvora's enrichment web service"));
    parser.addHelpOption();
    const QCommandLineOption listen(QStringLiteral("listen"), QStringLiteral("Address and port, such as 127.0.0.1:0."),
        QStringLiteral("address:port"));
    const QCommandLineOption keyFile(QStringLiteral("key-file"),
        QStringLiteral("File holding the signing key (owner-only)."), QStringLiteral("file"));
    const QCommandLineOption database(QStringLiteral("db"),
        QStringLiteral("SQLite store; filled from the seed when empty."), QStringLiteral("file"),
        QStringLiteral("kelvora-enrichd.sqlite"));
    const QCommandLineOption skew(QStringLiteral("skew"),
        QStringLiteral("Seconds a request's time stamp may differ from this clock."), QStringLiteral("seconds"),
        QStringLiteral("300"));
    const QCommandLineOption maxConnections(QStringLiteral("max-connections"),
        QStringLiteral("Connections open at once; more are answered 503 and closed."), QStringLiteral("count"),
        QStringLiteral("256"));
    const QCommandLineOption quiet(QStringLiteral("quiet"), QStringLiteral("No line per request."));
    parser.addOptions({ listen, keyFile, database, skew, maxConnections, quiet });
    // Ends the process itself on --help or an unknown option, so the code below sees only a
    // command line that parsed.
    parser.process(app);

    if (!parser.isSet(listen) || !parser.isSet(keyFile))
        return fail(QStringLiteral("--listen and --key-file are required"));
    const QString listenText = parser.value(listen);
    // The last colon, because an IPv6 address has colons of its own: [::1]:8787 splits into [::1]
    // and 8787.
    const qsizetype colon = listenText.lastIndexOf(QLatin1Char(':'));
    bool portOk = false;
    // No colon (-1) or nothing before it (0) leaves portOk false and the host empty, and the check
    // below refuses both.
    const uint port = colon > 0 ? listenText.mid(colon + 1).toUInt(&portOk) : 0;
    QString host = colon > 0 ? listenText.left(colon) : QString();
    // QHostAddress takes an IPv6 address without its brackets.
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
        host = host.mid(1, host.size() - 2);
    const QHostAddress address(host);
    // QHostAddress parses literal addresses and looks up no names, so a host name is null here.
    // The upper bound matters for the quint16 cast further down, which would turn 65536 into 0.
    if (address.isNull() || !portOk || port > 65535)
        return fail(QStringLiteral("--listen needs an IP address and a port, such as 127.0.0.1:8787"));

    enrichd::ServiceOptions options;
    try {
        options.signingKey = enrichd::readKeyFile(parser.value(keyFile));
    } catch (const enrichd::KeyFileError& error) {
        return fail(QString::fromUtf8(error.what()));
    }
    options.databasePath = parser.value(database);
    // toInt gives 0 for text that is no number, and qMax raises that, like a negative number, to
    // one second.
    options.maxClockSkewSeconds = qMax(1, parser.value(skew).toInt());
    bool countOk = false;
    options.maxConnections = parser.value(maxConnections).toInt(&countOk);
    if (!countOk || options.maxConnections < 1)
        return fail(QStringLiteral("--max-connections needs a whole number of at least 1"));
    if (!parser.isSet(quiet))
        options.accessLog = [](const QString& line) { QTextStream(stderr) << line << Qt::endl; };

    // Declared after app, so it is destroyed before app when main returns.
    std::unique_ptr<enrichd::EnrichmentService> service;
    try {
        // options is moved from here; nothing below may rely on its contents.
        service = std::make_unique<enrichd::EnrichmentService>(std::move(options));
    } catch (const std::exception& error) {
        return fail(QString::fromUtf8(error.what()));
    }
    // The port really in use, which differs from the requested one when that was 0; a result of 0
    // means that listening failed.
    const quint16 bound = service->start(address, quint16(port));
    if (bound == 0)
        return fail(QStringLiteral("cannot listen on %1").arg(listenText));
    // A URL needs an IPv6 address in brackets, and the parsing above took them off.
    const QString shown = address.protocol() == QAbstractSocket::IPv6Protocol
        ? QLatin1Char('[') + address.toString() + QLatin1Char(']')
        : address.toString();
    // Qt::endl flushes, so a program that waits for this line through a pipe gets it before the
    // event loop starts.
    QTextStream(stdout) << "listening on http://" << shown << ':' << bound << Qt::endl;
    return app.exec();
}
