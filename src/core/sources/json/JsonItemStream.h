#pragma once

#include "core/records/fields/JsonRead.h"
#include "platform/BoundedJson.h"

#include <QByteArrayView>
#include <QFuture>
#include <QList>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

// Throws the JSON library's parse error, with the message a whole-tree parse gives, when utf8 is not valid JSON;
// builds no value on the way. A broken list is refused after this pass instead of after a reading of its items,
// which would build every record only to drop them all: a refused list must never cost more than an accepted one.
void checkJsonSyntax(QByteArrayView utf8);

// Logs the line (tag "xtream") that tells how many items of a provider's list were skipped as malformed: a
// provider that sends broken items loses channels, and the log is where a user's report shows why.
void reportSkippedJsonItems(qsizetype skipped, qsizetype total);

// A provider's list read item by item: the records of the items that read, and how many items the list had.
template <typename Record> struct JsonItems
{
    QList<Record> records;
    qsizetype total = 0;
    // Items that were skipped as malformed (not objects, too deep, failing a field or id rule).
    qsizetype skipped = 0;
    // False when the document is valid JSON but not an array; it then gives no records.
    bool isArray = false;

    // A list that has items of which not one could be read: a broken or hostile answer, never a provider's
    // catalog (an empty catalog comes as "[]"), so it must not replace the list the app has.
    bool noneReadable() const { return total > 0 && skipped == total; }
};

namespace JsonItemStreamDetail {

// The events of one pass over the document. Only one item object exists at a time: it is built with the
// library's own tree builder (so member order, duplicate keys and number kinds come out exactly as from a whole
// tree), handed to the reader and dropped. A whole tree of a 70 MB list costs several times its size in memory
// and most of the reading time.
template <typename Reader> class Handler
{
public:
    using Record = std::invoke_result_t<Reader, const Json&>;
    using number_integer_t = Json::number_integer_t;
    using number_unsigned_t = Json::number_unsigned_t;
    using number_float_t = Json::number_float_t;
    using string_t = Json::string_t;
    using binary_t = Json::binary_t;

    explicit Handler(Reader& reader)
        : m_reader(reader)
    {
    }

    JsonItems<Record>& result() { return m_result; }
    qsizetype skipped() const { return m_skipped; }

    bool null()
    {
        return scalar([](Builder& b) { return b.null(); });
    }
    bool boolean(bool value)
    {
        return scalar([value](Builder& b) { return b.boolean(value); });
    }
    bool number_integer(number_integer_t value)
    {
        return scalar([value](Builder& b) { return b.number_integer(value); });
    }
    bool number_unsigned(number_unsigned_t value)
    {
        return scalar([value](Builder& b) { return b.number_unsigned(value); });
    }
    bool number_float(number_float_t value, const string_t& text)
    {
        return scalar([value, &text](Builder& b) { return b.number_float(value, text); });
    }
    bool string(string_t& value)
    {
        return scalar([&value](Builder& b) { return b.string(value); });
    }
    bool binary(binary_t& value)
    {
        return scalar([&value](Builder& b) { return b.binary(value); });
    }

    bool key(string_t& value)
    {
        if (m_builder)
            return m_builder->key(value);
        return true;
    }

    bool start_object(std::size_t elements)
    {
        if (m_builder && m_depth >= BoundedJson::maxJsonDepth) {
            dropTooDeepItem();
        } else if (m_depth == 1 && !m_skipping) {
            ++m_result.total;
            m_builder.emplace(m_item, true);
            m_builder->start_object(elements);
            // Items of one list have much the same members: room for as many as the last one avoids regrowing.
            m_item.get_ref<Json::object_t&>().reserve(m_lastMembers);
        } else if (m_builder) {
            m_builder->start_object(elements);
        } else if (m_depth == 0) {
            m_skipping = true; // a document that is not a list
        }
        ++m_depth;
        return true;
    }

    bool end_object()
    {
        --m_depth;
        if (!m_builder) {
            if (m_skipping && m_skipUntilDepth == m_depth)
                m_skipping = false;
            return true;
        }
        m_builder->end_object();
        if (m_depth == 1)
            finishItem();
        return true;
    }

    bool start_array(std::size_t elements)
    {
        if (m_depth == 0) {
            m_result.isArray = true;
        } else if (m_depth == 1 && !m_skipping) {
            ++m_result.total;
            ++m_skipped;
            m_skipping = true;
            m_skipUntilDepth = 1;
        } else if (m_builder && m_depth >= BoundedJson::maxJsonDepth) {
            dropTooDeepItem();
        } else if (m_builder) {
            m_builder->start_array(elements);
        }
        ++m_depth;
        return true;
    }

    bool end_array()
    {
        --m_depth;
        if (m_builder)
            return m_builder->end_array();
        if (m_skipping && m_skipUntilDepth == m_depth)
            m_skipping = false;
        return true;
    }

    template <typename Exception> bool parse_error(std::size_t, const std::string&, const Exception& error)
    {
        // The same exception, and so the same message, as a whole-tree parse gives.
        throw error;
    }

private:
    using Builder = nlohmann::detail::json_sax_dom_parser<Json>;

    template <typename Event> bool scalar(Event event)
    {
        if (m_builder)
            return event(*m_builder);
        if (m_depth == 1 && !m_skipping) {
            ++m_result.total;
            ++m_skipped;
        }
        return true;
    }

    // An item nested deeper than any JSON from outside may be is malformed: what was built of it is dropped (the
    // library frees values without recursion) and the rest of it is passed over unbuilt, so no reader, copy or
    // cache write ever meets it.
    void dropTooDeepItem()
    {
        m_builder.reset();
        m_item = Json();
        ++m_skipped;
        m_skipping = true;
        m_skipUntilDepth = 1;
    }

    void finishItem()
    {
        m_builder.reset();
        m_lastMembers = m_item.size();
        try {
            m_result.records.append(m_reader(std::as_const(m_item)));
        } catch (const JsonReadError&) {
            ++m_skipped;
        }
        m_item = Json();
    }

    Reader& m_reader;
    JsonItems<Record> m_result;
    qsizetype m_skipped = 0;
    int m_depth = 0;
    // Inside an item that is skipped whole (a nested list, an item too deep), or inside a document that is not
    // a list.
    bool m_skipping = false;
    int m_skipUntilDepth = -1;
    std::optional<Builder> m_builder;
    Json m_item;
    std::size_t m_lastMembers = 0;
};

// A scan of a JSON list's text for where its items end, as far as brackets, quotes and commas tell (the scanner
// that reads the items checks the rest). It may be fed the text in runs: it remembers how deep it is and whether a
// run ended inside a string or just after a backslash there.
class JsonListScan
{
public:
    enum class Stop {
        runEnd, // i == to
        comma, // i is on a comma between items: go on from i + 1
        listEnd, // i is on the list's closing bracket
        notList, // i is on a "}" that closes the list
    };

