#pragma once

#include "core/sources/m3u/M3uEntry.h"
#include "core/sources/text/TextEncoding.h"

#include <QByteArrayView>
#include <QStringView>

#include <functional>
#include <memory>

// Reads the "#EXTINF" entries of an M3U playlist in one pass, without copying the text: lines are split and
// trimmed in place, attributes found with a plain scan, and only the kept pieces (title, address, attribute
// values) become strings. An entry takes the first following line that is not a directive as its address; an
// "#EXTINF" without one yields nothing. The title is what follows the first comma after the duration and the
// attributes (a comma inside a quoted value does not count), so titles keep their own commas. Byte-order marks
// count as blanks at the ends of lines and are dropped from the start of every piece. Entries with the same
// group title share one copy of it.
M3uEntryList parseM3u(QStringView text);

// How the byte reader shares a large playlist among threads: cut at line starts into pieces of at least
// pieceBytes, each read on its own by one of up to threads threads (the caller's among them), the pieces'
// entries then joined in order. An entry whose address lies in a later piece than its "#EXTINF" line is joined
// as one reader over the whole text would make it, so the entries and their positions do not depend on the cuts.
// Zero means: threads, one for each core, at most six; pieces, a few for each thread and none small.
struct M3uPieces
{
    qsizetype pieceBytes = 0;
    int threads = 0;
};

// The same over encoded bytes (already checked to be valid in their encoding), so that a large playlist never
// exists as a whole decoded copy. Both readers give the same entries for the same playlist.
M3uEntryList parseM3u(QByteArrayView bytes, TextEncoding encoding, const M3uPieces& pieces = {});

// The text with leading white space (a byte-order mark included) removed begins with "#EXTM3U".
bool looksLikeM3u(QStringView text);
bool looksLikeM3u(QByteArrayView bytes, TextEncoding encoding);

// The byte reader fed a playlist in runs of whole lines (every run but the last ends with a line feed), so that a
// file goes through one small buffer instead of a copy of its tens of megabytes; the entries are exactly those
// parseM3u gives for the whole text. It also tells whether the playlist begins with "#EXTM3U" (as looksLikeM3u
// would for the whole text) and reads no entry when it does not. expectedBytes, the playlist's size when known,
// lets it make room for every entry at the first run.
class M3uLineReader
{
public:
    enum class Header { unknown, found, missing }; // unknown: only blanks so far

    explicit M3uLineReader(TextEncoding encoding, qsizetype expectedBytes = 0, const M3uPieces& pieces = {});
    ~M3uLineReader();
    M3uLineReader(const M3uLineReader&) = delete;
    M3uLineReader& operator=(const M3uLineReader&) = delete;

    // Lines already checked to be valid in the encoding.
    void addLines(QByteArrayView lines);
    // UTF-8 lines checked on the way, piece by piece beside their reading: false, and none of them read, when
    // they are not valid.
    bool addUtf8Lines(QByteArrayView lines);
    Header header() const;
    M3uEntryList takeEntries();

private:
    bool add(QByteArrayView lines, bool checkUtf8);

    struct State;
    std::unique_ptr<State> m_state;
    qsizetype m_expectedBytes;
};

// A UTF-8 playlist whose lines come in count pieces read side by side on up to threads threads (zero: as
// M3uPieces says): fetch(i, buffer) gives piece i, whole lines in playlist order, and may read it into buffer,
// which belongs to the calling thread and may be reused for its next piece; each piece is fetched twice (first
// to be checked and to have its entries counted, then to be read). The entries are exactly those parseM3u gives
// for the pieces put together (a piece that gives more lines the second time gives no more entries than it
// held the first); the header says what the first piece that is not only blanks begins with, as M3uLineReader
// does; none are read when a piece is not valid UTF-8.
struct M3uPiecesRead
{
    bool validUtf8 = true;
    M3uLineReader::Header header = M3uLineReader::Header::unknown;
    M3uEntryList entries;
};
M3uPiecesRead readM3uPieces(size_t count, int threads, const std::function<QByteArrayView(size_t, QByteArray&)>& fetch);
