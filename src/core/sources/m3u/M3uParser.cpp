#include "core/sources/m3u/M3uParser.h"

#include "core/records/fields/CountryPrefix.h"
#include "core/sources/m3u/SideBySide.h"
#include "platform/process/HugePages.h"

#include <QStringDecoder>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <atomic>
#include <cstring>
#include <iterator>
#include <memory>
#include <numeric>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

// The text's code units: UTF-16 for decoded text, bytes in UTF-8 or Latin-1 otherwise. Everything the parser
// looks for ("#", ",", "=", quotes, line feeds, ASCII key characters) is ASCII, and in UTF-8 an ASCII byte is
// never part of a longer character, so scanning the units finds exactly what scanning the characters would.
template <typename Unit> class Units
{
public:
    using View = std::basic_string_view<Unit>;

    explicit Units(TextEncoding encoding = TextEncoding::utf8)
        : m_encoding(encoding)
    {
    }

    // A kept piece as a string. Byte-order marks at its start are dropped (a playlist pasted together from
    // several files carries them in the middle), in both readers alike.
    QString string(View view) const
    {
        view = kept(view);
        if constexpr (std::is_same_v<Unit, char16_t>)
            return QString(reinterpret_cast<const QChar*>(view.data()), qsizetype(view.size()));
        else
            return decodeText(QByteArrayView(view.data(), qsizetype(view.size())), m_encoding);
    }

    static qsizetype find(View view, Unit unit, qsizetype from)
    {
        if constexpr (std::is_same_v<Unit, char16_t>) {
            return QStringView(view.data(), qsizetype(view.size())).indexOf(QChar(unit), from);
        } else {
            if (from >= qsizetype(view.size()))
                return -1;
            const void* found = std::memchr(view.data() + from, unit, view.size() - size_t(from));
            return found ? static_cast<const char*>(found) - view.data() : -1;
        }
    }

    // White space as QChar::isSpace reads it, and byte-order marks (invisible, and left in the middle of
    // playlists pasted together from several files), trimmed off both ends: a line holding only a mark is
    // empty, never an entry's address.
    View trimmed(View view) const
    {
        view = skipLeadingSpaceAndMarks(view);
        while (!view.empty()) {
            qsizetype length = spaceAtEnd(view);
            if (length == 0)
                length = byteOrderMarkAtEnd(view);
            if (length == 0)
                break;
            view.remove_suffix(size_t(length));
        }
        return view;
    }

    View skipLeadingSpaceAndMarks(View view) const
    {
        while (!view.empty()) {
            qsizetype length = spaceAtStart(view);
            if (length == 0)
                length = byteOrderMarkAtStart(view);
            if (length == 0)
                break;
            view.remove_prefix(size_t(length));
        }
        return view;
    }

    // The piece without the byte-order marks at its start, as string keeps it.
    View kept(View view) const
    {
        while (!view.empty()) {
            const qsizetype mark = byteOrderMarkAtStart(view);
            if (mark == 0)
                break;
            view.remove_prefix(size_t(mark));
        }
        return view;
    }

    TextEncoding encoding() const { return m_encoding; }

private:
    static bool isAsciiSpace(unsigned unit) { return unit == 0x20 || (unit >= 0x09 && unit <= 0x0D); }

    // The code point of the UTF-8 sequence of the given length at data (already validated).
    static char32_t utf8CodePoint(const char* data, qsizetype length)
    {
        const auto* bytes = reinterpret_cast<const unsigned char*>(data);
        char32_t point = bytes[0] & (0x7F >> length);
        for (qsizetype i = 1; i < length; ++i)
            point = (point << 6) | (bytes[i] & 0x3F);
        return point;
    }

    static qsizetype utf8Length(unsigned char lead) { return lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4; }

    qsizetype spaceAtStart(View view) const
    {
        const auto first = std::make_unsigned_t<Unit>(view.front());
        if (first < 0x80)
            return isAsciiSpace(first) ? 1 : 0;
        if constexpr (std::is_same_v<Unit, char16_t>) {
            return QChar::isSpace(char32_t(first)) ? 1 : 0;
        } else {
            if (m_encoding == TextEncoding::latin1)
                return QChar::isSpace(char32_t(first)) ? 1 : 0;
            const qsizetype length = utf8Length(first);
            if (length > qsizetype(view.size()))
                return 0;
            return QChar::isSpace(utf8CodePoint(view.data(), length)) ? length : 0;
        }
    }

    qsizetype spaceAtEnd(View view) const
    {
        const auto last = std::make_unsigned_t<Unit>(view.back());
        if (last < 0x80)
            return isAsciiSpace(last) ? 1 : 0;
        if constexpr (std::is_same_v<Unit, char16_t>) {
            return QChar::isSpace(char32_t(last)) ? 1 : 0;
        } else {
            if (m_encoding == TextEncoding::latin1)
                return QChar::isSpace(char32_t(last)) ? 1 : 0;
            qsizetype start = qsizetype(view.size()) - 1;
            while (start > 0 && (static_cast<unsigned char>(view[size_t(start)]) & 0xC0) == 0x80)
                --start;
            const qsizetype length = qsizetype(view.size()) - start;
            return QChar::isSpace(utf8CodePoint(view.data() + start, length)) ? length : 0;
        }
    }

    qsizetype byteOrderMarkAtStart(View view) const
    {
        if constexpr (std::is_same_v<Unit, char16_t>) {
            return view.front() == u'\uFEFF' ? 1 : 0;
        } else {
            return m_encoding == TextEncoding::utf8 && view.substr(0, 3) == std::string_view("\xEF\xBB\xBF") ? 3 : 0;
        }
    }

    qsizetype byteOrderMarkAtEnd(View view) const
    {
        if constexpr (std::is_same_v<Unit, char16_t>) {
            return view.back() == u'\uFEFF' ? 1 : 0;
        } else {
            return m_encoding == TextEncoding::utf8 && view.size() >= 3
                    && view.substr(view.size() - 3) == std::string_view("\xEF\xBB\xBF")
                ? 3
                : 0;
        }
    }

    TextEncoding m_encoding;
};

