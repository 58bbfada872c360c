#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <chrono>

class BodyBudget;

using HttpHeaders = QList<QPair<QByteArray, QByteArray>>;

struct HttpRequest
{
    QUrl url {};
    QByteArray method = "GET";
    HttpHeaders headers {};
    QByteArray body {};
    // Limit for the whole exchange, from sending to the last byte of the body (not only inactivity).
    // Streams (HttpClient::openStream) do not use it: a download may run for hours.
    std::chrono::milliseconds timeout { 30000 };
    // Redirects followed before giving up; 0 returns the 3xx answer itself. Following never goes from https
    // to http.
    int maxRedirects = 5;
    // A body longer than this fails the exchange with HttpError::Kind::tooLarge (0 = no limit), checked against
    // the announced Content-Length before any of the body is read and again as the body arrives; keeps a
    // hostile or endless peer from filling memory.
    qint64 maxBodyBytes = 0;
    // Shared with the other exchanges that hold bodies at the same time: the body takes its bytes from it while it
    // arrives (waiting, without reading, while the budget says so) and fails with HttpError::Kind::tooLarge when
    // it would not fit. Not owned; must outlive the exchange.
    BodyBudget* bodyBudget = nullptr;
    // Keeps the exchange off HTTP/2, so that exchanges to one host open at the same time each have a connection
    // of their own instead of sharing one: the parts of one download, fetched side by side for speed.
    bool ownConnection = false;
    // Streams only: a body whose end nothing but the connection tells must end in an orderly close. Qt reports a
    // reset connection as the body's normal end, so an answer of unknown length (200 with neither Content-Length
    // nor Content-Range, not chunked) over plain http is asked for again through a reader that sees the socket
    // itself, and a reset then fails the stream. Over https the body's end stays Qt's to tell: the same answer
    // through TLS is read as Qt reads it.
    bool cleanCloseEndsBody = false;
};

struct HttpResponse
{
    int status = 0;
    QUrl url {}; // after redirects
    HttpHeaders headers {};
    QByteArray body {};

    // Case-insensitive lookup of a response header; empty when missing.
    QByteArray header(const QByteArray& name) const;
    // The body as text, decoded by the Content-Type's charset (see decodeHttpBody). Throws HttpError (decoding)
    // when the body is not valid in that charset.
    QString text() const;
};

// Case-insensitive lookup of a header; empty when missing.
QByteArray findHttpHeader(const HttpHeaders& headers, const QByteArray& name);
bool hasHttpHeader(const HttpHeaders& headers, const QByteArray& name);
