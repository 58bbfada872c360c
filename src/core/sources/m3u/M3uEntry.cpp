#include "core/sources/m3u/M3uEntry.h"

#include <iterator>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

bool isAsciiDigit(QChar c)
{
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

// \s without Unicode properties.
bool isAsciiSpace(QChar c)
{
    const char16_t u = c.unicode();
    return u == u' ' || (u >= u'\t' && u <= u'\r');
}

// The position of the first of the wanted units at or after from, or size when there is none; eight units at a
// time where the processor can.
template <char16_t... Wanted> qsizetype findUnit(const char16_t* text, qsizetype from, qsizetype size)
{
    qsizetype i = from;
#if defined(__SSE2__)
    for (; i + 8 <= size; i += 8) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
        __m128i hits = _mm_setzero_si128();
        ((hits = _mm_or_si128(hits, _mm_cmpeq_epi16(chunk, _mm_set1_epi16(short(Wanted))))), ...);
        const int found = _mm_movemask_epi8(hits);
        if (found != 0)
            return i + __builtin_ctz(unsigned(found)) / 2;
    }
#endif
    for (; i < size; ++i) {
        if (((text[i] == Wanted) || ...))
            return i;
    }
    return size;
}

// The lower-case path segment needle ("/movie/") starts at the slash at position slash, in any letter case. Only ASCII
// letters lower-case to the ASCII letters of these needles, so an ASCII comparison gives what lower-casing the whole
// address would, without allocating for each of 100,000 entries.
bool segmentAt(QStringView url, qsizetype slash, QLatin1StringView needle)
{
    const qsizetype n = needle.size();
    if (slash + n > url.size())
        return false;
    for (qsizetype i = 1; i < n; ++i) {
        char16_t c = url[slash + i].unicode();
        if (c >= u'A' && c <= u'Z')
            c = c - u'A' + u'a';
        if (c != char16_t(needle[i].unicode()))
            return false;
    }
    return true;
}

// The kind that a path segment of the address names: "/movie/", else "/series/", else "/live/", each in any
// letter case and anywhere in the address. One pass over the address's slashes looks for all three.
std::optional<M3uKind> kindOfPath(QStringView url)
{
    static constexpr QLatin1StringView segments[]
        = { QLatin1StringView("/movie/"), QLatin1StringView("/series/"), QLatin1StringView("/live/") };
    static constexpr M3uKind kinds[] = { M3uKind::movie, M3uKind::series, M3uKind::live };
    int best = int(std::size(segments)); // the first of segments found so far
    const char16_t* units = url.utf16();
    const qsizetype size = url.size();
    for (qsizetype slash = findUnit<u'/'>(units, 0, size); slash + 1 < size && best > 0;
         slash = findUnit<u'/'>(units, slash + 1, size)) {
        // The segments start with different letters: only the one the next letter names can match.
        const char16_t next = units[slash + 1] | 0x20;
        const int s = next == u'm' ? 0 : next == u's' ? 1 : next == u'l' ? 2 : best;
        if (s < best && segmentAt(url, slash, segments[s]))
            best = s;
    }
    if (best == int(std::size(segments)))
        return std::nullopt;
    return kinds[best];
}

// The text, its ASCII letters lower-cased, equals lowerAscii (which is lower-case ASCII). Text with other
// characters never matches here; toLower still reads it in full.
bool equalsLowerCaseAscii(QStringView text, const QString& lowerAscii)
{
    if (text.size() != lowerAscii.size())
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        char16_t c = text[i].unicode();
        if (c >= u'A' && c <= u'Z')
            c = c - u'A' + u'a';
        if (c != lowerAscii[i].unicode())
            return false;
    }
    return true;
}

bool isVideoFileExtension(const QString& extension)
{
    static const QStringList extensions { QStringLiteral("mp4"), QStringLiteral("mkv"), QStringLiteral("avi"),
        QStringLiteral("mov"), QStringLiteral("webm") };
    return extensions.contains(extension);
}

} // namespace