bool isKeyUnit(unsigned u)
{
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_' || u == '-';
}

template <typename Unit> struct Attributes
{
    std::basic_string_view<Unit> group;
    std::basic_string_view<Unit> logo;
    std::basic_string_view<Unit> tvgId;
    std::basic_string_view<Unit> tvgCountry;
};

template <typename Unit> bool equalsAscii(std::basic_string_view<Unit> view, std::string_view ascii)
{
    if (view.size() != ascii.size())
        return false;
    for (size_t i = 0; i < ascii.size(); ++i) {
        if (view[i] != Unit(ascii[i]))
            return false;
    }
    return true;
}

// Whether the "=" at equals is followed by the quote that opens a value.
template <typename Unit> bool opensQuotedValue(std::basic_string_view<Unit> line, size_t equals)
{
    return equals + 1 < line.size() && (line[equals + 1] == Unit('"') || line[equals + 1] == Unit('\''));
}

// The comma that ends the duration and attribute list of an "#EXTINF" line: the first one that is not inside a
// quoted value (any ="..." or ='...', with a key or without). Titles may hold commas ("Movie, The (2001)",
// "Chaîne Généraliste, Le Film"), attribute values too ("News, World"). Some playlist writers quote values with
// single quotes; a comma inside one must not start the title either.
template <typename Unit> size_t titleComma(std::basic_string_view<Unit> line)
{
    using View = std::basic_string_view<Unit>;
    size_t pos = 0;
    while (true) {
        const size_t comma = line.find(Unit(','), pos);
        if (comma == View::npos)
            return View::npos;
        size_t value = line.find(Unit('='), pos);
        while (value != View::npos && value < comma && !opensQuotedValue(line, value))
            value = line.find(Unit('='), value + 1);
        if (value == View::npos || comma < value)
            return comma;
        const size_t close = line.find(line[value + 1], value + 2);
        if (close == View::npos)
            return comma; // an unclosed quote opens no value
        pos = close + 1;
    }
}

// The position of the first a or b at or after from, or npos.
template <typename Unit> size_t findEither(std::basic_string_view<Unit> view, size_t from, Unit a, Unit b)
{
    size_t i = from;
    const size_t size = view.size();
#if defined(__SSE2__)
    if constexpr (std::is_same_v<Unit, char>) {
        const __m128i first = _mm_set1_epi8(a);
        const __m128i second = _mm_set1_epi8(b);
        for (; i + 16 <= size; i += 16) {
            const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(view.data() + i));
            const int found
                = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(chunk, first), _mm_cmpeq_epi8(chunk, second)));
            if (found != 0)
                return i + size_t(__builtin_ctz(unsigned(found)));
        }
    }
#endif
    for (; i < size; ++i) {
        if (view[i] == a || view[i] == b)
            return i;
    }
    return std::basic_string_view<Unit>::npos;
}

// The title comma (as titleComma finds it) and the attributes of an "#EXTINF" line, in one walk. Attributes are
// every key="value" (or key='value') pair of the line, as the pattern ([\w-]+)=(?:"([^"]*)"|'([^']*)') finds them
// from left to right (a later duplicate wins). Both walks step from one quoted value to the next alike as long as
// every value has a key, so the comma is the first one seen outside them; a value without a key (="..." right
// after a blank) is read differently by the two, and such a line takes titleComma's own walk for its comma.
template <typename Unit> struct InfoLine
{
    size_t comma = std::basic_string_view<Unit>::npos;
    Attributes<Unit> attributes;
};

template <typename Unit> InfoLine<Unit> scanInfoLine(std::basic_string_view<Unit> line)
{
    using View = std::basic_string_view<Unit>;
    InfoLine<Unit> info;
    bool commaKnown = false;
    size_t pos = 0;
    while (true) {
        // The next "=\"", and the first comma before it while none is known.
        size_t equals = View::npos;
        for (size_t at = pos;; ++at) {
            at = commaKnown ? line.find(Unit('='), at) : findEither(line, at, Unit(','), Unit('='));
            if (at == View::npos)
                break;
            if (line[at] == Unit(',')) {
                info.comma = at;
                commaKnown = true;
            } else if (opensQuotedValue(line, at)) {
                equals = at;
                break;
            }
        }
        if (equals == View::npos)
            break; // and no comma after pos either when none is known
        // The key is the run of key characters before the "=" (none before pos); only whether it is empty and
        // whether it is one of four names matter, so that a long key is not walked back over.
        const auto isKeyAt = [&](size_t at) { return isKeyUnit(std::make_unsigned_t<Unit>(line[at])); };
        if (equals == pos || !isKeyAt(equals - 1)) {
            if (!commaKnown) {
                info.comma = titleComma(line);
                commaKnown = true;
            }
            pos = equals + 1;
            continue;
        }
        const size_t close = line.find(line[equals + 1], equals + 2);
        if (close == View::npos) {
            if (!commaKnown)
                info.comma = line.find(Unit(','), equals);
            break;
        }
        const auto keyIs = [&](std::string_view name) {
            const size_t length = name.size();
            return equals - pos >= length && equalsAscii(line.substr(equals - length, length), name)
                && (equals - length == pos || !isKeyAt(equals - length - 1));
        };
        const View value = line.substr(equals + 2, close - equals - 2);
        switch (line[equals - 1]) {
        case Unit('d'):
            if (keyIs("tvg-id"))
                info.attributes.tvgId = value;
            break;
        case Unit('o'):
            if (keyIs("tvg-logo"))
                info.attributes.logo = value;
            break;
        case Unit('e'):
            if (keyIs("group-title"))
                info.attributes.group = value;
            break;
        case Unit('y'):
            if (keyIs("tvg-country"))
                info.attributes.tvgCountry = value;
            break;
        default:
            break;
        }
        pos = close + 1;
    }
    return info;
}

