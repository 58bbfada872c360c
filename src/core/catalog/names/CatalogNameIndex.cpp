#include "core/catalog/names/CatalogNameIndex.h"

#include "core/catalog/sqlite/SqliteStatement.h"

#include <sqlite3.h>

#include <algorithm>
#include <string_view>

namespace {

char foldAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

std::uint64_t pairMask(std::string_view text)
{
    std::uint64_t mask = 0;
    for (size_t i = 1; i < text.size(); ++i) {
        const unsigned pair = (unsigned(std::uint8_t(text[i - 1])) << 8) | std::uint8_t(text[i]);
        mask |= std::uint64_t(1) << ((pair * 2654435761u) >> 26);
    }
    return mask;
}

// LENGTH() of a text: its characters up to the first NUL.
int characterCount(std::string_view utf8)
{
    int count = 0;
    for (const char c : utf8) {
        if (c == '\0')
            break;
        if ((std::uint8_t(c) & 0xC0) != 0x80)
            ++count;
    }
    return count;
}

struct Needle
{
    std::string text;
    std::uint64_t pairs = 0;
};

Needle needleOf(const QString& text)
{
    Needle needle;
    needle.text = text.toStdString();
    for (char& c : needle.text)
        c = foldAscii(c);
    needle.pairs = pairMask(needle.text);
    return needle;
}

bool contains(std::string_view haystack, std::uint64_t haystackPairs, const Needle& needle)
{
    if ((needle.pairs & ~haystackPairs) != 0)
        return false;
    return haystack.find(needle.text) != std::string_view::npos;
}

// What the squashed form leaves out of the word form (whose hyphens are blanks already).
bool squashedOut(char c)
{
    return c == ' ' || c == '.' || c == ':' || c == '\'';
}

std::uint64_t squashedPairMask(std::string_view words)
{
    std::string squashed;
    squashed.reserve(words.size());
    for (const char c : words) {
        if (!squashedOut(c))
            squashed.push_back(c);
    }
    return pairMask(squashed);
}

// Whether the squashed form of words contains the needle: a substring test on the word form that steps over
// what the squashed form leaves out. The needle holds a-z and 0-9 only, so a match never starts on such a byte.
bool squashedContains(std::string_view words, std::uint64_t squashedPairs, const Needle& needle)
{
    if ((needle.pairs & ~squashedPairs) != 0)
        return false;
    const std::string_view wanted(needle.text);
    for (size_t start = words.find(wanted.front()); start != std::string_view::npos;
         start = words.find(wanted.front(), start + 1)) {
        size_t at = start;
        size_t matched = 0;
        while (at < words.size() && matched < wanted.size()) {
            if (squashedOut(words[at])) {
                ++at;
            } else if (words[at] == wanted[matched]) {
                ++at;
                ++matched;
            } else {
                break;
            }
        }
        if (matched == wanted.size())
            return true;
    }
    return false;
}

} // namespace

CatalogNameIndex CatalogNameIndex::build(sqlite3* db, const char* table)
{
    // Read in table order into one buffer, then laid out again in the answer's order: no text of its own per
    // name, even while building.
    struct Named
    {
        qint64 rowid;
        int length;
        std::uint32_t at;
        std::uint32_t size;
    };
    std::vector<Named> named;
    std::string read;
    SqliteStatement statement(db, QStringLiteral("SELECT rowid, clean_name FROM %1").arg(QLatin1String(table)));
    while (statement.step()) {
        sqlite3_stmt* handle = statement.handle();
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(handle, 1));
        const std::string_view clean(text ? text : "", size_t(sqlite3_column_bytes(handle, 1)));
        named.push_back(Named { sqlite3_column_int64(handle, 0), characterCount(clean), std::uint32_t(read.size()),
            std::uint32_t(clean.size()) });
        for (const char raw : clean) {
            const char c = foldAscii(raw);
            read.push_back(c == '-' ? ' ' : c);
        }
    }
    std::sort(named.begin(), named.end(),
        [](const Named& a, const Named& b) { return a.length != b.length ? a.length < b.length : a.rowid < b.rowid; });

    CatalogNameIndex index;
    index.m_rows.reserve(named.size());
    index.m_wordsEnds.reserve(named.size());
    index.m_words.reserve(read.size());
    for (const Named& row : named) {
        const std::string_view words = std::string_view(read).substr(row.at, row.size);
        index.m_words += words;
        index.m_wordsEnds.push_back(std::uint32_t(index.m_words.size()));
        index.m_rows.push_back(Row { row.rowid, pairMask(words), squashedPairMask(words) });
    }
    return index;
}

QList<qint64> CatalogNameIndex::match(const NameMatchTerms& terms, int limit) const
{
    std::vector<Needle> words;
    for (const QString& word : terms.words)
        words.push_back(needleOf(word));
    // With neither words nor a squashed form, the clause is the normalised text as one word.
    if (terms.matchesEverything())
        words.push_back(needleOf(terms.normalised));
    // The longest word rejects most rows first.
    std::sort(
        words.begin(), words.end(), [](const Needle& a, const Needle& b) { return a.text.size() > b.text.size(); });
    const bool hasSquashed = !terms.squashed.isEmpty();
    const Needle squashed = needleOf(terms.squashed);

    QList<qint64> rowids;
    if (limit <= 0)
        return rowids;
    const std::string_view allWords(m_words);
    std::uint32_t start = 0;
    for (size_t i = 0; i < m_rows.size(); ++i) {
        const Row& row = m_rows[i];
        const std::string_view name = allWords.substr(start, m_wordsEnds[i] - start);
        start = m_wordsEnds[i];
        bool matched = false;
        if (!words.empty()) {
            matched = std::all_of(
                words.begin(), words.end(), [&](const Needle& word) { return contains(name, row.wordsPairs, word); });
        }
        if (!matched && hasSquashed)
            matched = squashedContains(name, row.squashedPairs, squashed);
        if (!matched)
            continue;
        rowids.append(row.rowid);
        if (rowids.size() >= limit)
            break;
    }
    return rowids;
}
