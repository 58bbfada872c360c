#include "core/M3uParser.h"

#include "core/CountryPrefix.h"

#include <QHash>

namespace {

bool isKeyChar(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'_' || u == u'-';
}

struct Attributes
{
    QStringView group;
    QStringView logo;
    QStringView tvgId;
    QStringView tvgCountry;
};

// Every key="value" pair of the line, as the pattern ([\w-]+)="([^"]*)" finds them from left to right; a later
// duplicate wins. A plain scan: this runs for every entry of playlists with hundreds of thousands of them.
Attributes scanAttributes(QStringView line)
{
    Attributes attributes;
    qsizetype pos = 0;
    while (true) {
        const qsizetype equals = line.indexOf(u"=\"", pos);
        if (equals < 0)
            break;
        qsizetype keyStart = equals;
        while (keyStart > pos && isKeyChar(line[keyStart - 1]))
            --keyStart;
        if (keyStart == equals) {
            pos = equals + 1;
            continue;
        }
        const qsizetype close = line.indexOf(u'"', equals + 2);
        if (close < 0)
            break; // no later pair can close either
        const QStringView key = line.sliced(keyStart, equals - keyStart);
        const QStringView value = line.sliced(equals + 2, close - equals - 2);
        if (key == u"group-title")
            attributes.group = value;
        else if (key == u"tvg-logo")
            attributes.logo = value;
        else if (key == u"tvg-id")
            attributes.tvgId = value;
        else if (key == u"tvg-country")
            attributes.tvgCountry = value;
        pos = close + 1;
    }
    return attributes;
}

// One copy of each distinct group title and country, shared by all entries that carry it; the country split
// of a group title runs once per group, not once per entry.
class SharedTexts
{
public:
    struct Group
    {
        QString title;
        QString country;
    };

    const Group& group(QStringView title)
    {
        if (m_last && m_last->title == title)
            return *m_last;
        const QString key = title.toString();
        auto it = m_groups.find(key);
        if (it == m_groups.end())
            it = m_groups.insert(key, Group { key, CountryPrefix::ofCategoryName(key).country });
        m_last = &*it;
        return *m_last;
    }

    QString country(QStringView code)
    {
        if (code.isEmpty())
            return {};
        const QString key = code.toString();
        auto it = m_countries.find(key);
        if (it == m_countries.end())
            it = m_countries.insert(key, key);
        return *it;
    }

private:
    QHash<QString, Group> m_groups;
    QHash<QString, QString> m_countries;
    const Group* m_last = nullptr;
};

M3uEntry makeEntry(QStringView info, QStringView url, SharedTexts& shared)
{
    M3uEntry entry;
    const qsizetype comma = info.lastIndexOf(u',');
    if (comma >= 0)
        entry.title = info.sliced(comma + 1).trimmed().toString();
    entry.url = url.toString();
    const Attributes attributes = scanAttributes(info);
    const SharedTexts::Group& group = shared.group(attributes.group);
    entry.group = group.title;
    entry.logo = attributes.logo.toString();
    entry.tvgId = attributes.tvgId.toString();
    entry.country = group.country.isEmpty() ? shared.country(attributes.tvgCountry) : group.country;
    return entry;
}

} // namespace

M3uEntryList parseM3u(QStringView text)
{
    M3uEntryList entries;
    SharedTexts shared;
    QStringView pendingInfo;
    bool hasPendingInfo = false;
    const qsizetype size = text.size();
    qsizetype pos = 0;
    while (pos <= size) {
        qsizetype end = text.indexOf(u'\n', pos);
        if (end < 0)
            end = size;
        const QStringView line = text.sliced(pos, end - pos).trimmed();
        pos = end + 1;
        if (line.isEmpty())
            continue;
        if (!hasPendingInfo) {
            if (line.startsWith(u"#EXTINF:")) {
                pendingInfo = line;
                hasPendingInfo = true;
            }
            continue;
        }
        // Directives between an entry and its address (#EXTVLCOPT, #KODIPROP, #EXTGRP, even another #EXTINF)
        // are passed over.
        if (line.startsWith(u'#'))
            continue;
        entries.append(makeEntry(pendingInfo, line, shared));
        hasPendingInfo = false;
    }
    return entries;
}

bool looksLikeM3u(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size() && (text[i].isSpace() || text[i] == QChar::ByteOrderMark))
        ++i;
    return text.sliced(i).startsWith(u"#EXTM3U");
}
