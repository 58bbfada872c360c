#pragma once

#include "core/records/LiveChannel.h"
#include "core/records/Movie.h"
#include "core/records/Series.h"
#include "core/sources/json/JsonItemStream.h"
#include "core/sources/json/RecordPieces.h"

#include <QByteArray>
#include <QString>

#include <optional>

// Reads a provider's large stream lists (get_live_streams, get_vod_streams, get_series) straight into records,
// with the field rules of the records' fromJson and without building any JSON value:
// these lists run to tens of megabytes, and a tree of them costs several times their size and most of the time.
//
// Items that are not objects, fail a field rule, carry no id under the providers' id rule (ProviderItemId: an
// integer above 0, or a string of ASCII digits naming one) or nest deeper than maxJsonItemDepth are skipped and
// counted; when any was skipped, the line of reportSkippedJsonItems is written. A document that is not simply a
// list of values, or is not valid JSON, is handed to readJsonItems, so that its result (no records) or its error
// message is exactly that reader's.
// The text is left as it was. Safe to call from any thread.
//
// A large list is read in runs of whole items, each as a list of its own, in one pass over the text: this keeps
// the scanner's memory small and reused. The runs (pieceBytes, or an eighth of it where the machine has the cores
// for helpers) are read side by side by the calling thread and a few helper threads kept by the reader, none of
// which touches the text once the call has returned; the result is the same as from one run on one thread.
// readStreamListInPieces reads on the calling thread alone.
inline constexpr qsizetype streamListPieceBytes = 2 * 1024 * 1024;
JsonItems<LiveChannel> readLiveChannelList(QByteArray& utf8, qsizetype pieceBytes = streamListPieceBytes);
JsonItems<Movie> readMovieList(QByteArray& utf8, qsizetype pieceBytes = streamListPieceBytes);
JsonItems<Series> readSeriesList(QByteArray& utf8, qsizetype pieceBytes = streamListPieceBytes);

template <typename Record>
JsonItems<Record> readStreamList(QByteArray& utf8, qsizetype pieceBytes = streamListPieceBytes);
template <> inline JsonItems<LiveChannel> readStreamList<LiveChannel>(QByteArray& utf8, qsizetype pieceBytes)
{
    return readLiveChannelList(utf8, pieceBytes);
}
template <> inline JsonItems<Movie> readStreamList<Movie>(QByteArray& utf8, qsizetype pieceBytes)
{
    return readMovieList(utf8, pieceBytes);
}
template <> inline JsonItems<Series> readStreamList<Series>(QByteArray& utf8, qsizetype pieceBytes)
{
    return readSeriesList(utf8, pieceBytes);
}

// The same reading, the records handed to pieces run by run as they are read (JsonItems::records stays empty):
// pieces.add gets every record the reader above would return, in order and on the calling thread; when a later run
// turns out to need the tree reader, pieces.restart is called and the whole list follows. Throws as the reader above
// does; what pieces was given then counts for nothing.
template <typename Record>
JsonItems<Record> readStreamListInPieces(
    QByteArray& utf8, const RecordPieces<Record>& pieces, qsizetype pieceBytes = streamListPieceBytes);

// The same reading of a list kept in a file (the list cache's), the file mapped read-only instead of copied: a
// copy of tens of megabytes costs a page fault and the clearing of every fresh page, a good part of the time its
// records take, while the mapped pages are those the system already keeps for the file. Its runs are read side by
// side as readStreamList reads a text's. The records, the counts, the log line and the errors are those
// readStreamList gives for the file's whole text. Nothing when the file cannot be opened or read.
template <typename Record>
std::optional<JsonItems<Record>> readStreamListFile(const QString& path, qsizetype pieceBytes = streamListPieceBytes);

// Nesting levels a list may reach, the list itself being level 1 and its items level 2.
inline constexpr int maxJsonItemDepth = 64;