template <typename Unit> bool startsWithAscii(std::basic_string_view<Unit> view, std::string_view ascii)
{
    return view.size() >= ascii.size() && equalsAscii(view.substr(0, ascii.size()), ascii);
}

// How many "#EXTINF:" the text holds: at least as many as it has entries.
template <typename Unit> qsizetype countInfoLines(std::basic_string_view<Unit> text)
{
    using View = std::basic_string_view<Unit>;
    const Unit marker[] = { Unit('#'), Unit('E'), Unit('X'), Unit('T'), Unit('I'), Unit('N'), Unit('F'), Unit(':') };
    const View info(marker, std::size(marker));
    qsizetype count = 0;
    for (size_t pos = text.find(info); pos != View::npos; pos = text.find(info, pos + info.size()))
        ++count;
    return count;
}

// Texts are kept by their raw units; lookups take a view.
template <typename Unit> struct RawHash
{
    using is_transparent = void;
    size_t operator()(std::basic_string_view<Unit> raw) const { return std::hash<std::basic_string_view<Unit>>()(raw); }
};
template <typename Unit, typename Value>
using RawMap = std::unordered_map<std::basic_string<Unit>, Value, RawHash<Unit>, std::equal_to<>>;

// Widens bytes into out up to the first byte of a longer UTF-8 sequence when asciiOnly (all of them otherwise,
// as Latin-1 reads them); gives how many were widened.
qsizetype widen(const char* bytes, qsizetype size, char16_t* out, bool asciiOnly)
{
    qsizetype i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (; i + 16 <= size; i += 16) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
        if (asciiOnly && _mm_movemask_epi8(chunk) != 0)
            break;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_unpacklo_epi8(chunk, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 8), _mm_unpackhi_epi8(chunk, zero));
    }
#endif
    for (; i < size; ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (asciiOnly && byte >= 0x80)
            break;
        out[i] = char16_t(byte);
    }
    return i;
}

// Decodes UTF-8 into out as QString::fromUtf8 would, ASCII runs widened many bytes at a time; gives the units
// written and, in read, the bytes read. Texts here are valid UTF-8, so that Qt's decoder, with its checks and
// its call per character, is left only what follows a byte that does not begin a whole sequence. out has room
// for size units, and never more are written than read.
qsizetype decodeUtf8(const char* bytes, qsizetype size, char16_t* out, qsizetype& read)
{
    qsizetype in = 0;
    qsizetype written = 0;
    while (in < size) {
#if defined(__SSE2__)
        if (size - in >= 16) {
            // All sixteen widened, of which the ASCII ones before the first other byte are kept.
            const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + in));
            const __m128i zero = _mm_setzero_si128();
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + written), _mm_unpacklo_epi8(chunk, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + written + 8), _mm_unpackhi_epi8(chunk, zero));
            const int other = _mm_movemask_epi8(chunk);
            const qsizetype ascii = other == 0 ? 16 : __builtin_ctz(unsigned(other));
            in += ascii;
            written += ascii;
            if (ascii == 16)
                continue;
        }
#endif
        const auto lead = static_cast<unsigned char>(bytes[in]);
        if (lead < 0x80) {
            out[written++] = lead;
            ++in;
            continue;
        }
        const qsizetype length = lead >= 0xF5 ? 0 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
        if (length == 0 || in + length > size)
            break;
        char32_t point = lead & (0x7F >> length);
        bool whole = true;
        for (qsizetype i = 1; i < length; ++i) {
            const auto next = static_cast<unsigned char>(bytes[in + i]);
            whole = whole && (next & 0xC0) == 0x80;
            point = (point << 6) | (next & 0x3F);
        }
        if (!whole)
            break;
        if (QChar::requiresSurrogates(point)) {
            out[written++] = QChar::highSurrogate(point);
            out[written++] = QChar::lowSurrogate(point);
        } else {
            out[written++] = char16_t(point);
        }
        in += length;
    }
    read = in;
    return written;
}

// Where entries' texts are written. Each string is an ordinary QString whose data lies in a block that it shares
// with others (it keeps the block alive, is null-terminated, and copies itself on its first change). A copy
// that grows keeps the room in front of its text (Qt keeps a string's front room when it grows), so that the
// texts of an entry come title first, the text most often added to.
//
// One block for each entry: a playlist of 200,000 entries otherwise makes 800,000 allocations, and their headers
// and fresh pages cost more than the parse. A large playlist read in pieces goes further: each thread writes the
// texts of all the entries it reads one after another into blocks of one huge page each. A playlist's texts
// are about as large as its bytes again (tens of megabytes), all of them fresh memory touched once, and a huge
// page costs one page fault where the ordinary pages of its size cost 512; the texts of a few thousand entries
// share one block, about what a thread makes records of at a time, so that threads seldom count references on
// the same one. The rest of the huge page each thread was writing in is handed back at the end of the reading.
class TextBlocks
{
public:
    enum class Sharing { eachEntry, hugePages };

    explicit TextBlocks(Sharing sharing = Sharing::eachEntry)
        : m_sharing(sharing)
    {
    }

