/*
 * Reads two forms of the Content-Range header with anchored patterns, so stray text around the
 * value rejects the whole header. Both functions return nothing instead of throwing when the text
 * does not fit.
 */
#include "downloads/engine/ContentRange.h"

#include <QRegularExpression>

std::optional<ContentRange> ContentRange::parse(const QByteArray& header)
{
    static const QRegularExpression form(
        QStringLiteral("^\\s*bytes\\s+(\\d+)-(\\d+)/(\\d+|\\*)\\s*$"), QRegularExpression::CaseInsensitiveOption);
    const auto match = form.match(QString::fromLatin1(header));
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    ContentRange range;
    bool firstOk = false;
    bool lastOk = false;
    range.first = match.captured(1).toLongLong(&firstOk);
    range.last = match.captured(2).toLongLong(&lastOk);
    // The pattern accepts more digits than a qint64 holds, hence the ok flags. Both ends are
    // inclusive: "bytes 100-199/1000" covers 100 bytes.
    if (!firstOk || !lastOk || range.last < range.first) {
        return std::nullopt;
    }
    if (match.captured(3) != QLatin1String("*")) {
        bool totalOk = false;
        const qint64 total = match.captured(3).toLongLong(&totalOk);
        // A total too large for qint64 stays empty, just like "*", since the range itself is still
        // usable.
        if (totalOk) {
            range.total = total;
        }
    }
    return range;
}

std::optional<qint64> ContentRange::unsatisfiedTotal(const QByteArray& header)
{
    static const QRegularExpression form(
        QStringLiteral("^\\s*bytes\\s+\\*/(\\d+)\\s*$"), QRegularExpression::CaseInsensitiveOption);
    const auto match = form.match(QString::fromLatin1(header));
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    bool totalOk = false;
    const qint64 total = match.captured(1).toLongLong(&totalOk);
    return totalOk ? std::optional<qint64>(total) : std::nullopt;
}
