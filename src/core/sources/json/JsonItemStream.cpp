#include "core/sources/json/JsonItemStream.h"

#include "core/log/AppLog.h"

#include <QThread>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

void reportSkippedJsonItems(qsizetype skipped, qsizetype total)
{
    AppLog::log(QStringLiteral("xtream"), QStringLiteral("skipped %1 malformed of %2 items").arg(skipped).arg(total));
}

namespace {

// The events of a pass that only checks the syntax: nothing is kept. The library's parser holds its nesting in a
// list of its own, so a deep document costs no stack.
struct SyntaxCheck
{
    bool null() { return true; }
    bool boolean(bool) { return true; }
    bool number_integer(Json::number_integer_t) { return true; }
    bool number_unsigned(Json::number_unsigned_t) { return true; }
    bool number_float(Json::number_float_t, const Json::string_t&) { return true; }
    bool string(Json::string_t&) { return true; }
    bool binary(Json::binary_t&) { return true; }
    bool start_object(std::size_t) { return true; }
    bool key(Json::string_t&) { return true; }
    bool end_object() { return true; }
    bool start_array(std::size_t) { return true; }
    bool end_array() { return true; }
    template <typename Exception> bool parse_error(std::size_t, const std::string&, const Exception& error)
    {
        throw error;
    }
};

} // namespace

void checkJsonSyntax(QByteArrayView utf8)
{
    SyntaxCheck check;
    Json::sax_parse(utf8.begin(), utf8.end(), &check);
}

namespace JsonItemStreamDetail {

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The first '"' or '\\' at or after from, or size when there is none. Strings make up most of a provider's list
// (names, addresses, plots), and the scan for their ends is most of the time spent cutting it: eight bytes are
// tested at a time. In a word read low byte first, the lowest byte flagged by the zero-byte test is always a true
// match (a false flag only follows a true one).
qsizetype findQuoteOrBackslash(const char* data, qsizetype from, qsizetype size)
{
    if constexpr (std::endian::native == std::endian::little) {
        constexpr std::uint64_t ones = 0x0101010101010101u;
        constexpr std::uint64_t highs = 0x8080808080808080u;
        for (; from + 8 <= size; from += 8) {
            std::uint64_t word = 0;
            std::memcpy(&word, data + from, sizeof word);
            const std::uint64_t quotes = word ^ (ones * '"');
            const std::uint64_t backslashes = word ^ (ones * '\\');
            const std::uint64_t found
                = ((quotes - ones) & ~quotes & highs) | ((backslashes - ones) & ~backslashes & highs);
            if (found != 0)
                return from + std::countr_zero(found) / 8;
        }
    }
    while (from < size && data[from] != '"' && data[from] != '\\')
        ++from;
    return from;
}

#if defined(__SSE2__)
// What the scan looks for in a block of 64 bytes, one bit per byte, the first byte lowest.
struct BlockMasks
{
    std::uint64_t quotes = 0;
    std::uint64_t backslashes = 0;
    std::uint64_t marks = 0; // brackets, braces and commas
};

BlockMasks blockMasks(const char* block)
{
    BlockMasks masks;
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    const __m128i comma = _mm_set1_epi8(',');
    // "[" and "]" are "{" and "}" with bit 0x20 clear, and no other byte becomes either with it set.
    const __m128i lowerCase = _mm_set1_epi8(0x20);
    const __m128i openBrace = _mm_set1_epi8('{');
    const __m128i closeBrace = _mm_set1_epi8('}');
    for (int part = 0; part < 4; ++part) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * part));
        const __m128i folded = _mm_or_si128(bytes, lowerCase);
        const auto bits = [](__m128i matches) { return std::uint64_t(std::uint16_t(_mm_movemask_epi8(matches))); };
        const int shift = 16 * part;
        masks.quotes |= bits(_mm_cmpeq_epi8(bytes, quote)) << shift;
        masks.backslashes |= bits(_mm_cmpeq_epi8(bytes, backslash)) << shift;
        masks.marks
            |= bits(_mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(folded, openBrace), _mm_cmpeq_epi8(folded, closeBrace)),
                   _mm_cmpeq_epi8(bytes, comma)))
            << shift;
    }
    return masks;
}

// The characters that a backslash escapes in the block: the second, fourth, ... after the start of each run of
// backslashes, and the one after a run of odd length. escaped says whether the block's first character is
// escaped (the last block ended in such a run), and comes back saying it for the next block. Runs that start on
// even and on odd bits are told apart with one addition, whose carry out is the next block's escaped bit.
std::uint64_t escapedCharacters(std::uint64_t backslashes, bool& escaped)
{
    constexpr std::uint64_t evenBits = 0x5555555555555555u;
    const std::uint64_t carried = escaped ? 1 : 0;
    backslashes &= ~carried; // an escaped backslash escapes nothing
    const std::uint64_t followsBackslash = (backslashes << 1) | carried;
    const std::uint64_t oddStarts = backslashes & ~evenBits & ~followsBackslash;
    std::uint64_t evenStarts = 0;
    escaped = __builtin_add_overflow(oddStarts, backslashes, &evenStarts);
    return (evenBits ^ (evenStarts << 1)) & followsBackslash;
}

