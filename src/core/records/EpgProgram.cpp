#include "core/records/EpgProgram.h"

#include "platform/Clock.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <QTimeZone>

#include <algorithm>

namespace {

// A programme time as the listings write it beside the timestamps: "2024-05-01 20:00:00" (the provider's
// wall clock, taken as the local one), ISO 8601 with "T", "Z" or an offset, or the XMLTV form
// "20240501200000 +0200". Nothing when the text is none of these.
std::optional<QDateTime> dateTimeOfText(QString text)
{
    text = text.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    static const QRegularExpression xmltv(QStringLiteral(R"(^(\d{14})(?:\s*([+-])(\d{2}):?(\d{2}))?$)"));
    if (const QRegularExpressionMatch match = xmltv.match(text); match.hasMatch()) {
        QDateTime time = QDateTime::fromString(match.captured(1), QStringLiteral("yyyyMMddHHmmss"));
        if (!time.isValid())
            return std::nullopt;
        if (match.hasCaptured(2)) {
            const int sign = match.captured(2) == QLatin1String("-") ? -1 : 1;
            const int offset = sign * (match.captured(3).toInt() * 3600 + match.captured(4).toInt() * 60);
            time.setTimeZone(QTimeZone(offset));
        }
        return time;
    }
    // "2024-05-01 20:00:00 +0200" and "2024-05-01 20:00:00+02:00": ISO 8601 once the blank before the time and
    // before the offset are gone and the offset has its colon.
    static const QRegularExpression spaced(
        QStringLiteral(R"(^(\d{4}-\d{2}-\d{2})[ T](\d{2}:\d{2}(?::\d{2}(?:\.\d+)?)?)\s*(Z|[+-]\d{2}:?\d{2})?$)"));
    const QRegularExpressionMatch match = spaced.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    QString zone = match.captured(3);
    if (zone.size() == 5)
        zone.insert(3, QLatin1Char(':'));
    const QDateTime time
        = QDateTime::fromString(match.captured(1) + QLatin1Char('T') + match.captured(2) + zone, Qt::ISODate);
    if (!time.isValid())
        return std::nullopt;
    return time;
}

// The timestamp when there is one; a listing that has none (or 0) carries its time as text only.
QDateTime programmeTime(const Json& object, const char* timestampKey, std::initializer_list<const char*> textKeys)
{
    const qint64 seconds = JsonRead::parsedInteger(object, timestampKey, 0);
    if (seconds > 0)
        return QDateTime::fromSecsSinceEpoch(seconds);
    for (const char* key : textKeys) {
        const Json* value = JsonRead::member(object, key);
        if (!value || !value->is_string())
            continue;
        if (std::optional<QDateTime> time = dateTimeOfText(JsonRead::fromUtf8(value->get_ref<const std::string&>())))
            return *time;
    }
    return QDateTime::fromSecsSinceEpoch(seconds);
}

} // namespace

QString decodeEpgText(const QString& text)
{
    if (text.isEmpty())
        return text;
    // Padded Base64 only: an unpadded reading would turn far more plain words into garbage. Characters outside
    // Latin-1 become "?", which the strict decoder refuses like any other character outside the alphabet.
    if (text.size() % 4 != 0)
        return text;
    const auto decoded = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (decoded.decodingStatus != QByteArray::Base64DecodingStatus::Ok)
        return text;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString result = utf8.decode(decoded.decoded);
    if (utf8.hasError())
        return text;
    // A short plain title ("Film") can read as Base64 of bytes that are no text at all; a title or description
    // holds no control characters but line breaks and tabs.
    const bool controls = std::any_of(result.begin(), result.end(),
        [](QChar c) { return c.category() == QChar::Other_Control && c != u'\n' && c != u'\r' && c != u'\t'; });
    return controls ? text : result;
}

EpgProgram EpgProgram::fromJson(const Json& object)
{
    if (!object.is_object())
        throw JsonReadError(QStringLiteral("Invalid provider data: programme is not an object"));
    EpgProgram program;
    program.id = JsonRead::textForm(object, "id");
    program.title = decodeEpgText(JsonRead::textForm(object, "title"));
    program.description = decodeEpgText(JsonRead::textForm(object, "description"));
    program.start = programmeTime(object, "start_timestamp", { "start" });
    program.end = programmeTime(object, "stop_timestamp", { "stop", "end" });
    return program;
}

bool EpgProgram::isAiring(const QDateTime& now) const
{
    return now > start && now < end;
}

bool EpgProgram::isAiring() const
{
    return isAiring(Clock::system().now());
}

double EpgProgram::progress(const QDateTime& now) const
{
    if (!isAiring(now))
        return 0.0;
    const qint64 elapsed = start.secsTo(now);
    const qint64 length = std::clamp<qint64>(start.secsTo(end), 1, 999'999);
    return double(elapsed) / double(length);
}

double EpgProgram::progress() const
{
    return progress(Clock::system().now());
}

std::chrono::milliseconds EpgProgram::duration() const
{
    return std::chrono::milliseconds(start.msecsTo(end));
}

QString EpgProgram::timeRangeLabel() const
{
    const QString format = QStringLiteral("HH:mm");
    return start.toLocalTime().toString(format) + QStringLiteral(" - ") + end.toLocalTime().toString(format);
}