std::optional<EpisodeMark> findEpisodeMark(QStringView title)
{
    const qsizetype size = title.size();
    for (qsizetype i = 0; i < size; ++i) {
        if (title[i] != u's' && title[i] != u'S')
            continue;
        // Backtracking cannot help: a shorter season number would leave a digit where a blank or "e" must be.
        qsizetype j = i + 1;
        int season = 0;
        while (j < size && j - (i + 1) < 2 && isAsciiDigit(title[j]))
            season = season * 10 + (title[j++].unicode() - u'0');
        if (j == i + 1)
            continue;
        while (j < size && isAsciiSpace(title[j]))
            ++j;
        if (j >= size || (title[j] != u'e' && title[j] != u'E'))
            continue;
        const qsizetype digitsStart = ++j;
        int episode = 0;
        while (j < size && j - digitsStart < 3 && isAsciiDigit(title[j]))
            episode = episode * 10 + (title[j++].unicode() - u'0');
        if (j == digitsStart)
            continue;
        return EpisodeMark { i, season, episode };
    }
    return std::nullopt;
}

QString urlExtension(QStringView url)
{
    const char16_t* units = url.utf16();
    const qsizetype size = url.size();
    // The path starts after the scheme's "://" at the authority's end (the next "/", "?" or "#"); without a
    // scheme the whole address is the path. It ends at the first "?" or "#" in it.
    qsizetype from = 0;
    for (qsizetype colon = findUnit<u':'>(units, 0, size); colon + 2 < size;
         colon = findUnit<u':'>(units, colon + 1, size)) {
        if (units[colon + 1] == u'/' && units[colon + 2] == u'/') {
            from = colon > 0 ? colon + 3 : 0;
            break;
        }
    }
    qsizetype pathStart = 0;
    if (from > 0) {
        pathStart = findUnit<u'/', u'?', u'#'>(units, from, size);
        if (pathStart == size || units[pathStart] != u'/')
            return {}; // no path, or an empty one
    }
    const qsizetype pathEnd = findUnit<u'?', u'#'>(units, pathStart, size);
    // The extension is after the path's last "." when no "/" follows it.
    qsizetype dot = pathEnd - 1;
    while (dot >= pathStart && units[dot] != u'.' && units[dot] != u'/')
        --dot;
    if (dot < pathStart || units[dot] != u'.')
        return {};
    const QStringView extension = url.sliced(dot + 1, pathEnd - dot - 1);
    // Nearly every address ends in one of a few extensions: those share one constant text instead of a string
    // made for each of a hundred thousand films and episodes.
    static const QString common[] = { QStringLiteral("mp4"), QStringLiteral("mkv"), QStringLiteral("ts"),
        QStringLiteral("m3u8"), QStringLiteral("avi"), QStringLiteral("mov"), QStringLiteral("webm") };
    for (const QString& known : common) {
        if (equalsLowerCaseAscii(extension, known))
            return known;
    }
    return extension.toString().toLower();
}

std::optional<M3uKind> kindOfGroupTitle(const QString& group)
{
    if (group.isEmpty())
        return std::nullopt;
    const QString lowerGroup = group.toLower();
    if (lowerGroup.contains(u"series") || lowerGroup.contains(u"série"))
        return M3uKind::series;
    if (lowerGroup.contains(u"movie") || lowerGroup.contains(u"vod") || lowerGroup.contains(u"film")
        || lowerGroup.contains(u"cinema"))
        return M3uKind::movie;
    return std::nullopt;
}

M3uKind classifyM3uEntry(const M3uEntry& entry, const std::optional<M3uKind>& groupKind)
{
    if (const std::optional<M3uKind> kind = kindOfPath(entry.url))
        return *kind;
    if (findEpisodeMark(entry.title))
        return M3uKind::series;
    return kindOfUnmarkedEntry(entry, groupKind);
}

std::optional<M3uKind> kindOfAddressPath(QStringView url)
{
    return kindOfPath(url);
}

M3uKind kindOfUnmarkedEntry(const M3uEntry& entry, const std::optional<M3uKind>& groupKind)
{
    if (groupKind)
        return *groupKind;
    if (isVideoFileExtension(urlExtension(entry.url)))
        return M3uKind::movie;
    return M3uKind::live;
}

M3uKind M3uEntry::kind() const
{
    return classifyM3uEntry(*this, kindOfGroupTitle(group));
}

QString kindName(M3uKind kind)
{
    switch (kind) {
    case M3uKind::live:
        return QStringLiteral("live");
    case M3uKind::movie:
        return QStringLiteral("movie");
    case M3uKind::series:
        return QStringLiteral("series");
    }
    return {};
}
