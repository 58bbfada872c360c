#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringDecoder>
#include <QStringView>

// Many short strings made one after another (the titles, addresses and logos of a playlist's entries), decoded
// side by side into shared blocks instead of one allocation each. Every string handed out is an ordinary QString
// that shares its block the way a copy of a QString shares its text: it keeps the block alive, reads like any
// other string (null-terminated) and copies itself on its first change. A playlist of 200,000 entries otherwise
// makes close to a million small allocations, whose headers and fresh pages cost more than the parse itself.
//
// Blocks are small, since a string kept for long keeps its whole block alive; a string too long to share one
// gets an allocation of its own. One builder is used by one thread at a time; its strings go anywhere.
class StringBlock
{
public:
    static constexpr qsizetype defaultBlockUnits = 32 * 1024; // UTF-16 units: 64 KiB

    explicit StringBlock(qsizetype blockUnits = defaultBlockUnits);

    // The text of valid UTF-8 or of Latin-1 bytes: what QString::fromUtf8 or QString::fromLatin1 gives, an
    // empty (not null) string for empty bytes that point somewhere, a null string for null bytes.
    QString addUtf8(QByteArrayView bytes);
    QString addLatin1(QByteArrayView bytes);
    // A copy of text (null when text is null).
    QString add(QStringView text);

private:
    // Room for units and the terminating null in the current block, or nullptr when the text should get an
    // allocation of its own.
    char16_t* room(qsizetype units);
    // The string of size units at start in the current block, where they were just written.
    QString share(char16_t* start, qsizetype size);
    QString decode(QByteArrayView bytes, QStringDecoder& decoder);

    qsizetype m_blockUnits;
    QString m_block; // its data holds the shared strings; its own size is the block's
    qsizetype m_used = 0;
    QStringDecoder m_utf8;
    QStringDecoder m_latin1;
};

// The part of whole from index from to its end, sharing whole's text where it can (the part ends where whole
// ends, so it is null-terminated as every QString with data of its own is) instead of copying it.
QString sharedTail(const QString& whole, qsizetype from);
