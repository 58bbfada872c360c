#pragma once

#include "library/search/CategoryGate.h"

#include <QStringList>

// A category gate that refuses the listed categories and records every category it was asked about.
struct RecordedGate : CategoryGate
{
    QStringList asked;
    QStringList refused;

    QCoro::Task<bool> mayOpen(QString categoryId) override
    {
        asked.append(categoryId);
        co_return !refused.contains(categoryId);
    }
};
