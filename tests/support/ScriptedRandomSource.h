#pragma once

#include "platform/RandomSource.h"

#include <QList>

// A random source that hands out the byte strings a test queued, each to the first draw of its length, so a whole
// exchange can be replayed with known nonces, secrets and tokens. A draw of a length nothing was queued for fails
// and is counted.
class ScriptedRandomSource : public RandomSource
{
public:
    void queue(const QByteArray& bytes) { m_queued.append(bytes); }
    bool allDrawn() const { return m_queued.isEmpty(); }
    int unscriptedDraws() const { return m_unscripted; }

    std::optional<QByteArray> secureRandomBytes(int n) override
    {
        for (qsizetype i = 0; i < m_queued.size(); ++i) {
            if (m_queued.at(i).size() == n)
                return m_queued.takeAt(i);
        }
        ++m_unscripted;
        return std::nullopt;
    }

private:
    QList<QByteArray> m_queued;
    int m_unscripted = 0;
};