    // Where units code units can be written in block(), one after another; moveTo says how far they went.
    char16_t* makeRoom(qsizetype units)
    {
        if (m_sharing == Sharing::eachEntry || m_end - m_next < units)
            startBlock(units);
        return m_next;
    }
    const QString& block() const { return m_block; }
    void moveTo(char16_t* next) { m_next = next; }
    // Hands the untouched rest of the huge page in use back to the system, when no more texts will follow.
    void releaseRest()
    {
        if (m_sharing == Sharing::hugePages && m_next)
            releasePages(m_next, size_t(m_end - m_next) * sizeof(char16_t));
    }

private:
    static constexpr std::uintptr_t hugePageBytes = std::uintptr_t(2) << 20;
    static constexpr qsizetype hugePageUnits = qsizetype(hugePageBytes / sizeof(char16_t));

    void startBlock(qsizetype units)
    {
        if (m_sharing == Sharing::eachEntry || units > hugePageUnits) {
            m_block = QString(units, Qt::Uninitialized);
            m_next = m_block.data_ptr().data();
            m_end = m_next + units;
            return;
        }
        // Twice the room, of which only the huge page that begins inside it is written: the rest is never
        // touched, so it never takes memory.
        m_block = QString();
        m_block.reserve(2 * hugePageUnits);
        const auto data = reinterpret_cast<std::uintptr_t>(m_block.data_ptr().data());
        m_next = reinterpret_cast<char16_t*>((data + hugePageBytes - 1) & ~(hugePageBytes - 1));
        m_end = m_next + hugePageUnits;
        adviseHugePages(m_next, hugePageBytes);
    }

    Sharing m_sharing;
    QString m_block;
    char16_t* m_next = nullptr;
    char16_t* m_end = nullptr;
};

// The texts of one entry (title, address, logo, tvg-id) decoded side by side into one stretch of a block that
// their strings share.
template <typename Unit> class EntryTexts
{
public:
    using View = std::basic_string_view<Unit>;

    // Room for pieces of at most units code units in all (a UTF-8 or Latin-1 byte never decodes to more than
    // one UTF-16 unit), each with its terminating null.
    EntryTexts(
        const Units<Unit>& units, QStringDecoder& decoder, TextBlocks& blocks, qsizetype totalUnits, qsizetype pieces)
        : m_units(units)
        , m_decoder(decoder)
        , m_blocks(blocks)
        , m_start(blocks.makeRoom(totalUnits + pieces))
    {
    }
    ~EntryTexts() { m_blocks.moveTo(m_start + m_used); }
    EntryTexts(const EntryTexts&) = delete;
    EntryTexts& operator=(const EntryTexts&) = delete;

    // What units.string gives for the piece.
    QString string(View view)
    {
        view = m_units.kept(view);
        if (view.empty())
            return m_units.string(view); // null or empty, as the piece is
        // Written through the raw pointer: the block is shared with the strings already made, which only read
        // their own parts of it.
        char16_t* start = m_start + m_used;
        qsizetype size = qsizetype(view.size());
        if constexpr (std::is_same_v<Unit, char16_t>) {
            std::memcpy(start, view.data(), view.size() * sizeof(char16_t));
        } else {
            qsizetype read = 0;
            qsizetype written = 0;
            if (m_units.encoding() == TextEncoding::utf8) {
                written = decodeUtf8(view.data(), size, start, read);
            } else {
                written = widen(view.data(), size, start, false);
                read = written;
            }
            if (read < size) {
                const QChar* end = m_decoder.appendToBuffer(
                    reinterpret_cast<QChar*>(start + written), QByteArrayView(view.data() + read, size - read));
                size = reinterpret_cast<const char16_t*>(end) - start;
            } else {
                size = written;
            }
        }
        start[size] = u'\0';
        m_used += size + 1;
        QString::DataPointer shared = m_blocks.block().data_ptr(); // one more reference to the block
        shared.ptr = start;
        shared.size = size;
        return QString(std::move(shared));
    }

private:
    const Units<Unit>& m_units;
    QStringDecoder& m_decoder;
    TextBlocks& m_blocks;
    char16_t* m_start;
    qsizetype m_used = 0;
};

