/*
 * Builds the SOAP requests that drive a renderer, posts them and picks single values out of the
 * answers. An action element comes from avTransportAction or setAvTransportUriAction and goes to
 * invokeAction, which adds the AVTransport service name and passes it to invokeServiceAction. That
 * one wraps it in the envelope, sends it and returns the answer's text, which relTimeSeconds and
 * currentTransportState can then search. The action name is given twice, inside the element and as
 * its own argument for the SOAPACTION header, and the two must agree.
 */
#include "casting/dlna/DlnaSoap.h"

#include "core/log/AppLog.h"
#include "platform/AppException.h"
#include "platform/http/HttpClient.h"

#include <QRegularExpression>

#include <cmath>

namespace {

const QString avTransportUrn = QStringLiteral("urn:schemas-upnp-org:service:AVTransport:1");
// An answer is a few hundred bytes; anything far larger is not a renderer speaking.
constexpr qint64 maxAnswerBytes = 1024 * 1024;

} // namespace

QString xmlEscape(const QString& text)
{
    QString escaped = text;
    escaped.replace(QLatin1Char('&'), QStringLiteral("&amp;"));
    escaped.replace(QLatin1Char('<'), QStringLiteral("&lt;"));
    escaped.replace(QLatin1Char('>'), QStringLiteral("&gt;"));
    escaped.replace(QLatin1Char('"'), QStringLiteral("&quot;"));
    return escaped;
}

QString formatHms(double seconds)
{
    // Zero, negative and NaN positions all fail the comparison and become 0:00:00.
    const qint64 whole = seconds > 0 ? qint64(std::floor(seconds)) : 0;
    return QStringLiteral("%1:%2:%3")
        .arg(whole / 3600)
        .arg((whole % 3600) / 60, 2, 10, QLatin1Char('0'))
        .arg(whole % 60, 2, 10, QLatin1Char('0'));
}

QString soapEnvelope(const QString& actionElement)
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>"
                          "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\" "
                          "s:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\"><s:Body>")
        + actionElement + QStringLiteral("</s:Body></s:Envelope>");
}

QString avTransportAction(const QString& action, const QString& arguments)
{
    // The arguments are joined on after arg() has run: a media URL may hold percent escapes such
    // as %20, which arg() would otherwise take for placeholders.
    return QStringLiteral("<u:%1 xmlns:u=\"%2\"><InstanceID>0</InstanceID>").arg(action, avTransportUrn) + arguments
        + QStringLiteral("</u:%1>").arg(action);
}

QString didlLiteMetadata(const QString& title, const QString& mediaType, const QString& mediaUrl)
{
    // The title and URL are escaped here, but mediaType goes into the attribute as it is, so it
    // must hold no XML special characters.
    return QStringLiteral("<DIDL-Lite xmlns=\"urn:schemas-upnp-org:metadata-1-0/DIDL-Lite/\" "
                          "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
                          "xmlns:upnp=\"urn:schemas-upnp-org:metadata-1-0/upnp/\">"
                          "<item id=\"0\" parentID=\"-1\" restricted=\"1\"><dc:title>")
        + xmlEscape(title)
        + QStringLiteral("</dc:title><upnp:class>object.item.videoItem</upnp:class><res protocolInfo=\"http-get:*:")
        + mediaType + QStringLiteral(":DLNA.ORG_OP=01\">") + xmlEscape(mediaUrl)
        + QStringLiteral("</res></item></DIDL-Lite>");
}

QString setAvTransportUriAction(const QString& mediaUrl, const QString& title, const QString& mediaType)
{
    // The item travels as text inside another element, hence the second escaping: a title A & B is
    // A &amp; B in the item and A &amp;amp; B in the argument.
    const QString metadata = didlLiteMetadata(title, mediaType, mediaUrl);
    return avTransportAction(QStringLiteral("SetAVTransportURI"),
        QStringLiteral("<CurrentURI>") + xmlEscape(mediaUrl) + QStringLiteral("</CurrentURI><CurrentURIMetaData>")
            + xmlEscape(metadata) + QStringLiteral("</CurrentURIMetaData>"));
}

std::optional<qint64> relTimeSeconds(const QString& answer)
{
    // There is no closing tag in the pattern, so 0:01:30.500 matches up to the fraction and gives
    // 90.
    static const QRegularExpression pattern(QStringLiteral("<RelTime>(\\d+):(\\d+):(\\d+)"));
    const QRegularExpressionMatch match = pattern.match(answer);
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    // Each toLongLong overwrites ok, so a later group is converted only while ok still holds;
    // otherwise a good number would hide an earlier overflow.
    bool ok = true;
    const qint64 hours = match.captured(1).toLongLong(&ok);
    const qint64 minutes = ok ? match.captured(2).toLongLong(&ok) : 0;
    const qint64 seconds = ok ? match.captured(3).toLongLong(&ok) : 0;
    // Digits beyond any real position would overflow the sum; such an answer says nothing usable.
    if (!ok || hours > 1'000'000 || minutes > 1'000'000 || seconds > 1'000'000) {
        return std::nullopt;
    }
    // 1:02:05 gives 3600 + 120 + 5 = 3725. Minutes and seconds above 59 are not refused, so
    // 0:90:00 gives 5400.
    return hours * 3600 + minutes * 60 + seconds;
}

QString currentTransportState(const QString& answer)
{
    // At least one character is required, so an empty element counts as no state.
    static const QRegularExpression pattern(QStringLiteral("<CurrentTransportState>([^<]+)"));
    const QRegularExpressionMatch match = pattern.match(answer);
    return match.hasMatch() ? match.captured(1) : QString();
}

QCoro::Task<QString> invokeAction(
    HttpClient& http, DlnaRenderer renderer, QString action, QString actionElement, std::chrono::milliseconds timeout)
{
    auto invoking = invokeServiceAction(http, renderer.controlUrl, avTransportUrn, action, actionElement, timeout);
    co_return co_await std::move(invoking);
}

QCoro::Task<QString> invokeServiceAction(HttpClient& http, QString controlUrl, QString serviceUrn, QString action,
    QString actionElement, std::chrono::milliseconds timeout)
{
    // The texts are taken by value because the coroutine outlives the call that started it; http
    // is a reference and must stay alive until the task is done.
    HttpRequest request;
    request.url = QUrl(controlUrl);
    request.method = "POST";
    request.headers = {
        { "Content-Type", "text/xml; charset=\"utf-8\"" },
        { "SOAPACTION", QStringLiteral("\"%1#%2\"").arg(serviceUrn, action).toUtf8() },
    };
    request.body = soapEnvelope(actionElement).toUtf8();
    request.timeout = timeout;
    request.maxRedirects = 0;
    request.maxBodyBytes = maxAnswerBytes;
    auto sending = http.send(request);
    const HttpResponse response = co_await std::move(sending);
    AppLog::log(QStringLiteral("dlna"), QStringLiteral("%1 → HTTP %2").arg(action).arg(response.status));
    // A SOAP fault comes with status 500 and so ends here too, without its fault text being read.
    // The log line above has already recorded the status.
    if (response.status != 200) {
        throw AppException(QStringLiteral("TV rejected %1 (HTTP %2)").arg(action).arg(response.status));
    }
    co_return response.text();
}
