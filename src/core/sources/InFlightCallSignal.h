#pragma once

#include <QObject>

// Tells the callers that wait on a shared call that it has ended.
class InFlightCallSignal : public QObject
{
    Q_OBJECT
Q_SIGNALS:
    void finished();
};
