#include "core/ClientTestSupport.h"

#include "core/log/AppLog.h"
#include "core/sources/json/JsonItemStream.h"
#include "platform/BoundedJson.h"

#include <QTest>

namespace {

// Each item as its JSON text, so that member order, duplicate keys and integer/double kinds all show. An item
// with a member "bad" fails to read, as a record with a value of the wrong type does.
QString readItem(const Json& item)
{
    if (item.contains("bad"))
        throw JsonReadError(QStringLiteral("bad item"));
    return QString::fromStdString(item.dump());
}

struct Outcome
{
    QStringList records;
    qsizetype total = 0;
    bool isArray = false;
    QString error;
    QString logged; // the skip line of the log, without its time
};

// An item whose member "a" holds arrays nested this many levels.
QByteArray itemNested(int levels)
{
    return "{\"a\":" + QByteArray(levels, '[') + QByteArray(levels, ']') + "}";
}

// What reading the whole document as one tree gives: the behaviour the item-by-item reader must keep.
Outcome throughTree(const QByteArray& document)
{
    Outcome outcome;
    Json list;
    try {
        list = Json::parse(document.constBegin(), document.constEnd());
    } catch (const Json::exception& error) {
        outcome.error = QString::fromUtf8(error.what());
        return outcome;
    }
    if (!list.is_array())
        return outcome;
    outcome.isArray = true;
    outcome.total = qsizetype(list.size());
    qsizetype skipped = 0;
    for (const Json& item : list) {
        try {
            // An item inside the list starts at level 2: deeper than the bound below it is malformed.
            if (!item.is_object() || !BoundedJson::isWithinDepth(item, BoundedJson::maxJsonDepth - 1))
                throw JsonReadError(QStringLiteral("not an object, or too deep"));
            outcome.records.append(readItem(item));
        } catch (const JsonReadError&) {
            ++skipped;
        }
    }
    if (skipped > 0)
        outcome.logged = QStringLiteral("[xtream] skipped %1 malformed of %2 items").arg(skipped).arg(outcome.total);
    return outcome;
}

Outcome itemByItem(const QByteArray& document, qsizetype minPieceBytes)
{
    Outcome outcome;
    AppLog::logLines().clear();
    try {
        JsonItems<QString> items = readJsonItems(document, readItem, minPieceBytes);
        outcome.records = items.records;
        outcome.total = items.total;
        outcome.isArray = items.isArray;
    } catch (const Json::exception& error) {
        outcome.error = QString::fromUtf8(error.what());
    }
    for (const QString& line : AppLog::logLines()) {
        if (line.contains(QLatin1String("[xtream]")))
            outcome.logged += line.mid(line.indexOf(QLatin1String("[xtream]")));
    }
    return outcome;
}

} // namespace

