#include "core/sources/JsonItemStream.h"

#include "core/log/AppLog.h"

#include <QThread>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

void reportSkippedJsonItems(qsizetype skipped, qsizetype total)
{
    AppLog::log(QStringLiteral("xtream"), QStringLiteral("skipped %1 malformed of %2 items").arg(skipped).arg(total));
}

namespace JsonItemStreamDetail {

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The first '"' or '\\' at or after from, or size when there is none. Strings make up most of a provider's list
// (names, addresses, plots), and the scan for their ends is most of the time spent cutting it: eight bytes are
// tested at a time. In a word read low byte first, the lowest byte flagged by the zero-byte test is always a true
// match (a false flag only follows a true one).
qsizetype findQuoteOrBackslash(const char* data, qsizetype from, qsizetype size)
{
    if constexpr (std::endian::native == std::endian::little) {
        constexpr std::uint64_t ones = 0x0101010101010101u;
        constexpr std::uint64_t highs = 0x8080808080808080u;
        for (; from + 8 <= size; from += 8) {
            std::uint64_t word = 0;
            std::memcpy(&word, data + from, sizeof word);
            const std::uint64_t quotes = word ^ (ones * '"');
            const std::uint64_t backslashes = word ^ (ones * '\\');
            const std::uint64_t found
                = ((quotes - ones) & ~quotes & highs) | ((backslashes - ones) & ~backslashes & highs);
            if (found != 0)
                return from + std::countr_zero(found) / 8;
        }
    }
    while (from < size && data[from] != '"' && data[from] != '\\')
        ++from;
    return from;
}

bool hasContent(QByteArrayView piece)
{
    return std::any_of(piece.begin(), piece.end(), [](char c) { return !isBlank(c); });
}

} // namespace

JsonListScan::Stop JsonListScan::next(const char* data, qsizetype& i, qsizetype to)
{
    // Kept in locals: stores through this could alias the text, which would make every byte reload them.
    int depth = m_depth;
    bool inString = m_inString;
    bool escaped = m_escaped;
    qsizetype at = i;
    Stop stop = Stop::runEnd;
    while (at < to) {
        if (inString) {
            if (escaped) {
                // The character after a backslash is part of the text, a quote too.
                escaped = false;
                ++at;
                continue;
            }
            at = findQuoteOrBackslash(data, at, to);
            if (at >= to)
                break;
            if (data[at] == '\\')
                escaped = true;
            else
                inString = false;
            ++at;
            continue;
        }
        const char c = data[at];
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            ++depth;
        } else if (c == ']' || c == '}') {
            if (--depth == 0) {
                stop = c == ']' ? Stop::listEnd : Stop::notList;
                break;
            }
        } else if (c == ',' && depth == 1) {
            stop = Stop::comma;
            break;
        }
        ++at;
    }
    m_depth = depth;
    m_inString = inString;
    m_escaped = escaped;
    i = std::min(at, to);
    return stop;
}

QList<QByteArrayView> cutJsonList(QByteArrayView text, qsizetype minPieceBytes, int maxPieces)
{
    const qsizetype size = text.size();
    if (maxPieces < 2 || size < 2 * minPieceBytes)
        return {};
    const qsizetype target = std::max(minPieceBytes, size / maxPieces);
    const char* data = text.data();
    qsizetype i = 0;
    while (i < size && isBlank(data[i]))
        ++i;
    if (i == size || data[i] != '[')
        return {};
    qsizetype pieceStart = ++i;
    JsonListScan scan;
    QList<QByteArrayView> pieces;
    while (true) {
        const JsonListScan::Stop stop = scan.next(data, i, size);
        if (stop == JsonListScan::Stop::listEnd)
            break;
        if (stop != JsonListScan::Stop::comma)
            return {};
        if (i - pieceStart >= target && pieces.size() + 1 < maxPieces) {
            pieces.append(text.sliced(pieceStart, i - pieceStart));
            pieceStart = i + 1;
        }
        ++i;
    }
    pieces.append(text.sliced(pieceStart, i - pieceStart));
    for (++i; i < size; ++i) {
        if (!isBlank(data[i]))
            return {};
    }
    if (pieces.size() < 2 || !std::all_of(pieces.begin(), pieces.end(), hasContent))
        return {};
    return pieces;
}

QThreadPool& pieceReaderPool()
{
    static QThreadPool* pool = [] {
        auto* created = new QThreadPool;
        created->setMaxThreadCount(std::clamp(QThread::idealThreadCount() - 1, 1, 4));
        return created;
    }();
    return *pool;
}

} // namespace JsonItemStreamDetail