// Entries of one group are usually in a run, and a playlist has far fewer groups than entries: each group
// title is decoded, split for its country and stored once, keyed by its raw units. The text may come in runs of
// whole lines: nothing kept between runs points into an earlier run.
template <typename Unit> class Parser
{
public:
    using View = std::basic_string_view<Unit>;

    // blocks, when given, is where the texts go (else a block for each entry): it must outlive the reading.
    explicit Parser(Units<Unit> units, TextBlocks* blocks = nullptr)
        : m_units(units)
        , m_blocks(blocks ? blocks : &m_ownBlocks)
        // No state between pieces (each is whole and valid), and a leading U+FEFF kept, as QString::fromUtf8 and
        // QString::fromLatin1 do.
        , m_decoder(units.encoding() == TextEncoding::utf8 ? QStringDecoder::Utf8 : QStringDecoder::Latin1,
              QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom)
    {
    }

    void reserve(qsizetype count)
    {
        m_entries.reserve(count);
        adviseHugePages(m_entries.data(), size_t(m_entries.capacity()) * sizeof(M3uEntry));
    }
    qsizetype capacity() const { return m_entries.capacity(); }

    // The lines of text, which ends at the end of a line (or of the playlist).
    void addLines(View text)
    {
        const qsizetype size = qsizetype(text.size());
        qsizetype pos = 0;
        // Kept between lines, so that lines ended by carriage returns alone do not each search the rest of the
        // text for a line feed.
        qsizetype lineFeed = Units<Unit>::find(text, Unit('\n'), pos);
        while (pos <= size) {
            if (lineFeed >= 0 && lineFeed < pos)
                lineFeed = Units<Unit>::find(text, Unit('\n'), pos);
            qsizetype end = lineFeed < 0 ? size : lineFeed;
            // A carriage return that is not the end of a CRLF pair ends a line too: old Mac files and lists
            // stitched together from several sources use it, and a title would otherwise swallow the next line.
            const size_t cr = text.substr(size_t(pos), size_t(end - pos)).find(Unit('\r'));
            if (cr != View::npos && pos + qsizetype(cr) + 1 < end)
                end = pos + qsizetype(cr);
            const View line = m_units.trimmed(text.substr(size_t(pos), size_t(end - pos)));
            pos = end + 1;
            if (line.empty())
                continue;
            if (!m_hasPendingInfo) {
                if (startsWithAscii(line, "#EXTINF:")) {
                    m_pendingInfo = line;
                    m_hasPendingInfo = true;
                    m_sawInfo = true;
                } else if (!m_sawInfo && !m_leadingAddress && line.front() != Unit('#')) {
                    m_leadingAddress = line;
                }
                continue;
            }
            // Directives between an entry and its address (#EXTVLCOPT, #KODIPROP, #EXTGRP, even another
            // #EXTINF) are passed over.
            if (line.front() == Unit('#'))
                continue;
            if (!m_firstAddress)
                m_firstAddress = line;
            fillEntry(nextEntry(), m_pendingInfo, line);
            m_hasPendingInfo = false;
        }
        // An entry whose address is in the next run keeps its line here, not in this run's text.
        if (m_hasPendingInfo && !isPendingCopy(m_pendingInfo)) {
            m_pendingCopy.assign(m_pendingInfo);
            m_pendingInfo = m_pendingCopy;
        }
    }

    M3uEntryList takeEntries() { return std::move(m_entries); }
    M3uEntryList& entries() { return m_entries; }

    // Makes the entries in the given places instead of in a list of its own: at most count of them (the
    // "#EXTINF:" lines its text held when they were counted). A text that has changed since, such as a file
    // rewritten while it is read, may hold more: those are left out. Raw places hold no entries yet: each is
    // made where it is read, and fillPlacesLeft makes the rest empty.
    void makeEntriesIn(M3uEntry* places, qsizetype count, bool raw)
    {
        m_places = places;
        m_placeCount = count;
        m_rawPlaces = raw;
    }
    // How many entries it has made in those places.
    qsizetype madeInPlaces() const { return m_made; }
    // Raw places the reading left unused, made empty, so that every place holds an entry.
    void fillPlacesLeft()
    {
        if (!m_rawPlaces)
            return;
        for (qsizetype k = m_made; k < m_placeCount; ++k)
            new (m_places + k) M3uEntry();
        m_rawPlaces = false;
    }
    // How many of the places hold an entry: after a failed reading, those to destroy.
    qsizetype placesMade() const { return m_rawPlaces ? m_made : m_placeCount; }
    const Units<Unit>& units() const { return m_units; }

    // What a reader that began at the start of this text's first line without an entry waiting for its
    // address saw there, for joining it to what came before: the first line that could be an address when it
    // came before any "#EXTINF" line (a reader that had an entry waiting would have given it that address), and
    // the address of its first entry.
    std::optional<View> leadingAddress() const { return m_leadingAddress; }
    std::optional<View> firstAddress() const { return m_firstAddress; }
    // Keeps its own copies of those lines, for joining after its text is gone (the waiting line it keeps anyway).
    void keepEdges()
    {
        for (auto [line, copy] :
            { std::pair(&m_leadingAddress, &m_leadingCopy), std::pair(&m_firstAddress, &m_firstCopy) }) {
            if (*line) {
                copy->assign(**line);
                *line = View(*copy);
            }
        }
    }

    // The "#EXTINF" line still waiting for its address, if any.
    std::optional<View> pendingInfo() const
    {
        return m_hasPendingInfo ? std::optional<View>(m_pendingInfo) : std::nullopt;
    }
    // Takes the waiting line over from another reader; it is kept here, as lines of no text of this one.
    void setPendingInfo(std::optional<View> info)
    {
        m_hasPendingInfo = info.has_value();
        if (!info)
            return;
        m_pendingInfo = *info;
        if (!isPendingCopy(*info)) {
            m_pendingCopy.assign(*info);
            m_pendingInfo = m_pendingCopy;
        }
    }

    M3uEntry makeEntry(View info, View url)
    {
        M3uEntry entry;
        fillEntry(entry, info, url);
        return entry;
    }

    // The entry made of its "#EXTINF" line and its address, written into an empty one.
    void fillEntry(M3uEntry& entry, View info, View url)
    {
        const InfoLine<Unit> scanned = scanInfoLine(info);
        const size_t comma = scanned.comma;
        const View title = comma != View::npos ? m_units.trimmed(info.substr(comma + 1)) : View();
        const Attributes<Unit>& attributes = scanned.attributes;
        EntryTexts<Unit> texts(m_units, m_decoder, *m_blocks,
            qsizetype(title.size() + url.size() + attributes.logo.size() + attributes.tvgId.size()), 4);
        if (comma != View::npos)
            entry.title = texts.string(title);
        entry.url = texts.string(url);
        entry.logo = texts.string(attributes.logo);
        entry.tvgId = texts.string(attributes.tvgId);
        const Group& group = groupOf(attributes.group);
        entry.group = group.title;
        entry.country = group.country.isEmpty() ? countryOf(attributes.tvgCountry) : group.country;
    }

private:
    M3uEntry& nextEntry()
    {
        if (m_places) {
            if (m_made < m_placeCount) {
                // Made here, as it is filled: fresh memory is touched once, by the thread that fills it.
                if (m_rawPlaces)
                    new (m_places + m_made) M3uEntry();
                return m_places[m_made++];
            }
            m_leftOut = M3uEntry();
            return m_leftOut;
        }
        return m_entries.emplace_back();
    }

    struct Group
    {
        QString title;
        QString country;
    };

    bool isPendingCopy(View line) const
    {
        const Unit* kept = m_pendingCopy.data();
        return line.data() >= kept && line.data() < kept + m_pendingCopy.size();
    }

    const Group& groupOf(View raw)
    {
        if (m_lastGroup && raw == m_lastGroupRaw)
            return *m_lastGroup;
        auto found = m_groups.find(raw);
        if (found == m_groups.end()) {
            QString title = m_units.string(raw);
            QString country = CountryPrefix::ofCategoryName(title).country;
            found
                = m_groups.emplace(std::basic_string<Unit>(raw), Group { std::move(title), std::move(country) }).first;
        }
        // The map's key, which stays where it is while the map grows.
        m_lastGroupRaw = found->first;
        m_lastGroup = &found->second;
        return *m_lastGroup;
    }

    QString countryOf(View raw)
    {
        if (raw.empty())
            return {};
        auto found = m_countries.find(raw);
        if (found == m_countries.end())
            found = m_countries.emplace(std::basic_string<Unit>(raw), m_units.string(raw)).first;
        return found->second;
    }

    Units<Unit> m_units;
    TextBlocks m_ownBlocks;
    TextBlocks* m_blocks;
    QStringDecoder m_decoder; // for the entries' texts
    M3uEntryList m_entries;
    M3uEntry* m_places = nullptr;
    qsizetype m_placeCount = 0;
    qsizetype m_made = 0;
    bool m_rawPlaces = false;
    M3uEntry m_leftOut;
    View m_pendingInfo;
    bool m_hasPendingInfo = false;
    std::basic_string<Unit> m_pendingCopy;
    RawMap<Unit, Group> m_groups;
    RawMap<Unit, QString> m_countries;
    View m_lastGroupRaw;
    const Group* m_lastGroup = nullptr;
    bool m_sawInfo = false;
    std::optional<View> m_leadingAddress;
    std::optional<View> m_firstAddress;
    std::basic_string<Unit> m_leadingCopy;
    std::basic_string<Unit> m_firstCopy;
};

