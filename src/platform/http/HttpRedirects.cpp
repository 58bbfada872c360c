/*
 * Checks request addresses and works out the next request of a redirect chain. redirectRequest
 * copies the current request, resolves and checks the target, then drops what the new hop must not
 * carry: the body on a switch to GET, credentials on a change of origin. It sends and counts
 * nothing; the caller starts the hop and enforces maxRedirects.
 */
#include "platform/http/HttpRedirects.h"

#include "platform/http/HttpErrorMapping.h"

namespace {

bool isRedirectStatus(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

bool sameOrigin(const QUrl& a, const QUrl& b)
{
    // An absent port takes the scheme's default, so over http a host without a port and the same
    // host with port 80 are one origin.
    const auto defaultPort
        = [](const QUrl& url) { return url.scheme().toLower() == QLatin1String("https") ? 443 : 80; };
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0
        && a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && a.port(defaultPort(a)) == b.port(defaultPort(b));
}

} // namespace

void checkHttpAddress(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty()
        || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        throw HttpError(HttpError::Kind::other, QStringLiteral("Invalid request address"));
    }
}

std::optional<HttpRequest> redirectRequest(const HttpRequest& current, int status, const QByteArray& location)
{
    if (!isRedirectStatus(status) || location.isEmpty()) {
        return std::nullopt;
    }
    HttpRequest next = current;
    // A relative Location is resolved against the current hop, so /b stays on the same host. The
    // result must pass the same check as a first address.
    next.url = current.url.resolved(QUrl::fromEncoded(location.trimmed()));
    checkHttpAddress(next.url);
    if (current.url.scheme().toLower() == QLatin1String("https")
        && next.url.scheme().toLower() != QLatin1String("https")) {
        throw httpErrorFor(QNetworkReply::InsecureRedirectError);
    }
    const QByteArray method = current.method.toUpper();
    // 307 and 308 keep method and body, and so does a 302 after PUT.
    if ((status == 303 && method != "HEAD") || ((status == 301 || status == 302) && method == "POST")) {
        next.method = "GET";
        next.body.clear();
        next.headers.removeIf([](const auto& header) {
            return header.first.compare("Content-Type", Qt::CaseInsensitive) == 0
                || header.first.compare("Content-Length", Qt::CaseInsensitive) == 0;
        });
    }
    // Compared with the current hop, not the first: once next becomes the current request, removed
    // credentials do not return, even if a later redirect leads back.
    if (!sameOrigin(current.url, next.url)) {
        next.headers.removeIf([](const auto& header) {
            return header.first.compare("Authorization", Qt::CaseInsensitive) == 0
                || header.first.compare("Proxy-Authorization", Qt::CaseInsensitive) == 0
                || header.first.compare("Cookie", Qt::CaseInsensitive) == 0;
        });
    }
    return next;
}
