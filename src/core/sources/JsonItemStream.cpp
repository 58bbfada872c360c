#include "core/sources/JsonItemStream.h"

#include "core/log/AppLog.h"

#include <QThread>

#include <algorithm>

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

bool hasContent(QByteArrayView piece)
{
    return std::any_of(piece.begin(), piece.end(), [](char c) { return !isBlank(c); });
}

} // namespace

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
    int depth = 1;
    QList<QByteArrayView> pieces;
    for (; i < size; ++i) {
        const char c = data[i];
        if (c == '"') {
            // To the closing quote; a quote after an odd number of backslashes is part of the text.
            for (++i; i < size; ++i) {
                if (data[i] == '\\')
                    ++i;
                else if (data[i] == '"')
                    break;
            }
            if (i >= size)
                return {};
        } else if (c == '[' || c == '{') {
            ++depth;
        } else if (c == ']' || c == '}') {
            if (--depth == 0)
                break;
        } else if (c == ',' && depth == 1 && i - pieceStart >= target && pieces.size() + 1 < maxPieces) {
            pieces.append(text.sliced(pieceStart, i - pieceStart));
            pieceStart = i + 1;
        }
    }
    if (i >= size || data[i] != ']')
        return {};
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
