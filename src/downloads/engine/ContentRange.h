#pragma once

#include <QByteArray>

#include <optional>

// The "Content-Range: bytes <first>-<last>/<total>" header of a 206 answer ("*" for an unknown total).
struct ContentRange
{
    qint64 first = 0;
    qint64 last = 0;
    std::optional<qint64> total;

    // Nothing when the header is missing or not of that form.
    static std::optional<ContentRange> parse(const QByteArray& header);
    // The whole size named by the "bytes */<total>" of a 416 answer; nothing for any other form.
    static std::optional<qint64> unsatisfiedTotal(const QByteArray& header);
};
