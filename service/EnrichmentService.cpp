/*
 * Turns each request head a connection hands over into a JSON answer drawn from the store.
 * handleRequest rebuilds the path and query, answer runs the checks from length to signature, and
 * answerSigned reads the form values and picks the store call. Both pass back a status and a body
 * instead of writing to the connection, so handleRequest alone applies the size cap, any fault set
 * for the path, the request list and the log. The constructor makes the store and the listener;
 * start then opens the port.
 */
#include "EnrichmentService.h"

#include "FormQuery.h"

#include "HttpListener.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>

#include <stdexcept>

namespace enrichd {

namespace {

// The text goes between the quotes unescaped, so it must hold no quote, backslash or control
// character; the callers pass literals.
QByteArray errorBody(const char* error)
{
    return QByteArray(R"({"error":")") + error + R"("})";
}

// Only the methods HTTP names reach the access log; anything else a client sends is kept out of it.
QByteArray methodText(const QByteArray& method)
{
    // Compared byte for byte, so "get" comes out as OTHER too.
    static const QByteArray known[] = { "GET", "HEAD", "POST", "PUT", "DELETE", "OPTIONS", "PATCH" };
    for (const QByteArray& name : known) {
        if (method == name)
            return name;
    }
    return "OTHER";
}

QByteArray dumped(const Json& value)
{
    // With replace, broken UTF-8 in a string is written as replacement characters; the strict
    // default would throw and cost the client the whole answer.
    const std::string text = value.dump(-1, ' ', false, Json::error_handler_t::replace);
    return QByteArray(text.data(), qsizetype(text.size()));
}

int yearOf(const QString& text)
{
    bool ok = false;
    const int year = text.trimmed().toInt(&ok);
    // Zero stands for no usable year: " 1999 " gives 1999, while "19x9", "-5" and "10000" give 0
    // and the request goes on without a year.
    return ok && year > 0 && year < 10000 ? year : 0;
}

qint64 tmdbOf(const QString& text)
{
    bool ok = false;
    const qint64 id = text.trimmed().toLongLong(&ok);
    // A number too large for 64 bits fails the conversion and ends as 0, the same as a missing id.
    return ok && id > 0 ? id : 0;
}

} // namespace

// m_signatures takes the key from m_options, because the parameter has been moved from by then;
// this relies on m_options being declared first in the class.
EnrichmentService::EnrichmentService(ServiceOptions options, QObject* parent)
    : QObject(parent)
    , m_options(std::move(options))
    , m_signatures(m_options.signingKey, m_options.maxClockSkewSeconds)
{
    // Both option checks come before the store is opened, so refused options never touch the
    // database.
    if (!SignatureCheck::isValidKey(m_options.signingKey))
        throw std::invalid_argument("the signing key must be 43 URL-safe base64 characters");
    if (m_options.maxConnections < 1)
        throw std::invalid_argument("the service needs room for at least one connection");
    m_store = std::make_unique<ServiceStore>(m_options.databasePath);
    // The handler base is private, so the conversion is made here, inside the class; make_unique
    // could not do it itself.
    m_listener = std::make_unique<HttpListener>(
        static_cast<HttpRequestHandler&>(*this), m_options.connectionLimits, m_options.maxConnections);
}

// Defined here because unique_ptr needs the complete HttpListener to delete it. Members go in
// reverse order of declaration, so the listener goes before the store.
EnrichmentService::~EnrichmentService() = default;

quint16 EnrichmentService::start(const QHostAddress& address, quint16 port)
{
    m_address = address;
    // Port 0 lets the system choose one, so the real port is read back from the listener.
    m_port = m_listener->listen(address, port) ? m_listener->serverPort() : 0;
    return m_port;
}

QUrl EnrichmentService::url() const
{
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(m_address.isNull() ? QStringLiteral("127.0.0.1") : m_address.toString());
    url.setPort(m_port);
    return url;
}

void EnrichmentService::setFault(const QString& path, ServiceFault fault)
{
    // A second fault for the same path replaces the first. The path must be given percent-encoded,
    // as handleRequest looks it up in that form.
    m_faults.insert(path, std::move(fault));
}

void EnrichmentService::clearFaults()
{
    m_faults.clear();
}

int EnrichmentService::requestCount(const QByteArray& path) const
{
    // Stays 0 unless recordRequests is set; refused and hung requests count as well.
    return int(std::count_if(
        m_requests.begin(), m_requests.end(), [&](const ServedRequest& request) { return request.path == path; }));
}

void EnrichmentService::record(const ServedRequest& request)
{
    // Tests read the list; a running service keeps nothing of its requests.
    if (m_options.recordRequests)
        m_requests.append(request);
}

qint64 EnrichmentService::nowSeconds() const
{
    return m_options.nowSeconds ? m_options.nowSeconds() : QDateTime::currentSecsSinceEpoch();
}

void EnrichmentService::handleRequest(const RequestHead& head, HttpConnection& connection)
{
    QElapsedTimer timer;
    timer.start();
    // The path and query read as the client's URL class wrote them, the same form the app signs: the path, and "?"
    // with the query when there is one.
    const qsizetype fragmentAt = head.target.indexOf('#');
    const QByteArray target = fragmentAt >= 0 ? head.target.left(fragmentAt) : head.target;
    const qsizetype queryAt = target.indexOf('?');
    QUrl url;
    url.setPath(QString::fromUtf8(queryAt >= 0 ? target.left(queryAt) : target), QUrl::TolerantMode);
    if (queryAt >= 0)
        url.setQuery(QString::fromUtf8(target.mid(queryAt + 1)), QUrl::TolerantMode);
    const QByteArray path = url.path(QUrl::FullyEncoded).toUtf8();
    const QByteArray query = url.query(QUrl::FullyEncoded).toUtf8();
    const QByteArray pathAndQuery = url.hasQuery() ? path + '?' + query : path;

    Answer answer = this->answer(head, path, query, pathAndQuery);
    // Replaced before the request is recorded, so the list and the log show the 500 too.
    if (answer.body.size() > maxAnswerBytes)
        answer = { 500, errorBody("answer too large") };

    ServedRequest served { methodText(head.method), m_options.recordRequests ? pathAndQuery : QByteArray(), path,
        answer.status };
    // The real answer is already worked out here, so a fault that only delays sends it unchanged.
    // If several fields are set, hang wins over status and status over garbage.
    const auto fault = m_faults.constFind(QString::fromUtf8(path));
    if (fault != m_faults.constEnd()) {
        if (fault->hang) {
            // The connection stays open and silent until the client gives up.
            served.status = 0;
            record(served);
            return;
        }
        if (fault->status > 0)
            answer = { fault->status, fault->body };
        else if (fault->garbage)
            answer = { 200, fault->body.isEmpty() ? QByteArray("\xff\xfe<html>not json\x01") : fault->body };
        served.status = answer.status;
        record(served);
        if (fault->delayMs > 0) {
            // The connection may be deleted during the wait; being the timer's context, it then
            // takes the call with it. The answer is captured by value because this function has
            // long returned.
            QPointer<HttpConnection> guarded(&connection);
            QTimer::singleShot(fault->delayMs, &connection, [guarded, answer] {
                if (guarded)
                    guarded->respond(answer.status, answer.body, true);
            });
        } else {
            connection.respond(answer.status, answer.body, true);
        }
        return;
    }

    // Recorded before the answer goes out, so a client that has its answer finds its request
    // already listed.
    record(served);
    connection.respond(answer.status, answer.body);
    if (m_options.accessLog) {
        m_options.accessLog(QStringLiteral("%1 %2 %3 %4 ms")
                                .arg(QString::fromLatin1(served.method), QString::fromUtf8(path.left(64)))
                                .arg(answer.status)
                                .arg(double(timer.nsecsElapsed()) / 1e6, 0, 'f', 2));
    }
}

EnrichmentService::Answer EnrichmentService::answer(
    const RequestHead& head, const QByteArray& path, const QByteArray& query, const QByteArray& pathAndQuery)
{
    // Length comes first, so an overlong target gets 414 whatever its method, and no signature is
    // computed over it.
    if (pathAndQuery.size() > maxTargetBytes)
        return { 414, errorBody("request too long") };
    if (head.method != "GET")
        return { 405, errorBody("method not allowed") };
    try {
        if (path == "/v1/version")
            return { 200, dumped(m_store->versionDocument()) };
        // Unknown paths are turned away before the signature check, so they get 404 whether signed
        // or not.
        if (path != "/v1/runtime" && path != "/v1/person" && path != "/v1/enrich" && path != "/v1/warnings")
            return { 404, errorBody("not found") };
        // Which check failed stays on the server: a prober learns nothing from the answer.
        if (m_signatures.check(head.headers, "GET", pathAndQuery, nowSeconds()) != SignatureCheck::Verdict::accepted)
            return { 401, errorBody("unauthorized") };
        return answerSigned(path, query);
    } catch (const std::exception&) {
        // An exception from the store must not travel on into the event loop; its message is
        // dropped and the client sees a fixed text.
        return { 500, errorBody("internal error") };
    }
}

EnrichmentService::Answer EnrichmentService::answerSigned(const QByteArray& path, const QByteArray& query)
{
    const FormQuery form(query);
    // Cut to 16 characters, not refused, unlike an overlong name or title.
    const QString language = form.value("language").trimmed().left(16);
    if (path == "/v1/runtime")
        return { 200, dumped(m_store->runtimeDocument()) };
    if (path == "/v1/person") {
        const QString name = form.value("name").trimmed();
        if (name.size() < 2 || name.size() > maxNameChars)
            return { 400, errorBody("bad name") };
        return { 200, dumped(m_store->person(name, language)) };
    }
    if (path == "/v1/enrich") {
        TitleQuery title;
        title.type = form.value("type");
        title.title = form.value("title").trimmed();
        title.year = yearOf(form.value("year"));
        title.tmdbId = tmdbOf(form.value("tmdb_id"));
        title.imdbId = form.value("imdb_id").trimmed();
        title.language = language;
        if (title.title.size() > maxNameChars || title.imdbId.size() > 32)
            return { 400, errorBody("bad request") };
        // A year alone is not enough. "tmdb_id=abc" has become 0 by now, so without a title or an
        // imdb_id it ends here as well.
        if (title.title.isEmpty() && title.tmdbId == 0 && title.imdbId.isEmpty())
            return { 400, errorBody("nothing to look for") };
        if (auto found = m_store->enrich(title))
            return { 200, dumped(*found) };
        return { 404, errorBody("not found") };
    }
    // "/v1/warnings"
    const QString imdb = form.value("imdb").trimmed();
    const qint64 tmdb = tmdbOf(form.value("tmdb"));
    const QString title = form.value("title").trimmed();
    if (title.size() > maxNameChars || imdb.size() > 32)
        return { 400, errorBody("bad request") };
    if (imdb.isEmpty() && tmdb == 0 && title.isEmpty())
        return { 400, errorBody("nothing to look for") };
    // There is no not-found case as in enrich: whatever document the store returns goes out with
    // 200.
    return { 200, dumped(m_store->warnings(imdb, tmdb, title, yearOf(form.value("year")))) };
}

} // namespace enrichd