    // Scans on from i, which starts inside the list (after its "["), up to to.
    Stop next(const char* data, qsizetype& i, qsizetype to);

private:
    int m_depth = 1;
    bool m_inString = false;
    bool m_escaped = false;
};

// Cuts the body of a top-level array into pieces of at least minPieceBytes at commas between items, for reading
// the pieces side by side. Nothing when the text is not simply a list (white space, "[", items, "]", white space)
// as far as a scan for brackets, quotes and commas can tell, or when it is too small to cut: the caller then reads
// it in one pass, which also gives the exact error of a broken document. Every piece holds more than white space.
QList<QByteArrayView> cutJsonList(QByteArrayView text, qsizetype minPieceBytes, int maxPieces);

// One piece read as the list "[" + piece + "]".
template <typename Reader> struct Piece
{
    JsonItems<std::invoke_result_t<Reader, const Json&>> items;
    qsizetype skipped = 0;
    bool broken = false;
};

// The pieces of large lists, and the helpers of a list read whole, run on a pool of their own: the caller already
// runs on the global pool, and waiting there for work queued behind it could starve. Four threads keep six lists
// read at once in bounds.
QThreadPool& pieceReaderPool();

template <typename Reader> Piece<Reader> readPiece(QByteArrayView piece, Reader reader)
{
    QByteArray list;
    list.reserve(piece.size() + 2);
    list.append('[').append(piece).append(']');
    Piece<Reader> result;
    Handler<Reader> handler(reader);
    try {
        Json::sax_parse(list.cbegin(), list.cend(), &handler);
    } catch (const Json::exception&) {
        result.broken = true;
        return result;
    }
    result.items = std::move(handler.result());
    result.skipped = handler.skipped();
    return result;
}

} // namespace JsonItemStreamDetail

// Reads a JSON list of objects (UTF-8) into records with reader, in order, without building the whole list as a
// tree. Items that are not objects, fail to read (JsonReadError) or are nested deeper than BoundedJson allows
// are skipped and counted; when any was skipped, the log line of reportSkippedJsonItems is written. A document that is
// valid JSON but not an array gives no records. A document that is not valid JSON throws the JSON library's parse
// error, with its message. A large list is cut into pieces of at least minPieceBytes that are read on several threads
// at once; reader must therefore be safe to call from any thread (the records' fromJson are).
template <typename Reader>
auto readJsonItems(QByteArrayView utf8, Reader reader, qsizetype minPieceBytes = 4 * 1024 * 1024)
    -> JsonItems<std::invoke_result_t<Reader, const Json&>>
{
    using namespace JsonItemStreamDetail;
    const int threads = std::max(1, pieceReaderPool().maxThreadCount() + 1);
    const QList<QByteArrayView> pieces
        = threads > 1 ? cutJsonList(utf8, minPieceBytes, threads) : QList<QByteArrayView>();
    if (pieces.size() > 1) {
        std::vector<QFuture<Piece<Reader>>> others;
        for (qsizetype i = 1; i < pieces.size(); ++i)
            others.push_back(QtConcurrent::run(&pieceReaderPool(), readPiece<Reader>, pieces[i], reader));
        Piece<Reader> first = readPiece(pieces[0], reader);
        bool broken = first.broken;
        qsizetype skipped = first.skipped;
        JsonItems<std::invoke_result_t<Reader, const Json&>> result = std::move(first.items);
        for (auto& other : others) {
            Piece<Reader> piece = other.takeResult();
            broken = broken || piece.broken;
            if (broken)
                continue;
            result.records.append(std::move(piece.items.records));
            result.total += piece.items.total;
            skipped += piece.skipped;
        }
        if (!broken) {
            result.skipped = skipped;
            if (skipped > 0)
                reportSkippedJsonItems(skipped, result.total);
            return result;
        }
    }
    // The pieces, when there were any, found the document broken (or not simply a list): its own error, if it
    // has one, comes from a pass that builds nothing.
    if (pieces.size() > 1)
        checkJsonSyntax(utf8);
    Handler<Reader> handler(reader);
    Json::sax_parse(utf8.begin(), utf8.end(), &handler);
    handler.result().skipped = handler.skipped();
    if (handler.skipped() > 0)
        reportSkippedJsonItems(handler.skipped(), handler.result().total);
    return std::move(handler.result());
}
