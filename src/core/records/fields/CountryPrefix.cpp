#include "core/records/fields/CountryPrefix.h"

#include <utility>

namespace {

// \w and \s as regular expressions read them without Unicode properties.
bool isWordChar(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'_';
}

bool isSpace(QChar c)
{
    const char16_t u = c.unicode();
    return u == u' ' || (u >= u'\t' && u <= u'\r');
}

bool isStar(QChar c)
{
    const char16_t u = c.unicode();
    return u == u'✪' || u == u'☆' || u == u'★' || u == u'✯';
}

// The part of whole from index from to its end, sharing whole's text instead of copying it: the part ends where
// whole ends, so it is null-terminated as every string with data of its own is. (A copy of the part that is
// then changed takes a new allocation that also keeps room for the from units before it: a few characters.)
QString sharedTail(const QString& whole, qsizetype from)
{
    if (from <= 0)
        return whole;
    // A string without data of its own (a literal, raw data) is not known to be null-terminated: copy it.
    if (from >= whole.size() || !whole.data_ptr().isMutable())
        return QStringView(whole).sliced(from).toString();
    QString::DataPointer shared = whole.data_ptr(); // one more reference to whole's data
    shared.ptr += from;
    shared.size -= from;
    return QString(std::move(shared));
}

// The first match of "<open>(\w+)<close>\s*[✪☆★✯]?\s*(.+)" found with a plain scan, as the pattern's leftmost,
// backtracking reading finds it; this runs for every channel of lists with 100,000 of them.
//
// After the code, the pattern's blanks and optional star give back characters until "(.+)" can start: the
// name part begins at the last position, from the end of the blanks and star back to just after the code,
// that holds a character other than a line feed.
struct Split
{
    bool found = false;
    qsizetype codeStart = 0;
    qsizetype codeSize = 0;
    QString shown;
};

Split splitAt(const QString& name, bool bracketsCount)
{
    const qsizetype size = name.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar open = name[i];
        if (open != u'|' && !(bracketsCount && open == u'['))
            continue;
        qsizetype k = i + 1;
        while (k < size && isWordChar(name[k]))
            ++k;
        if (k == i + 1 || k >= size)
            continue;
        if (name[k] != u'|' && !(bracketsCount && name[k] == u']'))
            continue;
        const qsizetype afterCode = k + 1;
        qsizetype p = afterCode;
        while (p < size && isSpace(name[p]))
            ++p;
        if (p < size && isStar(name[p]))
            ++p;
        while (p < size && isSpace(name[p]))
            ++p;
        qsizetype start = p;
        while (start >= afterCode && (start >= size || name[start] == u'\n'))
            --start;
        if (start < afterCode)
            continue;
        qsizetype end = name.indexOf(u'\n', start);
        if (end < 0)
            end = size;
        const QStringView shown = QStringView(name).sliced(start, end - start).trimmed();
        const qsizetype shownStart = shown.data() - name.constData();
        // The shown part nearly always runs to the end of the name: it then shares the name's text instead of
        // copying it (channel lists run to a hundred thousand names).
        return { true, i + 1, k - i - 1,
            shownStart + shown.size() == size ? sharedTail(name, shownStart) : shown.toString() };
    }
    return {};
}

CountryPrefix split(const QString& name, bool bracketsCount)
{
    Split found = splitAt(name, bracketsCount);
    if (!found.found)
        return { QString(), name.trimmed() };
    return { name.mid(found.codeStart, found.codeSize), std::move(found.shown) };
}

} // namespace

CountryPrefix CountryPrefix::ofCategoryName(const QString& name)
{
    return split(name, false);
}

CountryPrefix CountryPrefix::ofChannelName(const QString& name)
{
    return split(name, true);
}

QString CountryPrefix::shownPartOfChannelName(const QString& name)
{
    return splitAt(name, true).shown;
}
