#pragma once

#include <QList>

#include <functional>

// Where a list of records goes while it is read, run of items by run of items, instead of being returned whole:
// the catalog sync writes each run while the next is read. Called on the thread that reads the list, one call at
// a time, in the list's order.
template <typename Record> struct RecordPieces
{
    // The records of the next run of items.
    std::function<void(QList<Record> records)> add;
    // What was handed so far counts for nothing: the list is handed again from its start (a list the piecewise
    // reader cannot read is read whole by the tree reader).
    std::function<void()> restart;
};
