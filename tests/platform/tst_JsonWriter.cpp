/*
 * Holds JsonWriter::dump to the text that nlohmann's own dump gives for the same value, computed
 * at run time instead of written out by hand. Well-formed values go through each layout in forms
 * and three error handlers. Broken UTF-8 goes through the two handlers that let writing go on,
 * then through the one-argument call, which must throw. A seeded random test mixes both kinds of
 * text.
 */
#include "platform/JsonWriter.h"

#include <QRandomGenerator>
#include <QTest>

#include <string>

using Json = nlohmann::ordered_json;
using Handler = JsonWriter::ErrorHandler;
Q_DECLARE_METATYPE(Json)

namespace {

// The forms the program writes (compact, and the preferences' tabs) and a few more.
struct Form
{
    // As in the library, -1 writes everything on one line, 0 breaks lines without indenting them,
    // and a positive number puts that many indentChar before each level.
    int indent;
    char indentChar;
};
constexpr Form forms[] = { { -1, ' ' }, { 1, '\t' }, { 4, ' ' }, { 0, ' ' } };

// The text begins with a NUL; appending to a std::string keeps it, where a C string would end
// there.
std::string every7BitCharacter()
{
    std::string text;
    for (int c = 0; c < 0x80; ++c)
        text += char(c);
    return text;
}

} // namespace

class TestJsonWriter : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void writesWhatTheLibraryWrites_data()
    {
        QTest::addColumn<Json>("value");
        // Special characters at each place of the blocks the strings are scanned in, and around their ends.
        std::string placed;
        // Round i adds i letters and one special, so the specials land at offsets 0, 2, 5, 9, 14
        // and so on; within the 40 rounds these reach every remainder modulo 16.
        for (int i = 0; i < 40; ++i)
            placed += std::string(std::size_t(i), 'a') + (i % 3 == 0 ? "\"" : i % 3 == 1 ? "\\" : "\n");
        QTest::newRow("every 7-bit character") << Json(every7BitCharacter());
        QTest::newRow("specials at every offset") << Json(placed);
        QTest::newRow("JSON held in a string") << Json("{\"title\":\"Film \\\"1\\\"\",\"url\":\"http://h/p?a=1&b=2\"}");
        QTest::newRow("two, three and four byte characters")
            << Json("Été — 東京 🦊 مرحبا " + std::string(20, 'x') + "é");
        // Fifteen letters put the four-byte character at bytes 15 to 18, across offset 16, with a
        // quote to escape right behind it.
        QTest::newRow("a multi-byte character across a block's end") << Json(std::string(15, 'x') + "🦊" + "\"");
        QTest::newRow("empty string") << Json("");
        QTest::newRow("numbers and the rest")
            << Json::parse("[0,-1,18446744073709551615,-9223372036854775808,100.0,0.1,1e300,-0.0,true,false,null]");
        // JSON has no NaN; the library writes null for it.
        QTest::newRow("a double that is not a number") << Json(std::nan(""));
        QTest::newRow("empty containers") << Json::parse("{\"a\":{},\"b\":[],\"c\":[{}],\"\":\"\"}");
        QTest::newRow("nested object in insertion order") << Json::parse(
            "{\"z\":1,\"a\":{\"y\":[1,\"x\\u0001\",{\"k\\\"ey\":null}],\"b\":\"\\u007f\"},\"m\":[[[]]]}");
        QTest::newRow("a store's shape") << Json::parse(
            "{\"playlists_list\":\"[{\\\"id\\\":\\\"p\\\"}]\",\"player_volume\":80.0,"
            "\"a_watch_history\":[\"{\\\"positionMs\\\":1}\",\"{\\\"title\\\":\\\"Été\\\"}\"],\"setting_confirm_exit\":"
            "true}");
    }

    void writesWhatTheLibraryWrites()
    {
        QFETCH(Json, value);
        for (const Form& form : forms) {
            for (const Handler handler : { Handler::strict, Handler::replace, Handler::ignore }) {
                const std::string expected = value.dump(form.indent, form.indentChar, false, handler);
                QCOMPARE(JsonWriter::dump(value, form.indent, form.indentChar, handler).toStdString(), expected);
            }
        }
    }

    void brokenUtf8IsReplacedOrRefusedAsTheLibraryDoes_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("a stray continuation byte") << QByteArray("ab\x80yz");
        QTest::newRow("a lead byte at the end") << QByteArray("abc\xc3");
        QTest::newRow("an overlong slash") << QByteArray("\xc0\xaf");
        QTest::newRow("a surrogate") << QByteArray("\xed\xa0\x80 after");
        QTest::newRow("past U+10FFFF") << QByteArray("\xf4\x90\x80\x80");
        QTest::newRow("a byte never in UTF-8") << QByteArray(std::string(20, 'x').c_str()) + "\xff\"";
        QTest::newRow("a cut four-byte character in a long text")
            << QByteArray(std::string(30, 'x').c_str()) + "\xf0\x9f\xa6" + "\" and more";
    }

    void brokenUtf8IsReplacedOrRefusedAsTheLibraryDoes()
    {
        QFETCH(QByteArray, text);
        // The second member shows that writing picks up correctly after the broken text.
        const Json value = Json::object({ { "key", text.toStdString() }, { "after", "x" } });
        for (const Handler handler : { Handler::replace, Handler::ignore }) {
            QCOMPARE(JsonWriter::dump(value, -1, ' ', handler).toStdString(), value.dump(-1, ' ', false, handler));
            QCOMPARE(JsonWriter::dump(value, 1, '\t', handler).toStdString(), value.dump(1, '\t', false, handler));
        }
        // With no handler given, the writer must be strict as the library is, and throw the
        // library's own exception type.
        QVERIFY_THROWS_EXCEPTION(Json::type_error, JsonWriter::dump(value));
    }

    void randomTextsAreWrittenAsTheLibraryWritesThem()
    {
        // Texts drawn from a small alphabet heavy in what needs care: quotes, backslashes, controls, parts of
        // multi-byte characters, whole ones. Seeded, so a failure repeats.
        const std::string pieces[]
            = { "a", "\"", "\\", "\n", "\x01", "\x1f", " ", "é", "東", "🦊", "\x80", "\xc3", "\xf0\x9f", "\x7f" };
        QRandomGenerator random(20261217);
        for (int round = 0; round < 2000; ++round) {
            std::string text;
            const int length = int(random.bounded(60));
            for (int i = 0; i < length; ++i)
                text += pieces[random.bounded(int(std::size(pieces)))];
            // The text serves as a value and as a key, since both need escaping. Neighbouring
            // pieces may also join into a valid character: \xc3 followed by \x80 is "À".
            const Json value = Json::array({ text, Json::object({ { text, 1 } }) });
            QCOMPARE(JsonWriter::dump(value, -1, ' ', Handler::replace).toStdString(),
                value.dump(-1, ' ', false, Handler::replace));
        }
    }
};

QTEST_GUILESS_MAIN(TestJsonWriter)
#include "tst_JsonWriter.moc"
