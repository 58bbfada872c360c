#pragma once

#include "platform/RandomSource.h"

#include <QList>

// The system's random source, except that draws of the chosen sizes fail while they are chosen: a test picks which
// secret, nonce, id or token cannot be drawn, and heals the source to see that nothing of the failure lingers.
class FailingRandomSource : public RandomSource
{
public:
    // Every later draw of exactly n bytes fails (until heal).
    void failDrawsOf(int n) { m_failingSizes.append(n); }
    // Every draw succeeds again, and the count of failures starts over.
    void heal()
    {
        m_failingSizes.clear();
        m_failures = 0;
    }
    // Draws that failed since the last heal.
    int failures() const { return m_failures; }

    std::optional<QByteArray> secureRandomBytes(int n) override
    {
        if (m_failingSizes.contains(n)) {
            ++m_failures;
            return std::nullopt;
        }
        return RandomSource::system().secureRandomBytes(n);
    }

private:
    QList<int> m_failingSizes;
    int m_failures = 0;
};
