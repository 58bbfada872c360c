#pragma once

#include "core/catalog/CatalogDatabase.h"
#include "core/catalog/names/CatalogNameRules.h"
#include "core/records/Movie.h"
#include "platform/LifeToken.h"

#include <QCoroTask>
#include <QSet>
#include <QString>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The catalog's movies by title key (normaliseTitleKey of the name after the name rules), so that a person's
// credits find their movies without reading and cleaning every movie of the catalog each time.
//
// The keys are made on first use and again after the movie rows or the name rules in force changed: one read of
// every movie's id and name, and the cleaning off the event loop. A lookup then reads only the rows it answers
// with. Kept for the whole session over catalogs of a hundred thousand movies, so held packed: the ids and
// names as read (IdTextRows), the keys back to back in one buffer with a sorted table into it. Event loop only.
class PersonCreditIndex
{
public:
    explicit PersonCreditIndex(CatalogDatabase& database);

    // The movies whose key is in keys, in table order, those the language filter drops left out, at most limit
    // (no limit when negative); each movie row once. Throws what the database throws, and SqliteError
    // (SQLITE_MISUSE) when the index is destroyed before the lookup ends.
    QCoro::Task<MovieList> moviesWithKeys(QSet<QString> keys, int limit);
    // Makes the keys now when the movie rows or the name rules changed since they were made (the cleaning off
    // the event loop). Throws what the database throws.
    QCoro::Task<> prepare();
    // The keys match the movie rows and the name rules in force.
    bool isCurrent() const;
    // Keys were made, current or not.
    bool holdsKeys() const { return m_keys != nullptr; }

private:
    struct Keys
    {
        // A movie's key: where it lies in keyTexts, and the movie's row in movies.
        struct Entry
        {
            quint32 keyAt;
            quint32 keyLength;
            qint32 row;
        };

        IdTextRows movies; // stream id and stored name, in table order
        std::string keyTexts; // the keys (a-z and 0-9 only) back to back
        std::vector<Entry> entries; // by key, then row
        quint64 generation = 0;
        // Held, so that a later list of rules can never take its address.
        std::shared_ptr<const CatalogNameRules::List> rules;

        std::string_view keyOf(const Entry& entry) const
        {
            return std::string_view(keyTexts).substr(entry.keyAt, entry.keyLength);
        }
    };

    QCoro::Task<std::shared_ptr<const Keys>> currentKeys();

    // Throws when the index was destroyed while a read was awaited: the read resumes into nothing of it.
    static void throwWhenGone(const LifeToken::Watch& life);

    CatalogDatabase& m_database;
    std::shared_ptr<const Keys> m_keys;
    LifeToken m_life;
};
