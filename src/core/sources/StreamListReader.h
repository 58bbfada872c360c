#pragma once

#include "core/sources/JsonItemStream.h"
#include "core/records/LiveChannel.h"
#include "core/records/Movie.h"
#include "core/records/Series.h"

#include <QByteArray>

// Reads a provider's large stream lists (get_live_streams, get_vod_streams, get_series) straight into records in
// one pass over the text, with the field rules of the records' fromJson and without building any JSON value:
// these lists run to tens of megabytes, and a tree of them costs several times their size and most of the time.
//
// Items that are not objects, fail a field rule, carry no id above 0 (a string of ASCII digits counts as that
// number) or nest deeper than maxJsonItemDepth are skipped and counted; when any was skipped, the line of
// reportSkippedJsonItems is written. A document that is not simply a list of values, or is not valid JSON, is
// handed to readJsonItems, so that its result (no records) or its error message is exactly that reader's.
// The text is left as it was, but its buffer may get the few bytes of spare room that the scanner reads past the
// end (a large buffer grows in place). Safe to call from any thread.
JsonItems<LiveChannel> readLiveChannelList(QByteArray& utf8);
JsonItems<Movie> readMovieList(QByteArray& utf8);
JsonItems<Series> readSeriesList(QByteArray& utf8);

template <typename Record> JsonItems<Record> readStreamList(QByteArray& utf8);
template <> inline JsonItems<LiveChannel> readStreamList<LiveChannel>(QByteArray& utf8)
{
    return readLiveChannelList(utf8);
}
template <> inline JsonItems<Movie> readStreamList<Movie>(QByteArray& utf8)
{
    return readMovieList(utf8);
}
template <> inline JsonItems<Series> readStreamList<Series>(QByteArray& utf8)
{
    return readSeriesList(utf8);
}

// Nesting levels a list may reach, the list itself being level 1 and its items level 2.
inline constexpr int maxJsonItemDepth = 64;
