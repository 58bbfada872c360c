/*
 * Runs the same JSON documents through the one-pass stream list reader and through the tree-based
 * reader, and fails on a difference in records, counts or error text. The tree reading is the
 * reference; the fast reader is tried on a whole buffer, in pieces of chosen sizes, with records
 * handed out through callbacks, and from a file. Most tests are tables of documents or single
 * items that go through readBoth and then compareBoth, while the tests about runs and file sizes
 * take the reference from treeReadingOf and loop over piece sizes themselves. Helpers that check
 * with QCOMPARE return only from themselves when it fails, so a caller that goes on has to ask
 * currentTestFailed.
 */
#include "core/sources/json/JsonItemStream.h"
#include "core/sources/json/StreamListReader.h"

#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>

#include <functional>
#include <iterator>
#include <random>
#include <thread>

// The one-pass reader of the large stream lists must give exactly what the tree-based reader gives: the same
// records, the same items skipped, the same errors. Every case runs through both.
namespace {

// Travels through the test tables as an int and is cast back in the switch that picks the record
// type.
enum class Kind { live, movie, series };

// One document's two readings. When a reading throws, its list keeps its initial state and the
// message goes into the matching error text, so two readers that refuse a document still compare
// as equal.
template <typename Record> struct Both
{
    JsonItems<Record> fast;
    JsonItems<Record> tree;
    // Holds the exception's message and, after it, a bracketed note for a further reading that
    // disagrees with the first. Such a note makes the comparison with treeError fail and names the
    // way of reading at fault.
    QString fastError;
    QString treeError;
};

// Reads the document whole, in smallest pieces, handed out by callbacks, from a file with 25
// buffer sizes, and last through the tree. Disagreements are collected as text rather than checked
// on the spot, because a failing QCOMPARE returns without a value and so cannot stand in a
// function that has a result.
template <typename Record> Both<Record> readBoth(const QByteArray& document)
{
    Both<Record> both;
    // The reader gets a copy of its own, so that the untouched document is there to compare with
    // afterwards.
    QByteArray text = document;
    try {
        both.fast = readStreamList<Record>(text);
    } catch (const std::exception& error) {
        both.fastError = QString::fromUtf8(error.what());
    }
    // The reader may give the buffer spare room, never change its content.
    if (text != document)
        both.fastError += QStringLiteral(" (text changed)");
    // Read in the smallest pieces (every item a piece of its own), a list gives the same as in one pass.
    QByteArray again = document;
    JsonItems<Record> pieces;
    QString piecesError;
    try {
        pieces = readStreamList<Record>(again, 1);
    } catch (const std::exception& error) {
        piecesError = QString::fromUtf8(error.what());
    }
    // A prefix is compared, not the whole text, because fastError may already end in the note
    // about changed text.
    if (!both.fastError.startsWith(piecesError) || pieces.isArray != both.fast.isArray
        || pieces.total != both.fast.total || pieces.skipped != both.fast.skipped
        || pieces.records != both.fast.records)
        both.fastError += QStringLiteral(" (differs when read in pieces)");
    // Handed out run by run as read, what was handed after the last restart is the list (the smallest pieces
    // again, so that a run the tree reader must take over comes after runs already handed out).
    QByteArray handedText = document;
    QList<Record> handed;
    // The first callback receives a run of records, the second announces a restart: what was
    // handed out so far is void and will come again. Without the clear, records from before the
    // restart would appear twice.
    RecordPieces<Record> handOut { [&handed](QList<Record> records) { handed.append(records); },
        [&handed] { handed.clear(); } };
    JsonItems<Record> handedItems;
    QString handedError;
    try {
        handedItems = readStreamListInPieces<Record>(handedText, handOut, 1);
    } catch (const std::exception& error) {
        handedError = QString::fromUtf8(error.what());
    }
    // Handed records must not also come back in the result, whose list has to be empty. After an
    // error the handed records are not compared, since runs from before the failure may already
    // have arrived.
    if (handedError != piecesError || !handedItems.records.isEmpty() || handedItems.isArray != pieces.isArray
        || handedItems.total != pieces.total || (handedError.isEmpty() && handed != pieces.records))
        both.fastError += QStringLiteral(" (differs when handed out in pieces)");
    // Read from a file run by run, through buffers so small that runs end inside strings, after backslashes and in
    // the middle of items, and through the usual one.
    QTemporaryFile file;
    // The reader opens the file by its name, so the bytes have to leave this object's write buffer
    // first.
    if (!file.open() || file.write(document) != document.size() || !file.flush())
        both.fastError += QStringLiteral(" (no file)");
    // The usual size comes first, then 1 to 24 bytes. These small sizes put a run's end at many
    // different places within the short keys and texts of the test items.
    QList<qsizetype> bufferSizes { streamListPieceBytes };
    for (qsizetype bytes = 1; bytes <= 24; ++bytes)
        bufferSizes.append(bytes);
    for (const qsizetype bufferBytes : bufferSizes) {
        std::optional<JsonItems<Record>> fromFile;
        QString fileError;
        try {
            fromFile = readStreamListFile<Record>(file.fileName(), bufferBytes);
        } catch (const std::exception& error) {
            fileError = QString::fromUtf8(error.what());
        }
        // An empty optional without an exception means the file could not be read. Turned into an
        // error text here, it fails the prefix check below instead of passing as an empty error.
        if (fileError.isEmpty() && !fromFile)
            fileError = QStringLiteral("unreadable");
        // The fields are compared only if there is a result; after an exception the message alone
        // decides.
        if (!both.fastError.startsWith(fileError)
            || (fromFile
                && (fromFile->isArray != both.fast.isArray || fromFile->total != both.fast.total
                    || fromFile->skipped != both.fast.skipped || fromFile->records != both.fast.records)))
            both.fastError += QStringLiteral(" (differs when read from a file in runs of %1 bytes)").arg(bufferBytes);
    }
    try {
        // The reference builds the parsed tree first and makes each record from its finished item.
        both.tree = readJsonItems(document, [](const Json& item) { return Record::fromJson(item); });
    } catch (const std::exception& error) {
        both.treeError = QString::fromUtf8(error.what());
    }
    return both;
}

// Compares the errors first, since they explain any difference that follows, and the sizes before
// the records, so that the loop's index is valid in both lists. A failure leaves this function but
// not the test that called it.
template <typename Record> void compareBoth(const Both<Record>& both)
{
    QCOMPARE(both.fastError, both.treeError);
    QCOMPARE(both.fast.isArray, both.tree.isArray);
    QCOMPARE(both.fast.total, both.tree.total);
    QCOMPARE(both.fast.skipped, both.tree.skipped);
    // Tells a list with items but no readable one from a list that is empty; see
    // listsOfOnlyUnreadableItems.
    QCOMPARE(both.fast.noneReadable(), both.tree.noneReadable());
    QCOMPARE(both.fast.records.size(), both.tree.records.size());
    for (qsizetype i = 0; i < both.fast.records.size(); ++i)
        QVERIFY2(both.fast.records[i] == both.tree.records[i], qPrintable(QStringLiteral("record %1").arg(i)));
}

// The branch is chosen at compile time, so the member that a record type lacks is never looked up
// in it.
template <typename Record> qint64 idOf(const Record& record)
{
    if constexpr (std::is_same_v<Record, Series>)
        return record.seriesId;
    else
        return record.streamId;
}

// The count is the number of brackets around the inner text: nested(2) gives [[1]]. Used as a
// member of an item, the value lies below two more levels, the list and the item.
QByteArray nested(int levels, const QByteArray& inner = "1")
{
    return QByteArray(levels, '[') + inner + QByteArray(levels, ']');
}

// A list of plain movies exactly bytes long (at least 40), its last byte the list's "]": the last title takes up
// what the items leave.
QByteArray movieListOfLength(qsizetype bytes)
{
    // For 63 bytes: "[" and the first movie take 32, the second with its comma would need 32 more
    // and the "]" one, 65 in all, so the loop stops. The padding is then 63 - 1 - 32 = 30 letters,
    // and the closing bracket makes 63.
    QByteArray list = "[";
    for (int i = 1;; ++i) {
        const QByteArray item = QByteArray(i > 1 ? "," : "") + "{\"stream_id\":" + QByteArray::number(i)
            + ",\"name\":\"Film " + QByteArray::number(i) + "\"}";
        // The 1 is room for the closing bracket. The first movie goes in unconditionally, because
        // the padding needs a title to sit in.
        if (i > 1 && list.size() + item.size() + 1 > bytes)
            break;
        list += item;
    }
    // Two bytes before the end is the place just before the last title's closing quote and the
    // "}", so the letters lengthen the title and the list stays valid.
    list.insert(list.size() - 2, QByteArray(bytes - 1 - list.size(), 'x'));
    return list + "]";
}

// One item between two plain ones, so that skipping it leaves its neighbours whole.
template <typename Record> void checkItem(const QByteArray& item, qint64 keptId)
{
    // Series carry their id under another key; with the wrong one the plain neighbours would be
    // skipped too and the counts below would not hold.
    const QByteArray idKey = std::is_same_v<Record, Series> ? "series_id" : "stream_id";
    const QByteArray document
        = "[{\"" + idKey + "\":1,\"name\":\"before\"},\r\n " + item + ",{\"" + idKey + "\":2,\"name\":\"after\"}]";
    const Both<Record> both = readBoth<Record>(document);
    QCOMPARE(both.fastError, QString());
    QCOMPARE(both.fast.total, 3);
    // keptId 0 stands for an item that must be skipped: still counted in the total of 3, but
    // leaving 2 records. A kept item sits between its neighbours, at index 1.
    QCOMPARE(both.fast.records.size(), keptId > 0 ? 3 : 2);
    if (keptId > 0)
        QCOMPARE(idOf(both.fast.records[1]), keptId);
    compareBoth(both);
}

// The order of the texts here, and in the two overloads below, is the order in which the rows of
// readsNumbersWhereTextsAreExpected list them.
QStringList textsOf(const LiveChannel& channel)
{
    return { channel.name, channel.icon, channel.epgChannelId };
}

QStringList textsOf(const Movie& movie)
{
    return { movie.name, movie.icon, movie.containerExtension };
}

QStringList textsOf(const Series& series)
{
    // The backdrops become one text joined by "|", so an empty list shows as an empty last entry
    // and a single path as itself.
    return { series.name, series.cover, series.plot, series.cast, series.director, series.genre, series.releaseDate,
        series.backdropPaths.join(u'|') };
}

// The item, between two plain ones, is kept by both readers with these texts.
template <typename Record> void checkTexts(const QByteArray& item, const QStringList& texts)
{
    // The id 5 is fixed here, so an item passed in has to carry it. If this check fails the
    // function stops, because the list read below could be empty and have no first record.
    checkItem<Record>(item, 5);
    if (QTest::currentTestFailed())
        return;
    QByteArray document = "[" + item + "]";
    const JsonItems<Record> items = readStreamList<Record>(document);
    QCOMPARE(items.records.size(), 1);
    QCOMPARE(textsOf(items.records.first()), texts);
}

// The text of what a step threw, or nothing when it returned.
template <typename Step> QString thrownBy(Step&& step)
{
    // Exceptions that do not derive from std::exception pass through to the caller. An empty text
    // stands for success, so a step that throws with an empty message would look like one that
    // returned.
    try {
        step();
    } catch (const std::exception& thrown) {
        return QString::fromUtf8(thrown.what());
    }
    return {};
}

// The tree reader's reading of a movie list: what every other reading must agree with.
struct TreeReading
{
    JsonItems<Movie> items;
    QString error;
};

TreeReading treeReadingOf(const QByteArray& document)
{
    TreeReading tree;
    // The items are assigned inside the step, so they stay as constructed when the parser throws,
    // just as the other readings leave theirs.
    tree.error = thrownBy(
        [&] { tree.items = readJsonItems(document, [](const Json& item) { return Movie::fromJson(item); }); });
    return tree;
}

} // namespace

