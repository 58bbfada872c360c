#pragma once

#include "core/catalog/names/NameMatchTerms.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <string>
#include <vector>

struct sqlite3;

// The clean names of one catalog table (live, movies or series) in the two forms a name search compares, kept
// in memory so that a search reads only the rows it answers with.
//
// A search of the table by LIKE on REPLACE(LOWER(clean_name)...) evaluates both forms on every row of the
// table, and sorts the matches by length, for each keystroke pause. Here the names are read once, when the
// table's rows change, and kept in the order of the answer (clean names shortest first, then by rowid): a
// search walks that order and stops at its limit, so a common query reads a few hundred names, and a rare one
// skips most rows on a 64-bit mask of the byte pairs each form holds before any substring test.
//
// Only the word form is kept, back to back in one buffer: the squashed form is the word form without its blanks,
// full stops, colons and apostrophes, so the squashed test reads the word form and steps over those. Kept for the
// whole session over tables of a hundred thousand names, a row costs its name's bytes and 28 more.
//
// The match is exactly the SQL one of NameMatchTerms::sqlClause: the same forms, substring tests on UTF-8
// bytes, A-Z folded to a-z on both sides (as LIKE does), and LENGTH(clean_name) in characters.
//
// Built and read on the catalog database's thread only.
class CatalogNameIndex
{
public:
    // table is "live", "movies" or "series" (a fixed name of ours, never the user's).
    static CatalogNameIndex build(sqlite3* db, const char* table);

    // The rowids of the first limit matching rows, shortest clean name first, ties by rowid.
    QList<qint64> match(const NameMatchTerms& terms, int limit) const;

    qsizetype size() const { return qsizetype(m_rows.size()); }

private:
    struct Row
    {
        qint64 rowid;
        std::uint64_t wordsPairs;
        std::uint64_t squashedPairs;
    };

    std::vector<Row> m_rows;
    // Where each row's word form ends in m_words; it starts where the previous row's ends.
    std::vector<std::uint32_t> m_wordsEnds;
    std::string m_words; // every row's word form, back to back
};
