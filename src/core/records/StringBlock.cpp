#include "core/records/StringBlock.h"

#include <cstring>
#include <utility>

namespace {

// Converters that keep no state between pieces (each piece is whole and valid) and keep a leading U+FEFF, as
// QString::fromUtf8 and QString::fromLatin1 do.
constexpr QStringDecoder::Flags pieceFlags = QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom;

} // namespace

StringBlock::StringBlock(qsizetype blockUnits)
    : m_blockUnits(qMax<qsizetype>(blockUnits, 16))
    , m_utf8(QStringDecoder::Utf8, pieceFlags)
    , m_latin1(QStringDecoder::Latin1, pieceFlags)
{
}

QString StringBlock::addUtf8(QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return QString::fromUtf8(bytes); // keeps null and empty apart
    return decode(bytes, m_utf8);
}

QString StringBlock::addLatin1(QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return QString::fromLatin1(bytes);
    return decode(bytes, m_latin1);
}

QString StringBlock::decode(QByteArrayView bytes, QStringDecoder& decoder)
{
    // Decoded UTF-8 or Latin-1 never takes more UTF-16 units than it has bytes.
    char16_t* start = room(bytes.size());
    if (!start)
        return decoder.decode(bytes);
    QChar* end = decoder.appendToBuffer(reinterpret_cast<QChar*>(start), bytes);
    return share(start, reinterpret_cast<char16_t*>(end) - start);
}

QString StringBlock::add(QStringView text)
{
    if (text.isEmpty())
        return QString(text.data(), 0); // keeps null and empty apart
    char16_t* start = room(text.size());
    if (!start)
        return text.toString();
    std::memcpy(start, text.utf16(), size_t(text.size()) * sizeof(char16_t));
    return share(start, text.size());
}

char16_t* StringBlock::room(qsizetype units)
{
    // A text longer than an eighth of a block would waste too much of one it does not fit in.
    if (units > m_blockUnits / 8)
        return nullptr;
    if (m_block.isNull() || m_used + units + 1 > m_block.size()) {
        // The full block stays alive while any of its strings does.
        m_block = QString(m_blockUnits, Qt::Uninitialized);
        m_used = 0;
    }
    // Written through the raw pointer: m_block itself is shared with the strings already handed out, which
    // only ever read their own parts of it, so the free rest is written without copying the block.
    return m_block.data_ptr().data() + m_used;
}

QString StringBlock::share(char16_t* start, qsizetype size)
{
    start[size] = u'\0';
    m_used = (start - m_block.data_ptr().data()) + size + 1;
    QString::DataPointer shared = m_block.data_ptr(); // one more reference to the block
    shared.ptr = start;
    shared.size = size;
    return QString(std::move(shared));
}

QString sharedTail(const QString& whole, qsizetype from)
{
    if (from <= 0)
        return whole;
    if (from >= whole.size())
        return QString(whole.constData() + whole.size(), 0);
    // A string without data of its own (a literal, raw data) is not known to be null-terminated: copy it.
    if (!whole.data_ptr().isMutable())
        return whole.sliced(from);
    QString::DataPointer shared = whole.data_ptr();
    shared.ptr += from;
    shared.size -= from;
    return QString(std::move(shared));
}
