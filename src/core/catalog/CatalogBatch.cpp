/*
 * Encodes row texts as UTF-8 into one shared buffer and supplies the system memory that such
 * buffers grow in. addText puts each text behind the previous one and records where it lies in a
 * cell, or sets the QString aside when it cannot be encoded; variantOf turns a cell back into a
 * value. The memory functions belong together: a block has to be resized and released by its own
 * set, with the byte size it currently has.
 */
#include "core/catalog/CatalogBatch.h"

#include <algorithm>
#include <cstdlib>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace {

bool isSurrogate(char16_t unit)
{
    return unit >= 0xd800 && unit < 0xe000;
}

// Appends text as UTF-8 to out; false, with out unchanged, when the text holds a surrogate that is not half of a
// pair, whose conversion is left to SQLite so that it stores what it always stored.
bool appendUtf8(const QString& text, SystemArray<char>& out)
{
    const char16_t* units = reinterpret_cast<const char16_t*>(text.utf16());
    const qsizetype count = text.size();
    // Three bytes is the most that one unit needs, so the loop can write without checking for
    // room.
    char* const start = out.spare(size_t(count) * 3);
    char* to = start;
    for (qsizetype i = 0; i < count; ++i) {
        const char16_t unit = units[i];
        // Each range takes its shortest form: 0xE9 becomes C3 A9, 0x20AC becomes E2 82 AC, and the
        // pair D83D DE00 is point 0x1F600, written as F0 9F 98 80.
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
            // Bytes written so far lie beyond the array's size, as grow() was not called, and the
            // next text overwrites them.
            return false;
        }
    }
    out.grow(size_t(to - start));
    return true;
}

} // namespace

void* takeSystemMemory(size_t bytes)
{
#if defined(__linux__)
    void* memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED)
        throw std::bad_alloc();
    return memory;
#else
    void* memory = std::malloc(bytes);
    if (!memory)
        throw std::bad_alloc();
    return memory;
#endif
}

// The block may move, so older pointers into it are invalid afterwards. On failure the old block
// stays as it was and still belongs to the caller.
void* regrowSystemMemory(void* memory, size_t oldBytes, size_t newBytes)
{
#if defined(__linux__)
    void* moved = mremap(memory, oldBytes, newBytes, MREMAP_MAYMOVE);
    if (moved == MAP_FAILED)
        throw std::bad_alloc();
    return moved;
#else
    Q_UNUSED(oldBytes)
    void* moved = std::realloc(memory, newBytes);
    if (!moved)
        throw std::bad_alloc();
    return moved;
#endif
}

void giveBackSystemMemory(void* memory, size_t bytes)
{
#if defined(__linux__)
    munmap(memory, bytes);
#else
    Q_UNUSED(bytes)
    std::free(memory);
#endif
}

void EncodedRows::addText(const QString& text)
{
    // The cell keeps an offset, not a pointer, because the buffer can move as it grows. After
    // "ab", a text of two bytes gets value 2 and length 2.
    const size_t start = m_text.size();
    if (appendUtf8(text, m_text)) {
        m_cells.push_back(Cell { qint64(start), quint32(m_text.size() - start), Kind::text });
        return;
    }
    // Here value is the index that the text is about to get in m_wideTexts, so the cell must be
    // made before the push.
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