// Pieces smaller than this are not worth a thread of their own.
constexpr qsizetype smallestPieceBytes = 512 * 1024;
// A playlist read in pieces whose texts fill a few huge pages for each thread at least.
constexpr qsizetype hugePageTextBytes = 16 * 1024 * 1024;

int threadsFor(const M3uPieces& pieces)
{
    return pieces.threads > 0 ? pieces.threads : sideBySideThreads();
}

// The text cut at line starts into pieces of at least pieceBytes (the last one may be shorter).
template <typename Unit>
std::vector<std::basic_string_view<Unit>> cutAtLines(std::basic_string_view<Unit> text, qsizetype pieceBytes)
{
    std::vector<std::basic_string_view<Unit>> pieces;
    size_t start = 0;
    while (start < text.size()) {
        const size_t target = start + size_t(std::max<qsizetype>(pieceBytes, 1)) - 1;
        const size_t lineFeed = target < text.size() ? text.find(Unit('\n'), target) : text.npos;
        const size_t end = lineFeed == text.npos ? text.size() : lineFeed + 1;
        pieces.push_back(text.substr(start, end - start));
        start = end;
    }
    return pieces;
}

// Reads count pieces of whole lines, in this order, into reader as reader.addLines would read them one after
// another, on up to threads threads. fetch(i, thread) gives piece i, which must stay readable until thread's
// next fetch; each piece is fetched twice. Each piece is read by a reader of its own that starts with no entry
// waiting for its address; the pieces are then joined in order, and where an entry of an earlier piece was still
// waiting at a piece's start, that piece's first address is that entry's (as one reader over the whole text
// would give it): its first line that could be an address when that came before any "#EXTINF" line, else the
// address of its own first entry, which that entry gives up. A piece with no address leaves the earlier entry
// waiting. When checkUtf8, each piece is first checked to be valid UTF-8 (a line feed is never part of a longer
// sequence), and nothing is read when one is not. header, when given, is the header found so far (unknown when
// only blanks), and becomes what the first piece that is not only blanks begins with.
template <typename Unit, typename Fetch>
bool readPieces(Parser<Unit>& reader, size_t count, int threads, bool checkUtf8, const Fetch& fetch,
    M3uLineReader::Header* header = nullptr)
{
    using View = std::basic_string_view<Unit>;
    using Header = M3uLineReader::Header;
    // First each piece is checked and its "#EXTINF:" lines counted: no more entries than that come from it, so
    // that its entries can then be made straight in their places in the one list. Lists of the pieces' own,
    // moved into that list afterwards, would be as large again in fresh memory, which costs more to touch than
    // a second look at the text.
    std::vector<Header> headers(count, Header::unknown);
    std::vector<qsizetype> infoLines(count, 0);
    std::vector<qsizetype> pieceBytes(count, 0);
    std::atomic<bool> invalid = false;
    runSideBySide(count, threads, [&](size_t i, int thread) {
        if (invalid)
            return;
        const View piece = fetch(i, thread);
        if constexpr (std::is_same_v<Unit, char>) {
            if (checkUtf8 && !isValidUtf8(QByteArrayView(piece.data(), qsizetype(piece.size())))) {
                invalid = true;
                return;
            }
        }
        if (header) {
            const View start = reader.units().skipLeadingSpaceAndMarks(piece);
            if (!start.empty())
                headers[i] = startsWithAscii(start, "#EXTM3U") ? Header::found : Header::missing;
        }
        infoLines[i] = countInfoLines(piece);
        pieceBytes[i] = qsizetype(piece.size());
    });
    if (invalid)
        return false;
    for (size_t i = 0; header && *header == Header::unknown && i < count; ++i)
        *header = headers[i];

    // Each piece's places: one for each of its "#EXTINF:" lines, and one before them all for an entry still
    // waiting from an earlier reading. An empty entry is all nulls, cheap to make and to move into.
    M3uEntryList& entries = reader.entries();
    const qsizetype before = entries.size();
    std::vector<qsizetype> places(count + 1);
    places[0] = before + (reader.pendingInfo() ? 1 : 0);
    for (size_t i = 0; i < count; ++i)
        places[i + 1] = places[i] + infoLines[i];
    // A new list is made in place by the pieces' readers, each entry by the thread that reads it: made empty
    // first, tens of megabytes of fresh memory would be filled twice, once with empty entries on threads of
    // their own and then again with the entries read. Places taken by no entry are made empty afterwards.
    const bool newList = entries.isEmpty();
    QArrayDataPointer<M3uEntry> rawList;
    if (newList) {
        rawList = QArrayDataPointer<M3uEntry>(QTypedArrayData<M3uEntry>::allocate(places[count]));
        adviseHugePages(rawList.data(), size_t(places[count]) * sizeof(M3uEntry));
        for (qsizetype k = 0; k < places[0]; ++k)
            new (rawList.data() + k) M3uEntry(); // the place of an entry still waiting from an earlier reading
    } else {
        if (entries.capacity() < places[count])
            reader.reserve(std::max(places[count], entries.capacity() + entries.capacity() / 2));
        entries.resize(places[count]);
    }
    M3uEntry* const room = newList ? rawList.data() : entries.data();

    // The texts of a large playlist in huge pages, those of each thread's entries in blocks of its own.
    const qsizetype bytes = std::accumulate(pieceBytes.begin(), pieceBytes.end(), qsizetype(0));
    std::vector<TextBlocks> blocks(size_t(std::max(threads, 1)),
        TextBlocks(bytes >= hugePageTextBytes ? TextBlocks::Sharing::hugePages : TextBlocks::Sharing::eachEntry));
    std::vector<std::unique_ptr<Parser<Unit>>> readers(count);
    try {
        runSideBySide(count, threads, [&](size_t i, int thread) {
            readers[i] = std::make_unique<Parser<Unit>>(reader.units(), &blocks[size_t(thread)]);
            Parser<Unit>& pieceReader = *readers[i];
            pieceReader.makeEntriesIn(room + places[i], infoLines[i], newList);
            pieceReader.addLines(fetch(i, thread));
            pieceReader.fillPlacesLeft();
            pieceReader.keepEdges();
        });
    } catch (...) {
        // A piece that could not be read: the entries made so far in the new list go with it.
        if (newList) {
            std::destroy(room, room + places[0]);
            for (size_t i = 0; i < count; ++i) {
                if (readers[i])
                    std::destroy(room + places[i], room + places[i] + readers[i]->placesMade());
            }
        }
        throw;
    }
    if (newList) {
        rawList.size = places[count];
        entries = M3uEntryList(std::move(rawList));
    }

    // The pieces joined in order. An entry still waiting for its address at the end of a piece goes right after
    // that piece's entries: its "#EXTINF" line was counted there and made none, so that place is free and, in
    // the usual case of no other such line, no entry has to move. The entries that do are moved down over the
    // places left empty.
    std::vector<qsizetype> begins(count);
    std::vector<qsizetype> ends(count);
    std::optional<View> waiting = reader.pendingInfo();
    qsizetype waitingPlace = before; // none when it has no free place (a piece changed since it was counted)
    qsizetype* waitingEnd = nullptr; // the end of the entries it joins
    qsizetype beforeEnd = before; // the end of the entries before the pieces'
    if (waiting)
        waitingEnd = &beforeEnd;
    for (size_t i = 0; i < count; ++i) {
        Parser<Unit>& piece = *readers[i];
        begins[i] = places[i];
        ends[i] = places[i] + piece.madeInPlaces();
        if (waiting) {
            std::optional<View> address = piece.leadingAddress();
            if (!address && ends[i] > begins[i]) {
                address = piece.firstAddress(); // taken from the piece's first entry, which is left out
                ++begins[i];
            }
            if (!address)
                continue; // still waiting: nothing in this piece gave an address
            if (waitingEnd) {
                reader.fillEntry(room[waitingPlace], *waiting, *address);
                ++*waitingEnd;
            }
        }
        waiting = piece.pendingInfo();
        waitingEnd = ends[i] < places[i + 1] ? &ends[i] : nullptr;
        waitingPlace = ends[i];
    }
    reader.setPendingInfo(waiting); // a copy: the pieces' readers go below
    qsizetype to = beforeEnd;
    for (size_t i = 0; i < count; ++i) {
        if (to == begins[i]) {
            to = ends[i];
            continue;
        }
        for (qsizetype k = begins[i]; k < ends[i]; ++k)
            room[to++] = std::move(room[k]);
    }
    entries.resize(to);
    for (TextBlocks& threadBlocks : blocks)
        threadBlocks.releaseRest();
    return true;
}

