#include "core/catalog/CatalogBatch.h"

#include <algorithm>

namespace {

bool isSurrogate(char16_t unit)
{
    return unit >= 0xd800 && unit < 0xe000;
}

// Appends text as UTF-8 at out[used], growing out ahead (its size is capacity, used the part written); false, with
// used unchanged, when the text holds a surrogate that is not half of a pair, whose conversion is left to SQLite so
// that it stores what it always stored.
bool appendUtf8(const QString& text, std::string& out, size_t& used)
{
    const char16_t* units = reinterpret_cast<const char16_t*>(text.utf16());
    const qsizetype count = text.size();
    if (out.size() < used + size_t(count) * 3)
        out.resize(std::max(out.size() * 2, used + size_t(count) * 3));
    char* to = out.data() + used;
    for (qsizetype i = 0; i < count; ++i) {
        const char16_t unit = units[i];
        if (unit < 0x80) {
            *to++ = char(unit);
        } else if (unit < 0x800) {
            *to++ = char(0xc0 | (unit >> 6));
            *to++ = char(0x80 | (unit & 0x3f));
        } else if (!isSurrogate(unit)) {
            *to++ = char(0xe0 | (unit >> 12));
            *to++ = char(0x80 | ((unit >> 6) & 0x3f));
            *to++ = char(0x80 | (unit & 0x3f));
        } else if (unit < 0xdc00 && i + 1 < count && units[i + 1] >= 0xdc00 && units[i + 1] < 0xe000) {
            // A pair: four bytes in place of two units, so the three bytes per unit reserved above still suffice.
            const char32_t point = 0x10000 + ((char32_t(unit) - 0xd800) << 10) + (char32_t(units[++i]) - 0xdc00);
            *to++ = char(0xf0 | (point >> 18));
            *to++ = char(0x80 | ((point >> 12) & 0x3f));
            *to++ = char(0x80 | ((point >> 6) & 0x3f));
            *to++ = char(0x80 | (point & 0x3f));
        } else {
            return false;
        }
    }
    used = size_t(to - out.data());
    return true;
}

} // namespace

void EncodedRows::addText(const QString& text)
{
    const size_t start = m_textUsed;
    if (appendUtf8(text, m_text, m_textUsed)) {
        m_cells.push_back(Cell { qint64(start), quint32(m_textUsed - start), Kind::text });
        return;
    }
    m_cells.push_back(Cell { qint64(m_wideTexts.size()), 0, Kind::wideText });
    m_wideTexts.push_back(text);
}

QVariant EncodedRows::variantOf(const Cell& cell) const
{
    switch (cell.kind) {
    case Kind::integer:
        return QVariant(cell.value);
    case Kind::text:
        return QVariant(QString::fromUtf8(textOf(cell), qsizetype(cell.length)));
    case Kind::wideText:
        return QVariant(wideTextOf(cell));
    }
    return QVariant();
}
