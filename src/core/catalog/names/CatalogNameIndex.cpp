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

} // namespace

CatalogNameIndex CatalogNameIndex::build(sqlite3* db, const char* table)
{
    struct Named
    {
        qint64 rowid;
        int length;
        std::string words;
        std::string squashed;
    };
    std::vector<Named> named;
    SqliteStatement statement(db, QStringLiteral("SELECT rowid, clean_name FROM %1").arg(QLatin1String(table)));
    while (statement.step()) {
        sqlite3_stmt* handle = statement.handle();
        Named row;
        row.rowid = sqlite3_column_int64(handle, 0);
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(handle, 1));
        const std::string_view clean(text ? text : "", size_t(sqlite3_column_bytes(handle, 1)));
        row.length = characterCount(clean);
        row.words.reserve(clean.size());
        row.squashed.reserve(clean.size());
        for (const char raw : clean) {
            const char c = foldAscii(raw);
            row.words.push_back(c == '-' ? ' ' : c);
            if (c != ' ' && c != '-' && c != '.' && c != ':' && c != '\'')
                row.squashed.push_back(c);
        }
        named.push_back(std::move(row));
    }
    std::sort(named.begin(), named.end(),
        [](const Named& a, const Named& b) { return a.length != b.length ? a.length < b.length : a.rowid < b.rowid; });

    CatalogNameIndex index;
    index.m_rows.reserve(named.size());
    for (const Named& row : named) {
        index.m_rows.push_back(Row { row.rowid, std::uint32_t(index.m_words.size()),
            std::uint32_t(index.m_squashed.size()), std::uint32_t(row.words.size()), std::uint32_t(row.squashed.size()),
            pairMask(row.words), pairMask(row.squashed) });
        index.m_words += row.words;
        index.m_squashed += row.squashed;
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
    const std::string_view allSquashed(m_squashed);
    for (const Row& row : m_rows) {
        bool matched = false;
        if (!words.empty()) {
            const std::string_view name = allWords.substr(row.wordsAt, row.wordsLength);
            matched = std::all_of(
                words.begin(), words.end(), [&](const Needle& word) { return contains(name, row.wordsPairs, word); });
        }
        if (!matched && hasSquashed)
            matched = contains(allSquashed.substr(row.squashedAt, row.squashedLength), row.squashedPairs, squashed);
        if (!matched)
            continue;
        rowids.append(row.rowid);
        if (rowids.size() >= limit)
            break;
    }
    return rowids;
}