// A slot whose name ends in _data fills the table, and Qt Test then runs the slot of the same name
// once for each row.
class TestStreamListReader : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row is one item that checkItem puts between two good ones. The id says whether it is
    // kept; the values of its fields are not listed here but are compared with the tree reader's.
    void readsQuirkyItemsLikeTheTreeReader_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QByteArray>("item");
        QTest::addColumn<qint64>("keptId"); // 0: skipped

        const int live = int(Kind::live), movie = int(Kind::movie), series = int(Kind::series);
        QTest::newRow("plain movie") << movie
                                     << QByteArray(
                                            R"({"num":1,"name":"Film","stream_id":7,"stream_icon":"http:\/\/i\/a.jpg",)"
                                            R"("rating":"7.5","category_id":"12","container_extension":"mkv",)"
                                            R"("tmdb":"55","trailer":"","is_adult":0})")
                                     << qint64(7);
        QTest::newRow("quoted id") << movie << QByteArray(R"({"stream_id":"1000","name":"Quoted"})") << qint64(1000);
        // A quoted id has to consist of digits: a sign or a blank makes the item unusable, though
        // the number behind it would be good.
        QTest::newRow("quoted id with sign") << movie << QByteArray(R"({"stream_id":"+5","name":"x"})") << qint64(0);
        QTest::newRow("quoted id with blank") << movie << QByteArray(R"({"stream_id":" 5","name":"x"})") << qint64(0);
        // This is beyond the largest qint64, 9223372036854775807; the item has to be skipped, not
        // kept under a wrapped or clamped id.
        QTest::newRow("quoted id too large")
            << movie << QByteArray(R"({"stream_id":"99999999999999999999","name":"x"})") << qint64(0);
        QTest::newRow("empty id text") << movie << QByteArray(R"({"stream_id":"","name":"x"})") << qint64(0);
        QTest::newRow("id zero") << movie << QByteArray(R"({"stream_id":0,"name":"x"})") << qint64(0);
        QTest::newRow("negative id") << movie << QByteArray(R"({"stream_id":-4,"name":"x"})") << qint64(0);
        QTest::newRow("missing id") << movie << QByteArray(R"({"name":"x"})") << qint64(0);
        QTest::newRow("null id") << movie << QByteArray(R"({"stream_id":null,"name":"x"})") << qint64(0);
        // Of duplicate keys the last one counts, even if an earlier one was better: 5 and then 0
        // leaves no usable id. A reader that keeps the first good value would fail here, and one
        // that gives up at the first bad value fails in the next row.
        QTest::newRow("later id zero wins") << movie << QByteArray(R"({"stream_id":5,"stream_id":0})") << qint64(0);
        QTest::newRow("later good id wins") << movie << QByteArray(R"({"stream_id":"x","stream_id":6})") << qint64(6);
        // A real number is no id, even with nothing after its point.
        QTest::newRow("real id") << movie << QByteArray(R"({"stream_id":5.0,"name":"x"})") << qint64(0);
        // The largest unsigned 64-bit number, which would turn into -1 if it were simply cast to a
        // signed id.
        QTest::newRow("huge id") << movie << QByteArray(R"({"stream_id":18446744073709551615,"name":"x"})")
                                 << qint64(0);
        QTest::newRow("name as number") << movie << QByteArray(R"({"stream_id":9,"name":12})") << qint64(9);
        // Numbers and null are let through for a text, but a boolean or a list costs the whole
        // item.
        QTest::newRow("name as boolean") << movie << QByteArray(R"({"stream_id":9,"name":true})") << qint64(0);
        QTest::newRow("name as list") << movie << QByteArray(R"({"stream_id":9,"name":[12]})") << qint64(0);
        QTest::newRow("null name and extension")
            << movie << QByteArray(R"({"stream_id":9,"name":null,"container_extension":null})") << qint64(9);
        // These fields take values of other kinds and keep them as text. The forms chosen, 7.50
        // and 1e3, are written differently from how a JSON writer prints them, so copying the
        // source bytes would differ from the tree reader.
        QTest::newRow("numbers as text forms")
            << movie << QByteArray(R"({"stream_id":9,"rating":7.50,"category_id":12,"tmdb":1e3,"trailer":true})")
            << qint64(9);
        QTest::newRow("nested text form")
            << movie << QByteArray(R"({"stream_id":9,"rating":{"imdb":[7.5,"x"]},"tmdb":[1,2]})") << qint64(9);
        QTest::newRow("flags") << movie << QByteArray(R"({"stream_id":9,"is_adult":"1"})") << qint64(9);
        QTest::newRow("flag as real") << movie << QByteArray(R"({"stream_id":9,"is_adult":1.0})") << qint64(9);
        // Both keys are repeated: the number 5 gives way to "Second", and the id 9 to the quoted
        // 10, by which the item is then known.
        QTest::newRow("later duplicate wins")
            << movie << QByteArray(R"({"stream_id":9,"name":5,"name":"Second","stream_id":"10"})") << qint64(10);
        // The first key spells its "i" as an escape and must still be recognised as stream_id. The
        // name mixes a plain escape, quotes, a surrogate pair that forms one character, and an
        // escaped slash.
        QTest::newRow("escaped keys and text")
            << movie
            << QByteArray("{\"stream_\\u0069d\":11,\"name\":\"Caf\\u00e9 \\\"Noir\\\" \\ud83c\\udfac \\/ ok\"}")
            << qint64(11);
        // The right key's text inside a list is not a member; what counts is that the item is not
        // an object.
        QTest::newRow("not an object") << movie << QByteArray(R"(["stream_id",5])") << qint64(0);
        QTest::newRow("a number item") << movie << QByteArray("42") << qint64(0);
        // The list and the item are two levels, so 62 brackets reach level 64, the deepest still
        // accepted; the next row's 63 reach level 65 and the item is skipped. The bound holds even
        // for a member that no record field takes.
        QTest::newRow("deep unused member within bound")
            << movie << QByteArray("{\"stream_id\":12,\"extra\":" + nested(62) + "}") << qint64(12);
        QTest::newRow("deep unused member past bound")
            << movie << QByteArray("{\"stream_id\":12,\"extra\":" + nested(63) + "}") << qint64(0);
        // The same bound for a member whose nested value would otherwise be kept as text.
        QTest::newRow("deep text form past bound")
            << movie << QByteArray("{\"stream_id\":12,\"rating\":" + nested(80) + "}") << qint64(0);
        QTest::newRow("very deep member")
            << movie << QByteArray("{\"stream_id\":12,\"extra\":" + nested(20000) + "}") << qint64(0);

        QTest::newRow("plain channel")
            << live
            << QByteArray(R"({"num":1,"name":"|FR| Sport ★ HD","stream_type":"live","stream_id":3,"stream_icon":"",)"
                          R"("epg_channel_id":"sport.fr","category_id":"4","tv_archive":1,"tv_archive_duration":"7"})")
            << qint64(3);
        // Unlike an id, the number of days may have blanks around it. A value that is no whole
        // number, as in the next two rows, does not cost the channel either.
        QTest::newRow("archive days forms")
            << live << QByteArray(R"({"stream_id":"3","tv_archive_duration":" 5 ","epg_channel_id":null})")
            << qint64(3);
        QTest::newRow("archive days as letters")
            << live << QByteArray(R"({"stream_id":3,"tv_archive_duration":"seven"})") << qint64(3);
        QTest::newRow("archive days as real")
            << live << QByteArray(R"({"stream_id":3,"tv_archive_duration":7.0})") << qint64(3);
        QTest::newRow("epg id as number") << live << QByteArray(R"({"stream_id":3,"epg_channel_id":4})") << qint64(3);
        // A number is accepted as guide id in the row above, but an object is a wrong type and the
        // channel is skipped.
        QTest::newRow("epg id as object")
            << live << QByteArray(R"({"stream_id":3,"epg_channel_id":{"id":4}})") << qint64(0);

        QTest::newRow("plain series")
            << series
            << QByteArray(R"({"num":1,"name":"Show","series_id":21,"cover":"c","plot":"p","cast":"a, b",)"
                          R"("director":"d","genre":"g","releaseDate":"2019-05-01","rating":"8",)"
                          R"("backdrop_path":["x","y"],"youtube_trailer":"","category_id":"3","tmdb":"77"})")
            << qint64(21);
        // The rows on release dates settle an order: release_date is taken if it is there and not
        // null, otherwise releaseDate. The type is checked on the one taken, so a wrong
        // releaseDate beside a good release_date does no harm, while on its own it costs the item.
        QTest::newRow("both release dates")
            << series << QByteArray(R"({"series_id":21,"releaseDate":"camel","release_date":"snake"})") << qint64(21);
        QTest::newRow("null release date falls back")
            << series << QByteArray(R"({"series_id":21,"release_date":null,"releaseDate":"camel"})") << qint64(21);
        QTest::newRow("unused wrong release date")
            << series << QByteArray(R"({"series_id":21,"release_date":"snake","releaseDate":5})") << qint64(21);
        QTest::newRow("used wrong release date")
            << series << QByteArray(R"({"series_id":21,"releaseDate":false})") << qint64(0);
        // A single entry that is not a string spoils the list and with it the item. Besides a list
        // of strings, the rows below let through null and the empty text, but not a text with a
        // path or a blank in it.
        QTest::newRow("backdrop not strings")
            << series << QByteArray(R"({"series_id":21,"backdrop_path":["x",3]})") << qint64(0);
        QTest::newRow("backdrop not a list")
            << series << QByteArray(R"({"series_id":21,"backdrop_path":"x"})") << qint64(0);
        QTest::newRow("backdrop empty text")
            << series << QByteArray(R"({"series_id":21,"backdrop_path":""})") << qint64(21);
        QTest::newRow("backdrop blank text")
            << series << QByteArray(R"({"series_id":21,"backdrop_path":" "})") << qint64(0);
        QTest::newRow("backdrop null") << series << QByteArray(R"({"series_id":21,"backdrop_path":null})")
                                       << qint64(21);
        // Leading zeros are allowed in a quoted id: "0021" is 21.
        QTest::newRow("quoted series id") << series << QByteArray(R"({"series_id":"0021"})") << qint64(21);
    }

    void readsQuirkyItemsLikeTheTreeReader()
    {
        QFETCH(int, kind);
        QFETCH(QByteArray, item);
        QFETCH(qint64, keptId);
        // The record type is a template argument and has to be known when compiling, so the
        // table's number is turned into one of three calls.
        switch (Kind(kind)) {
        case Kind::live:
            checkItem<LiveChannel>(item, keptId);
            break;
        case Kind::movie:
            checkItem<Movie>(item, keptId);
            break;
        case Kind::series:
            checkItem<Series>(item, keptId);
            break;
        }
    }

    // Providers send a text field as a number now and then (a channel named 24, a numeric logo or guide id): the
    // item is kept, the number read as its JSON text, and both readers agree.
    void readsNumbersWhereTextsAreExpected_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QByteArray>("item");
        // The expected texts are written out, so these rows would also catch a mistake that both
        // readers share.
        QTest::addColumn<QStringList>("texts"); // the record's text fields, see textsOf

        const int live = int(Kind::live), movie = int(Kind::movie), series = int(Kind::series);
        QTest::newRow("channel named by a number")
            << live << QByteArray(R"({"stream_id":5,"name":24,"stream_icon":"i","epg_channel_id":"e"})")
            << QStringList { "24", "i", "e" };
        QTest::newRow("channel icon and guide id as numbers")
            << live << QByteArray(R"({"stream_id":5,"name":"News","stream_icon":0,"epg_channel_id":-17})")
            << QStringList { "News", "0", "-17" };
        QTest::newRow("channel named by a real number")
            << live << QByteArray(R"({"stream_id":5,"name":1.5})") << QStringList { "1.5", "", "" };
        // The digits have to survive exactly; on the way through a double the text would end in
        // 616 instead of 615.
        QTest::newRow("channel named by a huge number")
            << live << QByteArray(R"({"stream_id":5,"name":18446744073709551615})")
            << QStringList { "18446744073709551615", "", "" };
        QTest::newRow("film named by a year")
            << movie << QByteArray(R"({"stream_id":5,"name":1917,"stream_icon":7,"container_extension":264})")
            << QStringList { "1917", "7", "264" };
        // The text is the number printed anew, not the bytes of the document: 2.5e1 becomes 25.0.
        // The item names no container, and mp4 is what a movie then has.
        QTest::newRow("film named by a real number")
            << movie << QByteArray(R"({"stream_id":5,"name":2.5e1})") << QStringList { "25.0", "", "mp4" };
        // The numbers differ from field to field, so two fields swapped by a reader would show.
        QTest::newRow("series texts as numbers")
            << series
            << QByteArray(R"({"series_id":5,"name":24,"cover":1,"plot":2,"cast":3,"director":4,"genre":5,)"
                          R"("release_date":2001,"backdrop_path":""})")
            << QStringList { "24", "1", "2", "3", "4", "5", "2001", "" };
        QTest::newRow("series release date in camel case as a number")
            << series << QByteArray(R"({"series_id":5,"releaseDate":2019,"backdrop_path":["b"]})")
            << QStringList { "", "", "", "", "", "", "2019", "b" };
    }

    void readsNumbersWhereTextsAreExpected()
    {
        QFETCH(int, kind);
        QFETCH(QByteArray, item);
        QFETCH(QStringList, texts);
        switch (Kind(kind)) {
        case Kind::live:
            checkTexts<LiveChannel>(item, texts);
            break;
        case Kind::movie:
            checkTexts<Movie>(item, texts);
            break;
        case Kind::series:
            checkTexts<Series>(item, texts);
            break;
        }
    }

    // These rows are whole documents. No outcome is written down; it is enough that both readers
    // refuse with the same message or accept with the same records.
    void readsDocumentsThatAreNotPlainListsLikeTheTreeReader_data()
    {
        QTest::addColumn<QByteArray>("document");
        QTest::newRow("empty list") << QByteArray(" [ ] ");
        QTest::newRow("object") << QByteArray(R"({"error":"none"})");
        QTest::newRow("not json") << QByteArray("not json");
        QTest::newRow("empty") << QByteArray();
        // The first item is complete when the text breaks off inside a key of the second. The
        // reader must report the error rather than return the movie it already has.
        QTest::newRow("cut short") << QByteArray("[{\"stream_id\":1,\"name\":\"a\"},{\"stream_id\":2,\"na");
        QTest::newRow("trailing text") << QByteArray(R"([{"stream_id":1}] x)");
        QTest::newRow("second list") << QByteArray(R"([{"stream_id":1}] [])");
        QTest::newRow("broken later item") << QByteArray(R"([{"stream_id":1},{"stream_id":2,}])");
        QTest::newRow("trailing comma") << QByteArray(R"([{"stream_id":1},{"stream_id":2}, ])");
        QTest::newRow("leading comma") << QByteArray(R"([ ,{"stream_id":1},{"stream_id":2}])");
        QTest::newRow("blanks between commas") << QByteArray(R"([{"stream_id":1}, ,{"stream_id":2}])");
        QTest::newRow("blanks around the list") << QByteArray(" \r\n\t[{\"stream_id\":1},{\"stream_id\":2}] \n ");
        // The byte c3 announces a second byte of the same character, and 28 cannot be one.
        QTest::newRow("invalid UTF-8") << QByteArray("[{\"stream_id\":1,\"name\":\"\xc3\x28\"}]");
        QTest::newRow("byte order mark") << QByteArray("\xef\xbb\xbf[{\"stream_id\":1}]");
        // A list whose single item is itself 29,999 lists deep. A reader that calls itself once
        // per level could run out of stack here.
        QTest::newRow("very deep list") << nested(30000);
        // A number may not start with a zero followed by digits; the fault comes after two good
        // items.
        QTest::newRow("bad number in a later item")
            << QByteArray(R"([{"stream_id":1},{"stream_id":2},{"stream_id":3,"rating":01}])");
        QTest::newRow("string with brackets and commas")
            << QByteArray("[{\"stream_id\":1,\"name\":\"a],[{\\\"b\\\",c\"},{\"stream_id\":2,\"name\":\"}\"}]");

        // Broken values no record field takes, and broken forms of the ones it does: the document is not JSON,
        // however well the items around them read.
        QTest::newRow("broken literal in an unused member")
            << QByteArray(R"([{"stream_id":1,"name":"a","added":nul},{"stream_id":2}])");
        QTest::newRow("letters after an unused number")
            << QByteArray(R"([{"num":1a,"stream_id":1,"name":"a"},{"stream_id":2}])");
        QTest::newRow("bad escape in an unused text")
            << QByteArray(R"([{"stream_id":1,"plot":"a\q b"},{"stream_id":2}])");
        // Within an object this pair would be valid. Directly in the list the text is an item to
        // skip, and the colon after it is the error.
        QTest::newRow("colon after a skipped text item")
            << QByteArray(R"([{"stream_id":1,"name":"a"},"tv_archive":"3",{"stream_id":2}])");
        QTest::newRow("broken literal in a skipped item") << QByteArray(R"([{"stream_id":1},tru,{"stream_id":2}])");
        QTest::newRow("broken null in a text form") << QByteArray(R"([{"stream_id":1,"tmdb":nula},{"stream_id":2}])");
        QTest::newRow("broken null in a text") << QByteArray(R"([{"stream_id":1,"name":nulll},{"stream_id":2}])");
        QTest::newRow("number glued to a text") << QByteArray(R"([{"stream_id":1,"name":6"x"},{"stream_id":2}])");
        // A real id already makes the item one to skip; the letter behind it makes the whole
        // document invalid, which weighs more.
        QTest::newRow("broken real id") << QByteArray(R"([{"stream_id":2.0x,"name":"a"},{"stream_id":2}])");
        QTest::newRow("broken flag") << QByteArray(R"([{"stream_id":1,"is_adult":1e},{"stream_id":2}])");
        QTest::newRow("broken literal inside an unused list")
            << QByteArray(R"([{"stream_id":1,"category_ids":[1,2x]},{"stream_id":2}])");
        QTest::newRow("bad escape in a key of an unused object")
            << QByteArray(R"([{"stream_id":1,"extra":{"nes\ed":[1]}},{"stream_id":2}])");
        QTest::newRow("broken backdrop entry")
            << QByteArray(R"([{"stream_id":1,"backdrop_path":["a",fals]},{"stream_id":2}])");
    }

    void readsDocumentsThatAreNotPlainListsLikeTheTreeReader()
    {
        QFETCH(QByteArray, document);
        // Movies stand for the three record types here, since these rows are about the document
        // around the items.
        compareBoth(readBoth<Movie>(document));
    }

    // A list is read in runs of items whose ends are first guessed from a comma between a "}" and a "{". Texts
    // and members that look like such a comma, whole or broken, must neither end a run nor change a record.
    void readsWhatLooksLikeTheEndOfAnItemLikeTheTreeReader_data()
    {
        QTest::addColumn<QByteArray>("document");
        // The first name contains the bytes },{ and the plot the same with blanks and an escaped
        // line break between them. Cutting there would leave two halves that do not parse.
        QTest::newRow("text holding the end of an item") << QByteArray(
            "[{\"stream_id\":1,\"name\":\"a},{b\"},{\"stream_id\":2,\"plot\":\"x} ,\\n {y\"},{\"stream_id\":3}]");
        // With its escaped quotes the first name looks like the end of one item and the start of
        // another with the id 9, which must not turn up as a record.
        QTest::newRow("escaped quotes around the end of an item") << QByteArray(
            "[{\"stream_id\":1,\"name\":\"q\\\"},{\\\"stream_id\\\":9,\\\"name\\\":\\\"r\"},{\"stream_id\":2}]");
        // These commas do stand between objects and outside a text, but one level too deep, so
        // looking at quotes alone is not enough to reject them.
        QTest::newRow("member holding a list of objects")
            << QByteArray("[{\"stream_id\":1,\"extra\":[{\"a\":1},{\"b\":[{},{}]}],\"name\":\"a\"},{\"stream_id\":2}]");
        QTest::newRow("list of objects with blanks, last member of the last item")
            << QByteArray("[{\"stream_id\":1},{\"stream_id\":2,\"extra\":[{\"a\":1} ,\r\n {\"b\":2}]}]");
        QTest::newRow("objects in a skipped item")
            << QByteArray("[{\"stream_id\":1},[{\"a\":1},{\"b\":2}],{\"stream_id\":2}]");
        QTest::newRow("unclosed list of objects")
            << QByteArray("[{\"stream_id\":1,\"extra\":[{\"a\":1},{\"b\":2}},{\"stream_id\":2}]");
        QTest::newRow("list of objects closed by a brace")
            << QByteArray("[{\"stream_id\":1,\"extra\":[{\"a\":1},{\"b\":2}}},{\"stream_id\":2}]");
        // The name runs on to the next quote and reads a},{ while stream_id after it stands bare.
        // From there on, inside and outside of texts are swapped.
        QTest::newRow("unclosed text before the end of an item")
            << QByteArray("[{\"stream_id\":1,\"name\":\"a},{\"stream_id\":2}]");
        QTest::newRow("item closed twice") << QByteArray("[{\"stream_id\":1}},{\"stream_id\":2}]");
    }

    void readsWhatLooksLikeTheEndOfAnItemLikeTheTreeReader()
    {
        QFETCH(QByteArray, document);
        compareBoth(readBoth<Movie>(document));
    }

    // A large list is read in runs side by side on several threads, from memory and from a file alike. Wherever the
    // runs' ends fall (pieces of every size from one byte to the whole list, so that ends are guessed at every item
    // and inside every text and member that looks like the end of one), the records, counts and messages are the
    // tree reader's, and the records are handed out whole, in order and on the calling thread.
    void readsRunsSideBySideLikeTheTreeReader_data()
    {
        QTest::addColumn<QByteArray>("document");
        // Seven items, some with false ends in texts or nested lists, one list and one with id 0
        // that are skipped. They are repeated up to 18, so the false ends occur in both halves of
        // the document.
        const QList<QByteArray> items {
            "{\"stream_id\":1,\"name\":\"a},{b\",\"rating\":\"7\"}",
            "{\"stream_id\":2,\"name\":\"q\\\"},{\\\"stream_id\\\":9,\\\"name\\\":\\\"r\",\"plot\":\"x} ,\\n {y\"}",
            "{\"stream_id\":3,\"extra\":[{\"a\":1},{\"b\":[{},{\"c\":\"},{\"}]}],\"name\":\"nested\"}",
            "{\"stream_id\":\"4\",\"name\":\"commas, \\\"quotes\\\", and \\\\ \",\"tmdb\":{\"id\":[1,{\"x\":2}]}}",
            "[{\"a\":1},{\"b\":2}]",
            "{\"stream_id\":0,\"name\":\"no id\"}",
            "{\"stream_id\":5,\"name\":\"Café ★ MULTI\",\"trailer\":null,\"is_adult\":1}",
        };
        QByteArray list = "[";
        // Every fourth item is preceded by a comma with blanks and a line break around it, the
        // others by a bare comma, so a run's end is searched for in both forms.
        for (int i = 0; i < 18; ++i)
            list += (i ? (i % 4 ? "," : " ,\r\n ") : "") + items[i % items.size()];
        list += "]";
        QTest::newRow("items that look like ends of items") << list;
        // The damage is done in the second half, so that good runs come before it, and may already
        // have been read or handed out when the fault is found.
        const qsizetype middle = list.indexOf("\"stream_id\":5", list.size() / 2);
        // The key, the colon and the 5 are 13 bytes, so this replaces the comma after them.
        // Replacing 14 bytes, as other rows do, takes the comma along.
        QTest::newRow("a missing comma in one run")
            << QByteArray(list).replace(middle + 13, 1, QByteArray(" \"name\":"));
        QTest::newRow("a broken literal in one run")
            << QByteArray(list).replace(middle, 14, QByteArray("\"stream_id\":nul,"));
        // The new quote is closed by the one that opens stream_id, which turns texts and the marks
        // between them inside out for the rest of the list.
        QTest::newRow("an unclosed text in one run") << QByteArray(list).insert(middle, QByteArray("\"open,"));
        QTest::newRow("an unclosed list in one run")
            << QByteArray(list).replace(middle, 14, QByteArray("\"x\":[{},{},\"stream_id\":5,"));
        QTest::newRow("an empty item between commas")
            << QByteArray(list).insert(list.indexOf("},{", list.size() / 2) + 2, QByteArray(" ,"));
        QTest::newRow("the list cut short") << list.first(list.size() - 40);
        QTest::newRow("something after the list") << list + ",{}";
    }

    void readsRunsSideBySideLikeTheTreeReader()
    {
        QFETCH(QByteArray, document);
        // Read once: the reference does not depend on the piece size, and the loop below goes
        // through every size up to the document's length.
        const auto [tree, treeError] = treeReadingOf(document);
        QTemporaryFile file;
        QVERIFY(file.open() && file.write(document) == document.size() && file.flush());
        for (qsizetype pieceBytes = 1; pieceBytes <= document.size(); ++pieceBytes) {
            const QString runs = QStringLiteral("runs of %1 bytes").arg(pieceBytes);
            QByteArray text = document;
            JsonItems<Movie> read;
            const QString error = thrownBy([&] { read = readStreamList<Movie>(text, pieceBytes); });
            QVERIFY2(text == document, qPrintable(runs));
            // The message is compared as well, so an error found in a run that starts in the
            // middle must not differ from the one found by parsing from the beginning.
            QVERIFY2(error == treeError, qPrintable(runs + QStringLiteral(": ") + error));
            QVERIFY2(read.isArray == tree.isArray && read.total == tree.total && read.skipped == tree.skipped
                    && read.records == tree.records,
                qPrintable(runs));

            QList<Movie> handed;
            // A thread's misstep is noted in a flag and checked later, as a failing check inside a
            // callback would merely leave the callback.
            bool elsewhere = false;
            const std::thread::id caller = std::this_thread::get_id();
            RecordPieces<Movie> handOut { [&](QList<Movie> records) {
                                             elsewhere = elsewhere || std::this_thread::get_id() != caller;
                                             handed.append(records);
                                         },
                [&] {
                    elsewhere = elsewhere || std::this_thread::get_id() != caller;
                    handed.clear();
                } };
            QByteArray handedText = document;
            QString handedError;
            try {
                const JsonItems<Movie> counts = readStreamListInPieces<Movie>(handedText, handOut, pieceBytes);
                QVERIFY2(counts.records.isEmpty() && counts.total == tree.total && counts.skipped == tree.skipped,
                    qPrintable(runs));
            } catch (const std::exception& thrown) {
                handedError = QString::fromUtf8(thrown.what());
            }
            QVERIFY2(!elsewhere, qPrintable(runs));
            QVERIFY2(handedError == treeError, qPrintable(runs + QStringLiteral(": ") + handedError));
            // After an error the handed list may hold runs from before it, so it is compared only
            // where the tree reader had none.
            if (treeError.isEmpty())
                QVERIFY2(handed == tree.records, qPrintable(runs));

            std::optional<JsonItems<Movie>> fromFile;
            const QString fileError
                = thrownBy([&] { fromFile = readStreamListFile<Movie>(file.fileName(), pieceBytes); });
            QVERIFY2(fileError == treeError, qPrintable(runs + QStringLiteral(" of a file: ") + fileError));
            // The file reading gives an optional, which is empty after an exception; the error
            // check above has already covered that case.
            if (treeError.isEmpty())
                QVERIFY2(fromFile && fromFile->isArray == tree.isArray && fromFile->total == tree.total
                        && fromFile->skipped == tree.skipped && fromFile->records == tree.records,
                    qPrintable(runs + QStringLiteral(" of a file")));
        }
    }

    // A list file is read through a mapping of it that ends where the file ends, with nothing readable after it.
    // Lists that fill whole pages (their last byte the mapping's last, for pages of 4, 16 and 64 KiB), a byte either
    // side of that, one far shorter than a page and one of megabytes, read as the tree reader reads the same bytes:
    // whole, not closed, and with a text still open at the end of the file.
    void readsListFilesOfWholePagesLikeTheTreeReader_data()
    {
        QTest::addColumn<QByteArray>("document");
        // The largest spans several of the steps in which the pages read leave the process's memory.
        for (const qsizetype pageMultiple : { 64, 4096, 16384, 65536, 5 * 1024 * 1024 }) {
            // One byte less leaves a single byte of the last page unused, the exact length leaves
            // none, and one more puts the closing bracket alone on a new page.
            for (const qsizetype bytes : { pageMultiple - 1, pageMultiple, pageMultiple + 1 }) {
                const QByteArray list = movieListOfLength(bytes);
                QTest::addRow("%lld bytes", static_cast<long long>(bytes)) << list;
                // The bracket gives way to a blank, so the length, and with it the position in the
                // page, stays the same while the list never ends.
                QTest::addRow("%lld bytes, not closed", static_cast<long long>(bytes))
                    << QByteArray(list).replace(list.size() - 1, 1, " ");
                // The last three bytes, the title's quote, the brace and the bracket, become two
                // letters and a backslash. The file then ends in the middle of an escape, where
                // looking at the escaped character would mean reading past the end.
                QTest::addRow("%lld bytes, a text open at the end", static_cast<long long>(bytes))
                    << QByteArray(list).replace(list.size() - 3, 3, "xx\\");
            }
        }
    }

    void readsListFilesOfWholePagesLikeTheTreeReader()
    {
        QFETCH(QByteArray, document);
        const auto [tree, treeError] = treeReadingOf(document);
        QTemporaryFile file;
        QVERIFY(file.open() && file.write(document) == document.size() && file.flush());
        // Runs of every item, of several items and of the usual size; a run of every item of megabytes would only
        // take long.
        QList<qsizetype> pieceSizes { 4000, streamListPieceBytes };
        // Below one MiB, runs of one byte are tried too, and first, so that the harshest cutting
        // is the first to report.
        if (document.size() < 1024 * 1024)
            pieceSizes.prepend(1);
        for (const qsizetype pieceBytes : pieceSizes) {
            const QString runs = QStringLiteral("runs of %1 bytes").arg(pieceBytes);
            std::optional<JsonItems<Movie>> read;
            const QString error = thrownBy([&] { read = readStreamListFile<Movie>(file.fileName(), pieceBytes); });
            QVERIFY2(error == treeError, qPrintable(runs + QStringLiteral(": ") + error));
            if (treeError.isEmpty())
                QVERIFY2(
                    read && read->total == tree.total && read->skipped == tree.skipped && read->records == tree.records,
                    qPrintable(runs));
        }
    }

    // A missing file and a directory both give an empty optional, without an exception. A caller
    // can thus tell a file it could not read from one whose content is broken.
    void readsNothingFromAFileThatCannotBeRead()
    {
        QTemporaryDir dir;
        QVERIFY(!readStreamListFile<Movie>(dir.filePath(QStringLiteral("missing.json"))));
        QVERIFY(!readStreamListFile<Movie>(dir.path()));
    }

    void readsAGeneratedListLikeTheTreeReader()
    {
        // Provider-like items in every form the generators of the benchmarks write, and then some.
        QByteArray document = "[";
        // The forms change at different intervals: ids are quoted on every third item, ratings are
        // bare on every fourth, containers are null on every ninth. Over 3000 items they meet in
        // many combinations, and the names alternate between Latin and Arabic script.
        for (int i = 0; i < 3000; ++i) {
            if (i)
                document += i % 5 ? "," : ",\r\n";
            // The id is i + 1 because an id of 0 would have the first item skipped, and 3000
            // records are expected.
            const QByteArray id = i % 3 ? QByteArray::number(i + 1) : "\"" + QByteArray::number(i + 1) + "\"";
            document += "{\"num\":" + QByteArray::number(i) + ",\"name\":\"" + (i % 2 ? "Chaîne Générale " : "قناة ")
                + QByteArray::number(i) + (i % 7 ? " MULTI" : " VOSTFR") + "\",\"stream_id\":" + id
                + ",\"stream_icon\":\"https:\\/\\/img\\/" + QByteArray::number(i)
                + ".jpg\",\"rating\":" + (i % 4 ? "\"6.5\"" : "6.5") + ",\"category_id\":" + (i % 2 ? "\"3\"" : "3")
                + ",\"container_extension\":" + (i % 9 ? "\"mkv\"" : "null")
                + ",\"tmdb\":" + (i % 4 ? "\"12\"" : "null") + ",\"is_adult\":" + (i % 11 ? "0" : "1")
                + ",\"category_ids\":[3,4],\"plot\":\"Un \\\"film\\\" \\u00e9tonnant\"}";
        }
        document += "]";
        const Both<Movie> both = readBoth<Movie>(document);
        QCOMPARE(both.fast.records.size(), 3000);
        QCOMPARE(both.fast.total, 3000);
        compareBoth(both);
    }

    // A list whose items all fail to read is told from a list that is really empty, by both readers alike.
    void listsOfOnlyUnreadableItems_data()
    {
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<bool>("noneReadable");
        // Far past the depth bound, so the item is skipped although its id is good.
        const QByteArray deepItem = "{\"stream_id\":1,\"info\":" + nested(100'000) + "}";
        QTest::newRow("every item too deep") << '[' + deepItem + ',' + deepItem + ']' << true;
        QTest::newRow("every item a deep list") << '[' + nested(100'000) + ',' + nested(100'000) + ']' << true;
        // Six items of six kinds; the last is an object but has the id 0, so the list counts 6
        // items and no record.
        QTest::newRow("no item an object") << QByteArray(R"([1,"two",null,true,[3],{"stream_id":0}])") << true;
        QTest::newRow("no usable id") << QByteArray(
            R"([{"stream_id":0},{"stream_id":"x1"},{"name":"none"},{"stream_id":-4}])")
                                      << true;
        // No item was lost here, so the answer is false, as it is for the object two rows below,
        // which is no list at all.
        QTest::newRow("really empty") << QByteArray(" [ ] ") << false;
        QTest::newRow("one readable among them") << QByteArray(R"([1,{"stream_id":"x"},{"stream_id":"7"}])") << false;
        QTest::newRow("not a list") << QByteArray(R"({"user_info":{"auth":0}})") << false;
    }

    void listsOfOnlyUnreadableItems()
    {
        QFETCH(QByteArray, document);
        QFETCH(bool, noneReadable);
        const Both<Movie> both = readBoth<Movie>(document);
        // Skipping every item is not an error: these documents are valid JSON, and the loss shows
        // in the counts.
        QCOMPARE(both.fastError, QString());
        QCOMPARE(both.fast.noneReadable(), noneReadable);
        compareBoth(both);
    }

    void damagedListsReadLikeTheTreeReader()
    {
        // Provider lists a few bytes away from good ones (bytes changed, added, dropped or repeated, the end cut
        // off): whatever the damage, both readers agree on every record, count and message. The cases are drawn
        // from a fixed seed, so a failure comes back on every run; the document is printed with it.
        const QByteArray lists[] = {
            R"([{"num":1,"name":"Film One [4K] - 2020","stream_id":101,"stream_icon":"http:\/\/x\/y.png","rating":"7.5",)"
            R"("rating_5based":3.75,"added":"1600000000","category_id":"3","category_ids":[3,4],"container_extension":"mkv",)"
            R"("tmdb":"123","trailer":null,"is_adult":0,"plot":"Un film \u00e9tonnant, \u00abla vie\u00bb"},)"
            "{\"stream_id\":104,\"name\":\"a \\\"quoted\\\" \\\\ name\"},"
            R"({"stream_id":"102","name":"Caf\u00e9 MULTI","rating":8,"extra":{"a":[1,{"b":null}]}},"text",7,)"
            R"({"stream_id":0,"name":"zero"},{"stream_id":2.5},{"stream_id":"103","name":"ünï ß VOSTFR","tmdb":45}])",
            R"([{"name":"Live 1","stream_id":11,"epg_channel_id":"a.b","tv_archive":1,"tv_archive_duration":"3",)"
            R"("category_id":"2","stream_icon":"","custom_sid":null,"direct_source":""},{"name":"Live 2","stream_id":"12"}])",
            R"([{"series_id":7,"name":"Show","cover":"c","plot":"p","cast":"a, b","genre":"g","rating":"5",)"
            R"("backdrop_path":["u1","u2"],"category_id":"1","release_date":null,"releaseDate":"2020-01-01",)"
            R"("last_modified":"1700000000","youtube_trailer":""},{"series_id":"8","name":"S2","backdrop_path":"one"}])",
        };
        // Mostly characters that mean something in JSON, with the letters of true, false and null,
        // so that a change tends to hit the structure or make a nearly right literal.
        const QByteArray marks = "\"\\{}[],: \t0123456789eE.-+untrfals";
        std::mt19937 random(20261217);
        // The result runs from 0 to size inclusive, so an insertion can land behind the last byte
        // and a cut can leave everything. Where a byte is needed, the place is held to the last
        // one.
        auto at = [&random](qsizetype size) { return qsizetype(random() % quint32(size + 1)); };
        for (int round = 0; round < 600; ++round) {
            QByteArray document = lists[random() % std::size(lists)];
            // One to three changes on top of each other; the loop ends early if a cut leaves
            // nothing.
            for (int change = 1 + int(random() % 3); change > 0 && !document.isEmpty(); --change) {
                // An earlier change may have cut the whole document away; there is no byte left to damage.
                const qsizetype place = std::min(at(document.size()), document.size() - 1);
                switch (random() % 5) {
                case 0:
                    document[place] = marks.at(qsizetype(random() % quint32(marks.size())));
                    break;
                case 1:
                    document.insert(place, marks.at(qsizetype(random() % quint32(marks.size()))));
                    break;
                case 2:
                    // Takes out one to three bytes; near the end QByteArray stops at what is
                    // there.
                    document.remove(place, 1 + qsizetype(random() % 3));
                    break;
                case 3:
                    // Copies up to 40 bytes to another place, which can repeat a key, an item's
                    // end or half a text.
                    document.insert(at(document.size()), document.mid(place, 1 + qsizetype(random() % 40)));
                    break;
                default:
                    document.truncate(at(document.size()));
                    break;
                }
            }
            // The record type depends on the round and the list on chance, so a list of series is
            // also read as movies, where its items lack the expected id. Each type gets 200 of the
            // 600 rounds.
            switch (round % 3) {
            case 0:
                compareBoth(readBoth<Movie>(document));
                break;
            case 1:
                compareBoth(readBoth<LiveChannel>(document));
                break;
            default:
                compareBoth(readBoth<Series>(document));
                break;
            }
            // A failed comparison has merely left compareBoth, so the loop has to stop itself;
            // otherwise later rounds would bury the document that failed.
            if (QTest::currentTestFailed()) {
                qWarning("damaged list (round %d): %s", round, document.constData());
                return;
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestStreamListReader)
#include "tst_StreamListReader.moc"
