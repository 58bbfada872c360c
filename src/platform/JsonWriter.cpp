#include "platform/JsonWriter.h"

#include <QIODevice>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace JsonWriter {

namespace {

using Json = nlohmann::ordered_json;

// The length of the well-formed UTF-8 sequence at p (2 to 4 bytes), or 0: an overlong form, a surrogate, a code
// point past U+10FFFF, a stray or missing continuation byte.
int sequenceLength(const unsigned char* p, const unsigned char* end)
{
    const auto continuation = [p, end](int i, unsigned char low = 0x80, unsigned char high = 0xBF) {
        return p + i < end && p[i] >= low && p[i] <= high;
    };
    const unsigned char lead = p[0];
    if (lead >= 0xC2 && lead <= 0xDF)
        return continuation(1) ? 2 : 0;
    if (lead == 0xE0)
        return continuation(1, 0xA0) && continuation(2) ? 3 : 0;
    if (lead == 0xED)
        return continuation(1, 0x80, 0x9F) && continuation(2) ? 3 : 0;
    if (lead >= 0xE1 && lead <= 0xEF)
        return continuation(1) && continuation(2) ? 3 : 0;
    if (lead == 0xF0)
        return continuation(1, 0x90) && continuation(2) && continuation(3) ? 4 : 0;
    if (lead >= 0xF1 && lead <= 0xF3)
        return continuation(1) && continuation(2) && continuation(3) ? 4 : 0;
    if (lead == 0xF4)
        return continuation(1, 0x80, 0x8F) && continuation(2) && continuation(3) ? 4 : 0;
    return 0;
}

// Copies the 16 or 8 bytes at p to out whole and returns how many of them lead the block before the first one a
// string cannot copy as it is (a control character, a quote, a backslash or a byte of a longer UTF-8 sequence):
// the block's length when there is none. The bytes copied past that one are written over afterwards.
#if defined(__SSE2__)
constexpr std::ptrdiff_t blockLength = 16;
int copyPlain(const unsigned char* p, char* out)
{
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), block);
    // Compared as signed bytes, every byte from 0x80 up is below the blank too.
    const __m128i marked = _mm_or_si128(_mm_cmplt_epi8(block, _mm_set1_epi8(0x20)),
        _mm_or_si128(_mm_cmpeq_epi8(block, _mm_set1_epi8('"')), _mm_cmpeq_epi8(block, _mm_set1_epi8('\\'))));
    const unsigned mask = unsigned(_mm_movemask_epi8(marked));
    return mask == 0 ? int(blockLength) : std::countr_zero(mask);
}
#else
constexpr std::ptrdiff_t blockLength = 8;
int copyPlain(const unsigned char* p, char* out)
{
    if constexpr (std::endian::native != std::endian::little)
        return 0;
    constexpr std::uint64_t ones = 0x0101010101010101ULL;
    constexpr std::uint64_t highs = 0x8080808080808080ULL;
    const auto zeroBytes = [](std::uint64_t v) { return (v - ones) & ~v & highs; };
    std::uint64_t word = 0;
    std::memcpy(&word, p, 8);
    std::memcpy(out, &word, 8);
    // A byte above a marked one may be marked falsely; the lowest mark is always right.
    const std::uint64_t marks = (word & highs) | ((word - ones * 0x20) & ~word & highs) | zeroBytes(word ^ (ones * '"'))
        | zeroBytes(word ^ (ones * '\\'));
    return marks == 0 ? int(blockLength) : std::countr_zero(marks) / 8;
}
#endif

// The escape of a character a string cannot hold as it is, written at out; the end of what was written.
char* escape(unsigned char c, char* out)
{
    *out++ = '\\';
    switch (c) {
    case '"':
    case '\\':
        *out++ = char(c);
        return out;
    case '\b':
        *out++ = 'b';
        return out;
    case '\t':
        *out++ = 't';
        return out;
    case '\n':
        *out++ = 'n';
        return out;
    case '\f':
        *out++ = 'f';
        return out;
    case '\r':
        *out++ = 'r';
        return out;
    default:
        break;
    }
    static constexpr char hex[] = "0123456789abcdef";
    const char code[] = { 'u', '0', '0', hex[c >> 4], hex[c & 0xF] };
    std::memcpy(out, code, sizeof code);
    return out + sizeof code;
}

// A string is escaped a piece at a time into room for the piece's bytes escaped at their longest (six bytes each),
// so that a long string never asks for six times its length at once.
constexpr std::ptrdiff_t pieceLength = 4096;
constexpr qsizetype pieceRoom = 6 * pieceLength + 2 * blockLength;
// What a writer to a device holds before it writes it out: a file system takes one large write much sooner than
// the same bytes in many small ones.
constexpr qsizetype streamBlock = 1024 * 1024;

} // namespace

Writer::Writer(int indent, char indentChar, ErrorHandler handler, std::size_t sizeHint)
    : m_indent(indent)
    , m_indentChar(indentChar)
    , m_handler(handler)
{
    // With the room the last string's last piece asks for, so that a good guess is never doubled at the end.
    m_out.resize(qsizetype(sizeHint + sizeHint / 8) + pieceRoom);
    m_buffer = m_out.data();
    m_capacity = m_out.size();
}

