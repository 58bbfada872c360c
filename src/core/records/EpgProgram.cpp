#include "core/records/EpgProgram.h"

#include "platform/Clock.h"

#include <QStringDecoder>

#include <algorithm>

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
    return result;
}

EpgProgram EpgProgram::fromJson(const Json& object)
{
    if (!object.is_object())
        throw JsonReadError(QStringLiteral("Invalid provider data: programme is not an object"));
    EpgProgram program;
    program.id = JsonRead::textForm(object, "id");
    program.title = decodeEpgText(JsonRead::textForm(object, "title"));
    program.description = decodeEpgText(JsonRead::textForm(object, "description"));
    program.start = QDateTime::fromSecsSinceEpoch(JsonRead::parsedInteger(object, "start_timestamp", 0));
    program.end = QDateTime::fromSecsSinceEpoch(JsonRead::parsedInteger(object, "stop_timestamp", 0));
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