class TestJsonItemStream : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readsLikeTheWholeTree_data()
    {
        QTest::addColumn<QByteArray>("document");
        QTest::newRow("plain items") << QByteArray("[{\"a\":1,\"b\":\"x\"},{\"b\":2.0,\"a\":-3}]");
        QTest::newRow("empty list") << QByteArray(" [ ] ");
        QTest::newRow("nested objects and arrays inside items")
            << QByteArray("[{\"a\":{\"b\":[1,[2,{\"c\":[]}],{}]},\"d\":[[],[[]]]},{\"e\":{}}]");
        QTest::newRow("items that are not objects")
            << QByteArray("[1,null,\"x\",true,[{\"a\":1}],[[{}]],{\"a\":2},[],1.5]");
        QTest::newRow("items that fail to read")
            << QByteArray("[{\"bad\":1},{\"a\":{\"bad\":2}},{\"x\":[{\"bad\":3}]}]");
        QTest::newRow("duplicate keys") << QByteArray("[{\"a\":1,\"b\":2,\"a\":3}]");
        QTest::newRow("number kinds") << QByteArray("[{\"i\":1,\"u\":18446744073709551615,\"d\":1.0,\"e\":1e2,"
                                                    "\"n\":-9223372036854775808}]");
        QTest::newRow("escapes and non-ASCII")
            << QByteArray("[{\"s\":\"\\u00e9\\/\\\"\\n\\ud83d\\ude00\",\"k\\u00e9\":\"\xc3\xa9\"}]");
        QTest::newRow("top-level object") << QByteArray("{\"a\":[{\"b\":1}],\"c\":{}}");
        QTest::newRow("top-level string") << QByteArray("\"[{}]\"");
        QTest::newRow("top-level number") << QByteArray("42");
        QTest::newRow("top-level null") << QByteArray("null");
        QTest::newRow("truncated inside an item") << QByteArray("[{\"a\":1},{\"b\":");
        QTest::newRow("truncated after an item") << QByteArray("[{\"a\":1},{\"bad\":1}");
        QTest::newRow("truncated string") << QByteArray("[{\"a\":\"abc");
        QTest::newRow("trailing comma") << QByteArray("[{\"a\":1},]");
        QTest::newRow("text after the list") << QByteArray("[{\"a\":1}] x");
        QTest::newRow("broken item in the middle") << QByteArray("[{\"a\":1},{\"b\" 2},{\"c\":3}]");
        QTest::newRow("brackets, commas and quotes inside strings")
            << QByteArray("[{\"a\":\"],[{,\\\"}\"},{\"b\":\"\\\\\"},{\"c\":\"\\\\\\\"]\"},\"]\",[\",\"]]");
        QTest::newRow("an empty item between commas") << QByteArray("[{\"a\":1},,{\"b\":2}]");
        QTest::newRow("unbalanced brackets") << QByteArray("[{\"a\":[1}],{\"b\":2}]");
        QTest::newRow("a second list after the first") << QByteArray("[{\"a\":1},{\"b\":2}] [{}]");
        QTest::newRow("byte-order mark") << QByteArray("\xef\xbb\xbf[{\"a\":1},{\"b\":2}]");
        // Nested past what the app handles: skipped and counted like any malformed item, never built or copied.
        QTest::newRow("an item at the depth bound") << "[" + itemNested(BoundedJson::maxJsonDepth - 2) + "]";
        QTest::newRow("an item one level deeper") << "[{\"a\":1}," + itemNested(BoundedJson::maxJsonDepth - 1) + "]";
        QTest::newRow("an item 100,000 levels deep") << "[{\"a\":1}," + itemNested(100'000) + ",{\"b\":[{\"c\":2}]}]";
        QTest::newRow("not JSON") << QByteArray("not json");
        QTest::newRow("empty document") << QByteArray("");
    }

    void readsLikeTheWholeTree()
    {
        QFETCH(QByteArray, document);
        const Outcome expected = throughTree(document);
        // In one pass, and cut into pieces of single items read side by side.
        for (const qsizetype minPieceBytes : { qsizetype(1) << 30, qsizetype(1) }) {
            const Outcome actual = itemByItem(document, minPieceBytes);
            QCOMPARE(actual.error, expected.error);
            QCOMPARE(actual.records, expected.records);
            QCOMPARE(actual.logged, expected.logged);
            if (expected.error.isEmpty()) {
                QCOMPARE(actual.isArray, expected.isArray);
                QCOMPARE(actual.total, expected.total);
            }
        }
    }

    // A wrong cut mostly goes unseen above (a piece that does not parse sends the list back to one pass), so the
    // cuts themselves are checked: at every comma between items, and nowhere inside a string, whatever escapes,
    // brackets and commas the strings hold and wherever those fall within the string.
    void cutsOnlyBetweenItems()
    {
        QList<QByteArray> tricky { "", "\\\"", "\\\\", "\\\\\\\"", "\\\\\\\\", "],[{", ",", "\\u0022,", "\xc3\xa9" };
        // Runs of backslashes longer than the blocks of bytes the scan may take at once, an odd run escaping a quote.
        tricky.append(QByteArray(64, '\\'));
        tricky.append(QByteArray(130, '\\') + "\\\"" + QByteArray(70, 'z') + "\\\"");
        QList<QByteArray> items;
        for (const QByteArray& piece : tricky) {
            for (int before = 0; before < 70; ++before) {
                const QByteArray text = QByteArray(before, 'x') + piece + QByteArray(before % 5, 'y');
                items.append("{\"a\":\"" + text + "\",\"b\":[1,{\"c\":\"" + piece + "\"}],\"d\":\"" + text + "\"}");
                items.append("\"" + text + "\"");
            }
        }
        const QByteArray document = " [" + items.join(",") + "]\n";
        QCOMPARE(Json::parse(document.constBegin(), document.constEnd()).size(), size_t(items.size()));
        QList<QByteArray> pieces;
        for (const QByteArrayView piece : JsonItemStreamDetail::cutJsonList(document, 1, 1 << 20))
            pieces.append(piece.toByteArray());
        QCOMPARE(pieces, items);
        // The same commas and end when the scan is fed the text in runs, a run ending anywhere: inside a string,
        // right after a backslash, between a backslash and a quote.
        const auto stops = [&](qsizetype runBytes) {
            QList<qsizetype> found;
            JsonItemStreamDetail::JsonListScan scan;
            qsizetype i = document.indexOf('[') + 1;
            for (qsizetype to = std::min(i + runBytes, document.size());;) {
                const auto stop = scan.next(document.constData(), i, to);
                if (stop == JsonItemStreamDetail::JsonListScan::Stop::runEnd) {
                    if (to == document.size())
                        return found;
                    to = std::min(to + runBytes, document.size());
                    continue;
                }
                found.append(stop == JsonItemStreamDetail::JsonListScan::Stop::comma ? i : -i);
                if (stop != JsonItemStreamDetail::JsonListScan::Stop::comma)
                    return found;
                ++i;
            }
        };
        const QList<qsizetype> whole = stops(document.size());
        QCOMPARE(whole.size(), items.size());
        for (qsizetype runBytes = 1; runBytes < 20; ++runBytes)
            QCOMPARE(stops(runBytes), whole);
        // A quote after a backslash does not close its string: the list never ends.
        QVERIFY(JsonItemStreamDetail::cutJsonList("[\"abc\",\"0123456789\\\"]", 1, 8).isEmpty());
    }

    // The pass that refuses a broken list before any of its items is built says what the whole-tree parser says,
    // and passes a valid document of any depth without a stack of that depth.
    void checksSyntaxLikeTheTreeParser_data()
    {
        QTest::addColumn<QByteArray>("document");
        QByteArray cut = "[";
        for (int i = 0; i < 64; ++i)
            cut += "{\"a\":" + QByteArray::number(i) + "},";
        QTest::newRow("cut inside its last item") << cut + "{\"b\":";
        QTest::newRow("broken item in the middle") << QByteArray("[{\"a\":1},{\"b\" 2},{\"c\":3}]");
        QTest::newRow("text after the list") << QByteArray("[{\"a\":1}] x");
        QTest::newRow("valid and 100,000 levels deep") << "[" + itemNested(100'000) + "]";
        QTest::newRow("valid list") << QByteArray("[{\"a\":1},{\"b\":[2]}]");
    }
    void checksSyntaxLikeTheTreeParser()
    {
        QFETCH(QByteArray, document);
        QString expected;
        try {
            const Json tree = Json::parse(document.cbegin(), document.cend());
            QVERIFY(!tree.is_discarded());
        } catch (const Json::exception& error) {
            expected = QString::fromUtf8(error.what());
        }
        QString actual;
        try {
            checkJsonSyntax(document);
        } catch (const Json::exception& error) {
            actual = QString::fromUtf8(error.what());
        }
        QCOMPARE(actual, expected);
    }
};

QTEST_GUILESS_MAIN(TestJsonItemStream)
#include "tst_JsonItemStream.moc"