// Each bit set where an odd number of bits are set at or below it: inside a string, from its opening quote up to
// (not including) its closing one.
std::uint64_t prefixXor(std::uint64_t bits)
{
    bits ^= bits << 1;
    bits ^= bits << 2;
    bits ^= bits << 4;
    bits ^= bits << 8;
    bits ^= bits << 16;
    bits ^= bits << 32;
    return bits;
}
#endif

bool hasContent(QByteArrayView piece)
{
    return std::any_of(piece.begin(), piece.end(), [](char c) { return !isBlank(c); });
}

} // namespace

JsonListScan::Stop JsonListScan::next(const char* data, qsizetype& i, qsizetype to)
{
    // Kept in locals: stores through this could alias the text, which would make every byte reload them.
    int depth = m_depth;
    bool inString = m_inString;
    bool escaped = m_escaped;
    qsizetype at = i;
    Stop stop = Stop::runEnd;
#if defined(__SSE2__)
    // Sixty-four bytes at a time while that many are left, the rest below one by one.
    while (stop == Stop::runEnd && at + 64 <= to) {
        const BlockMasks masks = blockMasks(data + at);
        const std::uint64_t escapedChars = escapedCharacters(masks.backslashes, escaped);
        const std::uint64_t quotes = masks.quotes & ~escapedChars;
        const std::uint64_t strings = prefixXor(quotes) ^ (inString ? ~std::uint64_t(0) : 0);
        for (std::uint64_t marks = masks.marks & ~strings; marks != 0; marks &= marks - 1) {
            const int bit = std::countr_zero(marks);
            const char c = data[at + bit];
            if (c == '[' || c == '{') {
                ++depth;
            } else if (c == ']' || c == '}') {
                if (--depth == 0)
                    stop = c == ']' ? Stop::listEnd : Stop::notList;
            } else if (depth == 1) {
                stop = Stop::comma;
            }
            if (stop != Stop::runEnd) {
                // A comma or bracket outside any string: no string open, nothing escaped after it.
                at += bit;
                inString = false;
                escaped = false;
                break;
            }
        }
        if (stop != Stop::runEnd)
            break;
        inString = (strings >> 63) != 0;
        at += 64;
    }
    if (stop != Stop::runEnd) {
        m_depth = depth;
        m_inString = inString;
        m_escaped = escaped;
        i = at;
        return stop;
    }
#endif
    while (at < to) {
        if (inString) {
            if (escaped) {
                // The character after a backslash is part of the text, a quote too.
                escaped = false;
                ++at;
                continue;
            }
            at = findQuoteOrBackslash(data, at, to);
            if (at >= to)
                break;
            if (data[at] == '\\')
                escaped = true;
            else
                inString = false;
            ++at;
            continue;
        }
        const char c = data[at];
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            ++depth;
        } else if (c == ']' || c == '}') {
            if (--depth == 0) {
                stop = c == ']' ? Stop::listEnd : Stop::notList;
                break;
            }
        } else if (c == ',' && depth == 1) {
            stop = Stop::comma;
            break;
        }
        ++at;
    }
    m_depth = depth;
    m_inString = inString;
    m_escaped = escaped;
    i = std::min(at, to);
    return stop;
}

QList<QByteArrayView> cutJsonList(QByteArrayView text, qsizetype minPieceBytes, int maxPieces)
{
    const qsizetype size = text.size();
    if (maxPieces < 2 || size < 2 * minPieceBytes)
        return {};
    const qsizetype target = std::max(minPieceBytes, size / maxPieces);
    const char* data = text.data();
    qsizetype i = 0;
    while (i < size && isBlank(data[i]))
        ++i;
    if (i == size || data[i] != '[')
        return {};
    qsizetype pieceStart = ++i;
    JsonListScan scan;
    QList<QByteArrayView> pieces;
    while (true) {
        const JsonListScan::Stop stop = scan.next(data, i, size);
        if (stop == JsonListScan::Stop::listEnd)
            break;
        if (stop != JsonListScan::Stop::comma)
            return {};
        if (i - pieceStart >= target && pieces.size() + 1 < maxPieces) {
            pieces.append(text.sliced(pieceStart, i - pieceStart));
            pieceStart = i + 1;
        }
        ++i;
    }
    pieces.append(text.sliced(pieceStart, i - pieceStart));
    for (++i; i < size; ++i) {
        if (!isBlank(data[i]))
            return {};
    }
    if (pieces.size() < 2 || !std::all_of(pieces.begin(), pieces.end(), hasContent))
        return {};
    return pieces;
}

QThreadPool& pieceReaderPool()
{
    static QThreadPool* pool = [] {
        auto* created = new QThreadPool;
        created->setMaxThreadCount(std::clamp(QThread::idealThreadCount() - 1, 1, 4));
        return created;
    }();
    return *pool;
}

} // namespace JsonItemStreamDetail