Writer::Writer(QIODevice& device, QByteArray& buffer, int indent, char indentChar, ErrorHandler handler)
    : m_device(&device)
    , m_lent(&buffer)
    , m_indent(indent)
    , m_indentChar(indentChar)
    , m_handler(handler)
{
    m_out.swap(buffer);
    // A buffer of this size already is kept as it is: resizing it within its room moves nothing.
    m_out.resize(streamBlock + pieceRoom);
    m_buffer = m_out.data();
    m_capacity = m_out.size();
}

Writer::~Writer()
{
    if (m_lent)
        m_lent->swap(m_out);
}

void Writer::flush()
{
    if (m_length == 0)
        return;
    if (m_device->write(m_buffer, m_length) != m_length)
        m_deviceFailed = true;
    m_flushed += m_length;
    m_length = 0;
}

bool Writer::finish()
{
    flush();
    return !m_deviceFailed;
}

QByteArray Writer::take()
{
    m_out.truncate(m_length);
    QByteArray text = std::move(m_out);
    m_out = QByteArray();
    m_buffer = nullptr;
    m_capacity = 0;
    m_length = 0;
    return text;
}

void Writer::value(const Json& value, int depth)
{
    if (value.is_object())
        object(value, depth);
    else if (value.is_array())
        array(value, depth);
    else if (value.is_string())
        string(value.get_ref<const Json::string_t&>());
    else
        append(value.dump(-1, ' ', false, m_handler));
}

// Room for n more bytes; the buffer at least doubles when it grows, and is never filled with anything first.
char* Writer::room(qsizetype n)
{
    if (m_device && m_capacity - m_length < n)
        flush();
    if (m_capacity - m_length < n) {
        m_out.resize(std::max(m_capacity * 2, m_length + n));
        m_buffer = m_out.data();
        m_capacity = m_out.size();
    }
    return m_buffer + m_length;
}

void Writer::append(const char* text, qsizetype n)
{
    std::memcpy(room(n), text, std::size_t(n));
    m_length += n;
}

void Writer::append(std::string_view text)
{
    append(text.data(), qsizetype(text.size()));
}

void Writer::append(char c)
{
    *room(1) = c;
    ++m_length;
}

void Writer::newLine(int depth)
{
    if (!pretty())
        return;
    const qsizetype width = qsizetype(depth) * m_indent;
    char* at = room(width + 1);
    *at = '\n';
    std::memset(at + 1, m_indentChar, std::size_t(width));
    m_length += width + 1;
}

void Writer::object(const Json& value, int depth)
{
    if (value.empty()) {
        append("{}");
        return;
    }
    append('{');
    bool first = true;
    for (auto it = value.begin(); it != value.end(); ++it) {
        if (!first)
            append(',');
        first = false;
        newLine(depth + 1);
        string(it.key());
        append(pretty() ? std::string_view(": ") : std::string_view(":"));
        this->value(it.value(), depth + 1);
    }
    newLine(depth);
    append('}');
}

void Writer::array(const Json& value, int depth)
{
    if (value.empty()) {
        append("[]");
        return;
    }
    append('[');
    bool first = true;
    for (const Json& item : value) {
        if (!first)
            append(',');
        first = false;
        newLine(depth + 1);
        this->value(item, depth + 1);
    }
    newLine(depth);
    append(']');
}

void Writer::string(std::string_view text)
{
    const qsizetype start = m_flushed + m_length;
    append('"');
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* const end = p + text.size();
    while (p < end) {
        // A run of plain characters, or a character of a longer sequence, may carry p past the piece's end;
        // the room's spare block holds what it writes there.
        const auto* const pieceEnd = p + std::min(end - p, pieceLength);
        char* const pieceStart = room(pieceRoom);
        char* out = pieceStart;
        while (p < pieceEnd) {
            if (end - p >= blockLength) {
                const int plain = copyPlain(p, out);
                p += plain;
                out += plain;
                if (plain == blockLength)
                    continue;
            }
            const unsigned char c = *p;
            if (c >= 0x20 && c < 0x80 && c != '"' && c != '\\') {
                *out++ = char(c);
                ++p;
            } else if (c < 0x80) {
                out = escape(c, out);
                ++p;
            } else if (const int length = sequenceLength(p, end); length > 0) {
                std::memcpy(out, p, std::size_t(length));
                out += length;
                p += length;
            } else {
                // Not UTF-8: the library replaces or refuses it as it was told to.
                const std::string replaced = Json(std::string(text)).dump(-1, ' ', false, m_handler);
                if (start < m_flushed)
                    throw std::logic_error("a string written out in part cannot be replaced");
                m_length = start - m_flushed;
                append(replaced);
                return;
            }
        }
        m_length += out - pieceStart;
    }
    append('"');
}

std::size_t Writer::sizeGuess(const Json& value)
{
    if (value.is_string())
        return value.get_ref<const Json::string_t&>().size() + 2;
    if (!value.is_structured())
        return 16;
    std::size_t size = 2;
    for (auto it = value.begin(); it != value.end(); ++it) {
        if (value.is_object())
            size += it.key().size() + 4;
        size += sizeGuess(it.value()) + 2;
    }
    return size;
}

QByteArray dump(const nlohmann::ordered_json& value, int indent, char indentChar, ErrorHandler handler)
{
    Writer writer(indent, indentChar, handler, Writer::sizeGuess(value));
    writer.value(value, 0);
    return writer.take();
}

} // namespace JsonWriter