// Reads text (whole lines) into reader as reader.addLines would, in pieces side by side when it is large enough
// (see readPieces).
template <typename Unit>
bool addInPieces(Parser<Unit>& reader, std::basic_string_view<Unit> text, const M3uPieces& options, bool checkUtf8)
{
    using View = std::basic_string_view<Unit>;
    const int threads = threadsFor(options);
    // A few pieces for each thread, so that threads slowed by other work leave theirs to the others.
    qsizetype pieceBytes = options.pieceBytes;
    if (pieceBytes <= 0) {
        pieceBytes = threads > 1 ? std::max(smallestPieceBytes, qsizetype(text.size()) / (qsizetype(threads) * 4) + 1)
                                 : qsizetype(text.size());
    }
    const std::vector<View> pieces = cutAtLines(text, pieceBytes);
    if (pieces.size() <= 1) {
        if constexpr (std::is_same_v<Unit, char>) {
            if (checkUtf8 && !isValidUtf8(QByteArrayView(text.data(), qsizetype(text.size()))))
                return false;
        }
        // Room for every entry at once when the reader has none yet: growing a list of many thousand entries
        // step by step moves them all several times and touches twice the memory.
        if (reader.capacity() == 0)
            reader.reserve(countInfoLines(text));
        reader.addLines(text);
        return true;
    }
    return readPieces(reader, pieces.size(), threads, checkUtf8, [&](size_t i, int) { return pieces[i]; });
}

