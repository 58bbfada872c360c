/*
 * Asks a renderer which formats it plays and picks the media type under which to announce an MPEG
 * transport stream. sinkProtocolInfo posts GetProtocolInfo through invokeServiceAction and splits
 * the Sink element of the answer into entries. That list is what transportStreamMediaType expects;
 * it tests the entries against the known names of the stream. The two share no state.
 */
#include "casting/dlna/DlnaProtocolInfo.h"

#include "casting/dlna/DlnaSoap.h"
#include "platform/AppException.h"

#include <QXmlStreamReader>

namespace {

const QString connectionManagerUrn = QStringLiteral("urn:schemas-upnp-org:service:ConnectionManager:1");
// The same stream goes by these names; the first is the registered one.
const QStringList transportStreamTypes { QStringLiteral("video/mp2t"), QStringLiteral("video/mpeg"),
    QStringLiteral("video/vnd.dlna.mpeg-tts") };

// Whether one protocolInfo entry takes mediaType over HTTP ("*" in a field takes anything).
bool accepts(const QString& entry, const QString& mediaType)
{
    const QStringList fields = entry.trimmed().split(QLatin1Char(':'));
    // An entry reads protocol:network:format:extras. Fields 0 and 2 are compared below, so a
    // shorter entry cannot match.
    if (fields.size() < 3) {
        return false;
    }
    const QString protocol = fields[0].trimmed();
    const QString format = fields[2].trimmed();
    return (protocol == QLatin1String("*") || protocol.compare(QLatin1String("http-get"), Qt::CaseInsensitive) == 0)
        && (format == QLatin1String("*") || format.compare(mediaType, Qt::CaseInsensitive) == 0);
}

} // namespace

QCoro::Task<QStringList> sinkProtocolInfo(HttpClient& http, DlnaRenderer renderer)
{
    if (renderer.connectionManagerUrl.isEmpty()) {
        throw AppException(QStringLiteral("no ConnectionManager"));
    }
    const QString action = QStringLiteral("GetProtocolInfo");
    auto asking = invokeServiceAction(http, renderer.connectionManagerUrl, connectionManagerUrn, action,
        QStringLiteral("<u:%1 xmlns:u=\"%2\"></u:%1>").arg(action, connectionManagerUrn));
    const QString answer = co_await std::move(asking);
    QXmlStreamReader reader(answer);
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement() && reader.name() == QLatin1String("Sink")) {
            const QString sink = reader.readElementText(QXmlStreamReader::SkipChildElements);
            QStringList entries;
            for (const QString& entry : sink.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
                entries << entry.trimmed();
            }
            // An empty Sink element gives an empty list rather than an exception, and
            // transportStreamMediaType then falls back to its first name.
            co_return entries;
        }
    }
    throw AppException(QStringLiteral("no sink list in the answer"));
}

QString transportStreamMediaType(const QStringList& sink)
{
    // The names are the outer loop, so their order decides and not the renderer's: a sink listing
    // video/mpeg before video/mp2t still gives video/mp2t.
    for (const QString& type : transportStreamTypes) {
        for (const QString& entry : sink) {
            if (accepts(entry, type)) {
                return type;
            }
        }
    }
    return transportStreamTypes.first();
}