// The whole text at once.
template <typename Unit>
M3uEntryList parseWhole(std::basic_string_view<Unit> text, Units<Unit> units, const M3uPieces& pieces = {})
{
    Parser<Unit> parser(units);
    addInPieces(parser, text, pieces, false);
    return parser.takeEntries();
}

template <typename Unit> bool looksLikeM3uIn(std::basic_string_view<Unit> text, Units<Unit> units)
{
    return startsWithAscii(units.skipLeadingSpaceAndMarks(text), "#EXTM3U");
}

std::u16string_view unitsOf(QStringView text)
{
    return { reinterpret_cast<const char16_t*>(text.utf16()), size_t(text.size()) };
}

} // namespace

M3uEntryList parseM3u(QStringView text)
{
    return parseWhole(unitsOf(text), Units<char16_t>(), M3uPieces { 0, 1 });
}

M3uEntryList parseM3u(QByteArrayView bytes, TextEncoding encoding, const M3uPieces& pieces)
{
    return parseWhole(std::string_view(bytes.data(), size_t(bytes.size())), Units<char>(encoding), pieces);
}

bool looksLikeM3u(QStringView text)
{
    return looksLikeM3uIn(unitsOf(text), Units<char16_t>());
}

bool looksLikeM3u(QByteArrayView bytes, TextEncoding encoding)
{
    return looksLikeM3uIn(std::string_view(bytes.data(), size_t(bytes.size())), Units<char>(encoding));
}

struct M3uLineReader::State
{
    State(TextEncoding encoding, const M3uPieces& pieces)
        : units(encoding)
        , parser(units)
        , pieces(pieces)
    {
    }

    Units<char> units;
    Parser<char> parser;
    M3uPieces pieces;
    Header header = Header::unknown;
};

M3uLineReader::M3uLineReader(TextEncoding encoding, qsizetype expectedBytes, const M3uPieces& pieces)
    : m_state(std::make_unique<State>(encoding, pieces))
    , m_expectedBytes(expectedBytes)
{
}

M3uLineReader::~M3uLineReader() = default;

bool M3uLineReader::add(QByteArrayView lines, bool checkUtf8)
{
    const std::string_view text(lines.data(), size_t(lines.size()));
    if (m_state->header == Header::unknown) {
        const std::string_view start = m_state->units.skipLeadingSpaceAndMarks(text);
        if (!start.empty())
            m_state->header = startsWithAscii(start, "#EXTM3U") ? Header::found : Header::missing;
    }
    if (m_state->header != Header::found)
        return !checkUtf8 || isValidUtf8(lines);
    // Room for the whole playlist at the first run, from how densely its first megabyte holds entries.
    if (m_state->parser.capacity() == 0 && m_expectedBytes > lines.size() && !lines.isEmpty()) {
        const std::string_view sample = text.substr(0, 1024 * 1024);
        const double share = double(sample.size()) / double(m_expectedBytes);
        m_state->parser.reserve(qsizetype(double(countInfoLines(sample)) / share * 1.02) + 16);
    }
    return addInPieces(m_state->parser, text, m_state->pieces, checkUtf8);
}

void M3uLineReader::addLines(QByteArrayView lines)
{
    add(lines, false);
}

bool M3uLineReader::addUtf8Lines(QByteArrayView lines)
{
    return add(lines, true);
}

M3uLineReader::Header M3uLineReader::header() const
{
    return m_state->header;
}

M3uEntryList M3uLineReader::takeEntries()
{
    return m_state->parser.takeEntries();
}

M3uPiecesRead readM3uPieces(size_t count, int threads, const std::function<QByteArrayView(size_t, QByteArray&)>& fetch)
{
    threads = threadsFor(M3uPieces { 0, threads });
    std::vector<QByteArray> buffers(static_cast<size_t>(threads));
    Units<char> units(TextEncoding::utf8);
    Parser<char> parser(units);
    M3uPiecesRead read;
    read.validUtf8 = readPieces(
        parser, count, threads, true,
        [&](size_t i, int thread) {
            const QByteArrayView piece = fetch(i, buffers[size_t(thread)]);
            return std::string_view(piece.data(), size_t(piece.size()));
        },
        &read.header);
    buffers.clear();
    if (read.validUtf8 && read.header == M3uLineReader::Header::found)
        read.entries = parser.takeEntries();
    return read;
}
