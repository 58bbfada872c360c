/*
 * Checks the M3U readers and what is built on their entries, from single lines up to playlists of
 * many megabytes. The main method is comparison: the same playlist goes through the text reader,
 * the byte reader, and the byte reader working in pieces on one or more threads, and the entry
 * lists must be equal. Small hand-written rows fix the grammar itself, so that agreement between
 * readers is not the sole evidence. Further on, entries are classified as live, movie or series,
 * indexed, and turned into records, and these results are held against plain one-by-one loops.
 * Random inputs use fixed seeds, so a failing run comes back with the same data.
 */
#include "core/sources/m3u/M3uIndex.h"
#include "core/sources/m3u/M3uParser.h"
#include "core/sources/m3u/M3uRecords.h"

#include <QHash>
#include <QRandomGenerator>
#include <QStringDecoder>
#include <QTest>

#include <algorithm>

namespace {

// Parses the text both as decoded text and as UTF-8 bytes; the two readings must agree.
M3uEntryList parseBoth(const QString& text)
{
    // The text reader's result is the one handed back, so the callers' expected values are checked
    // against it once the byte reader has agreed.
    const M3uEntryList fromText = parseM3u(text);
    const M3uEntryList fromBytes = parseM3u(text.toUtf8(), TextEncoding::utf8);
    if (fromText != fromBytes)
        qWarning("decoded text and UTF-8 bytes disagree");
    // The warning by itself fails no test. The marker entry titled DISAGREE is returned so that
    // the caller's comparison of titles or of whole entries goes wrong, and the log says why.
    return fromText == fromBytes ? fromText : M3uEntryList { M3uEntry { "DISAGREE", {}, {}, {}, {}, {} } };
}

// Takes a literal as UTF-8 up to its terminating null, so a text with a null character inside
// would be cut there. The round trip through QString gives the text reader and the byte reader the
// same characters.
M3uEntryList parse(const char* text)
{
    return parseBoth(QString::fromUtf8(text));
}

} // namespace

// Qt Test runs each private slot as a test. A slot whose name ends in _data fills the table for
// the slot of the same name, which then runs once per row. The type named in QFETCH must be the
// one given to addColumn for that column, or the fetch fails at run time.
class TestM3uParser : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The smallest full entry: attributes, a title, a directive to step over, and an address.
    void readsAttributesTitleAndAddress()
    {
        const M3uEntryList entries = parse("#EXTM3U\n"
                                           "#EXTINF:-1 tvg-id=\"a\" group-title=\"News, World\",City News\n"
                                           "#EXTVLCOPT:http-user-agent=Mozilla\n"
                                           "http://h/stream/1\n");
        QCOMPARE(entries.size(), 1);
        // The fields are given by position: title, address, group, logo, tvg-id, country. The
        // country is empty because the group carries no code between bars and there is no
        // tvg-country. Reordering the members of M3uEntry would silently change what such braces
        // mean wherever the types still fit.
        QCOMPARE(entries[0], (M3uEntry { "City News", "http://h/stream/1", "News, World", "", "a", "" }));
    }

    // The title starts after the duration and the attribute list: a comma inside a quoted value does not end
    // them, and commas in the title stay.
    void takesTheTitleAfterTheAttributes_data()
    {
        // The line column holds just the #EXTINF line; the test itself adds the address, without
        // which there would be no entry to look at.
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("title");
        QTest::newRow("comma in the title") << "#EXTINF:-1,Movie, The (2001)"
                                            << "Movie, The (2001)";
        QTest::newRow("French title with a comma")
            << "#EXTINF:-1 tvg-id=\"c\" group-title=\"FR\",Chaîne Généraliste, Le Film 12 (2022) MULTI"
            << "Chaîne Généraliste, Le Film 12 (2022) MULTI";
        QTest::newRow("comma inside a quoted value") << "#EXTINF:-1 group-title=\"News, World\",City News, Late"
                                                     << "City News, Late";
        // Quotes lose their meaning once the title has begun: the first comma outside a quoted
        // value ends the attributes, and the rest, including its quotes and second comma, is the
        // title.
        QTest::newRow("quotes in the title") << "#EXTINF:-1 tvg-id=\"x\",He said \"hi, there\""
                                             << "He said \"hi, there\"";
        QTest::newRow("blanks around") << "#EXTINF:-1 tvg-id=\"x\",  Spaced  "
                                       << "Spaced";
        // A line without a separating comma still makes an entry, with an empty title. The test's
        // check for one entry covers that half of the rule.
        QTest::newRow("no comma") << "#EXTINF:-1 tvg-id=\"x\""
                                  << "";
        QTest::newRow("ends with the comma") << "#EXTINF:-1 tvg-id=\"x\","
                                             << "";
        // The comma belongs to the value A, B, so nothing separates a title and it is empty. A
        // search for the first or last comma in the line would wrongly give B and a quote.
        QTest::newRow("comma only inside quotes") << "#EXTINF:-1 group-title=\"A, B\""
                                                  << "";
        QTest::newRow("comma inside a single-quoted value") << "#EXTINF:-1 group-title='News, World',City News"
                                                            << "City News";
        // Inside double quotes an apostrophe neither opens nor closes anything. The comma after 'n
        // is therefore still quoted, and the title starts after the second comma: Hits.
        QTest::newRow("apostrophe inside a double-quoted value") << "#EXTINF:-1 group-title=\"Rock 'n, Roll\",Hits"
                                                                 << "Hits";
    }

    // Runs one row through both readers and looks at the title alone.
    void takesTheTitleAfterTheAttributes()
    {
        QFETCH(QString, line);
        // There is no #EXTM3U line here: parseM3u makes entries without one. Recognising the
        // header is the business of looksLikeM3u, which has its own test.
        const M3uEntryList entries = parseBoth(line + QStringLiteral("\nhttp://h/1\n"));
        // A failing QCOMPARE returns from the test at once, so this check also keeps entries[0]
        // from being read in an empty list.
        QCOMPARE(entries.size(), 1);
        QTEST(entries[0].title, "title");
    }

    // Rows for the key="value" grammar. A row that expects an empty string says that the attribute
    // was not found or was empty; the entry does not tell these two apart.
    void matchesAttributesLikeThePattern_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("logo");
        QTest::addColumn<QString>("tvgId");
        // The pairs are taken from left to right and a later one replaces the earlier, so A is
        // overwritten by B.
        QTest::newRow("later duplicate wins") << "#EXTINF:-1 group-title=\"A\" group-title=\"B\",t"
                                              << "B"
                                              << ""
                                              << "";
        QTest::newRow("keys are case-sensitive") << "#EXTINF:-1 Group-Title=\"A\" tvg-ID=\"x\",t"
                                                 << ""
                                                 << ""
                                                 << "";
        // The closing quote is enough to end a pair, so the key tvg-logo may start on the very
        // next character.
        QTest::newRow("no blank needed between pairs") << "#EXTINF:-1 tvg-id=\"a\"tvg-logo=\"l\",t"
                                                       << ""
                                                       << "l"
                                                       << "a";
        QTest::newRow("empty value") << "#EXTINF:-1 group-title=\"\",t"
                                     << ""
                                     << ""
                                     << "";
        // The key must touch the equals sign. With a blank between them group-title is not the key
        // of any pair, and the group stays empty.
        QTest::newRow("blank before the equals sign is no pair") << "#EXTINF:-1 group-title =\"A\",t"
                                                                 << ""
                                                                 << ""
                                                                 << "";
        // The value opened before A runs to the next double quote, which is the one meant to open
        // the tvg-id value. The group becomes A tvg-id= and the x that follows has no key, so
        // tvg-id stays empty.
        QTest::newRow("unclosed value swallows what follows") << "#EXTINF:-1 group-title=\"A tvg-id=\"x\",t"
                                                              << "A tvg-id="
                                                              << ""
                                                              << "";
        QTest::newRow("key may follow a quote") << "#EXTINF:-1 x=\"1\"group-title=\"G\",t"
                                                << "G"
                                                << ""
                                                << "";
        // The letter é cannot be part of a key, so the key begins after it and reads group-title.
        // A reader that used a Unicode notion of letters would see égroup-title and lose the
        // group.
        QTest::newRow("non-ASCII letters end a key") << "#EXTINF:-1 égroup-title=\"G\",t"
                                                     << "G"
                                                     << ""
                                                     << "";
        QTest::newRow("single-quoted values") << "#EXTINF:-1 tvg-id='a' tvg-logo='l' group-title='News, World',t"
                                              << "News, World"
                                              << "l"
                                              << "a";
        // A value ends at the kind of quote that opened it. The double quotes stay inside the
        // single-quoted group, and the apostrophe stays inside the double-quoted tvg-id.
        QTest::newRow("a value closes at its own quote") << "#EXTINF:-1 group-title='Rock \"n\" Roll' tvg-id=\"it's\",t"
                                                         << "Rock \"n\" Roll"
                                                         << ""
                                                         << "it's";
        QTest::newRow("unicode value") << "#EXTINF:-1 group-title=\"Séries ★\",t"
                                       << "Séries ★"
                                       << ""
                                       << "";
    }

    // The three attributes are checked in each row, so a pair that leaks into the wrong field is
    // caught as well as one that is missed.
    void matchesAttributesLikeThePattern()
    {
        QFETCH(QString, line);
        const M3uEntryList entries = parseBoth(line + QStringLiteral("\nhttp://h/1\n"));
        QCOMPARE(entries.size(), 1);
        QTEST(entries[0].group, "group");
        QTEST(entries[0].logo, "logo");
        QTEST(entries[0].tvgId, "tvgId");
    }

    // Follows the walk from an #EXTINF line to its address, with lines that must be skipped and
    // entries that must not appear.
    void walksEntriesAndDirectives()
    {
        // Two #EXTINF lines before one address make one entry; the walk resumes after the address.
        const M3uEntryList twoInfos = parse("#EXTM3U\n#EXTINF:-1,First\n#EXTINF:-1,Second\nhttp://h/a\n"
                                            "http://h/stray\n#EXTINF:-1,Third\nhttp://h/c\n");
        QCOMPARE(twoInfos.size(), 2);
        QCOMPARE(twoInfos[0].title, QStringLiteral("First"));
        QCOMPARE(twoInfos[0].url, QStringLiteral("http://h/a"));
        QCOMPARE(twoInfos[1].title, QStringLiteral("Third"));

        // A last entry cut off before its address yields nothing.
        const M3uEntryList truncated = parse("#EXTM3U\n#EXTINF:-1,Kept\nhttp://h/k\n#EXTINF:-1 tvg-id=\"x\",Cut\n"
                                             "#EXTVLCOPT:x=y\n");
        // Cut has its attributes and title, but the playlist ends after a directive, so it is
        // given up instead of being returned with an empty address.
        QCOMPARE(truncated.size(), 1);
        // parseM3u does not treat a playlist without entries as an error: the header alone and the
        // empty text both give an empty list.
        QCOMPARE(parse("#EXTM3U\n").size(), 0);
        QCOMPARE(parse("").size(), 0);
        // "#EXTINF" without the colon does not start an entry.
        QCOMPARE(parse("#EXTM3U\n#EXTINF -1,x\nhttp://h/1\n").size(), 0);
    }

    // Puts together what providers' playlists contain: a leading byte-order mark, CRLF line ends,
    // blank lines, player directives, an indented address and a very long attribute.
    void readsRealWorldShapes()
    {
        // One attribute of 20000 characters makes a line far longer than the others, and it must
        // come through whole.
        QString longName(20000, u'x');
        const QString text
            = QStringLiteral("\uFEFF#EXTM3U x-tvg-url=\"http://h/epg.xml\"\r\n"
                             "\r\n"
                             "#EXTINF:-1 tvg-id=\"fr.tf1\" tvg-name=\"TF1\" tvg-logo=\"http://h/tf1.png\" "
                             "group-title=\"|FR| Généraliste\",TF1 HD\r\n"
                             "#KODIPROP:inputstream.adaptive.manifest_type=mpd\r\n"
                             "#KODIPROP:inputstream.adaptive.license_type=com.widevine.alpha\r\n"
                             "#EXTVLCOPT:http-referrer=http://h/\r\n"
                             "   http://h/live/u/p/1.ts   \r\n"
                             "#EXTINF:-1 tvg-logo=\"")
            + longName
            + QStringLiteral("\" group-title=\"Long\",Long One\r\n"
                             "http://h/2\r\n"
                             "#EXTINF:0,Trailing\r\n");
        const M3uEntryList entries = parseBoth(text);
        // The last line, #EXTINF:0,Trailing, has no address after it and adds nothing, so two
        // entries are expected and not three.
        QCOMPARE(entries.size(), 2);
        // The address loses the blanks around it and the carriage return. The country FR comes
        // from the code between the bars, while the group keeps its full title, code included.
        QCOMPARE(entries[0],
            (M3uEntry { "TF1 HD", "http://h/live/u/p/1.ts", "|FR| Généraliste", "http://h/tf1.png", "fr.tf1", "FR" }));
        QCOMPARE(entries[1].logo, longName);
        QCOMPARE(entries[1].title, QStringLiteral("Long One"));
        // The header counts although a mark stands before it and attributes follow it on the same
        // line.
        QVERIFY(looksLikeM3u(text));
    }

    void trimsUnicodeWhiteSpaceLikeText()
    {
        // A line of no-break spaces is empty; an address wrapped in them is the address alone.
        const M3uEntryList entries = parse("#EXTM3U\n#EXTINF:-1,\u00a0Title\u2003\n\u00a0\u3000\n"
                                           "\u2003http://h/é/1\u00a0\n");
        // The line of no-break and wide blanks stands between the entry and its address. Were it
        // not seen as empty, the entry would take it as its address and the real one would be
        // dropped as a stray.
        QCOMPARE(entries.size(), 1);
        QCOMPARE(entries[0].title, QStringLiteral("Title"));
        // Trimming works at the ends alone: the é inside the address stays as it is.
        QCOMPARE(entries[0].url, QStringLiteral("http://h/é/1"));
    }

    // The byte reader and the text reader over the same bytes (decoded with every byte-order mark kept as
    // U+FEFF): a mark is invisible wherever it sits, a line holding only one is empty, and no entry ever has an
    // empty address.
    void bothReadersTreatByteOrderMarksAlike_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("entries"); // "title|address|group" of each entry
        // The three bytes that encode U+FEFF in UTF-8. Rows join them to literals with +, which
        // keeps the mark visible as a name in the row.
        const QByteArray mark = "\xEF\xBB\xBF";
        QTest::newRow("a line holding only a mark") << "#EXTM3U\n#EXTINF:-1,A\n" + mark + "\nhttp://h/1\n"
                                                    << QStringList { "A|http://h/1|" };
        // Once the mark and the carriage return are taken off, nothing is left to serve as an
        // address, so A is dropped and the list is empty.
        QTest::newRow("a mark as the last line") << "#EXTM3U\n#EXTINF:-1,A\n" + mark + "\r\n" << QStringList {};
        // Two marks in a row, so that taking off just one of them would show.
        QTest::newRow("a mark before the title") << "#EXTM3U\n#EXTINF:-1," + mark + mark + "Title\nhttp://h/1\n"
                                                 << QStringList { "Title|http://h/1|" };
        QTest::newRow("a mark at the start of a value") << "#EXTM3U\n#EXTINF:-1 group-title=\"" + mark
                + "News\",T\nhttp://h/1\n" << QStringList { "T|http://h/1|News" };
        // The second playlist's lines begin with marks. If the mark before #EXTINF were not passed
        // over, B would not start an entry, and its address would be dropped as a stray.
        QTest::newRow("playlists pasted together") << "#EXTM3U\n#EXTINF:-1,A\nhttp://h/1\n" + mark + "#EXTM3U\n" + mark
                + "#EXTINF:-1,B\n" + mark + "http://h/2" + mark
                + "\n" << QStringList { "A|http://h/1|", "B|http://h/2|" };
        // Marks are taken off at the edges of a text. This one has a letter on both sides, so it
        // is part of the title and both readers must keep it.
        QTest::newRow("a mark inside a title stays") << "#EXTM3U\n#EXTINF:-1,A" + mark + "B\nhttp://h/1\n"
                                                     << QStringList { "A\uFEFFB|http://h/1|" };
    }

    // Compares both readers with the same expected rows, not just with each other, so a mistake
    // they share would still fail.
    void bothReadersTreatByteOrderMarksAlike()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, entries);
        // By default the decoder drops a mark at the very start of its input. The flag keeps it,
        // so the text reader would meet the same mark as the byte reader.
        QStringDecoder keepingMarks(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
        const QString text = keepingMarks.decode(bytes);
        for (const M3uEntryList& parsed : { parseM3u(bytes, TextEncoding::utf8), parseM3u(text) }) {
            // Entries are flattened to strings so that one comparison covers their number, their
            // order and the three fields, and a failure prints readable text.
            QStringList actual;
            for (const M3uEntry& entry : parsed)
                actual.append(entry.title + u'|' + entry.url + u'|' + entry.group);
            QCOMPARE(actual, entries);
        }
    }

    // In Latin-1 each byte is one character, so \xa0 is a no-break space and \xe9 is é by
    // themselves. The same bytes would not be valid UTF-8.
    void readsLatin1Bytes()
    {
        const QByteArray bytes = "#EXTM3U\n#EXTINF:-1 group-title=\"S\xe9ries\" tvg-logo=\"\xa0\",Caf\xe9\xa0\n"
                                 "\xa0http://h/\xe9\n";
        const M3uEntryList entries = parseM3u(bytes, TextEncoding::latin1);
        QCOMPARE(entries.size(), 1);
        // The no-break spaces around the title and the address are trimmed, but the one that is
        // the whole logo value stays: attribute values are not trimmed of blanks.
        QCOMPARE(entries[0], (M3uEntry { "Café", "http://h/é", "Séries", "\u00a0", "", "" }));
        QVERIFY(looksLikeM3u(QByteArray("\xa0 #EXTM3U"), TextEncoding::latin1));
        // The same three bytes mean different things by encoding. In Latin-1 they are three
        // ordinary characters before the header, so the text is refused; in UTF-8 they are a mark,
        // and the next check accepts them.
        QVERIFY(!looksLikeM3u(QByteArray("\xef\xbb\xbf#EXTM3U"), TextEncoding::latin1));
        QVERIFY(looksLikeM3u(QByteArray("\xef\xbb\xbf#EXTM3U"), TextEncoding::utf8));
    }

    // The validator must accept and refuse exactly what the platform's strict decoder does.
    void validatesUtf8LikeTheDecoder()
    {
        // Well-formed characters of several lengths stand beside cut and ill-formed sequences.
        // Joining them at random makes new cases: \xc3 followed by \xa9 gives the same bytes as
        // the whole second piece, so validity belongs to the joined run and not to its parts.
        const QList<QByteArray> pieces { "a", "\xc3\xa9", "\xe2\x98\x85", "\xf0\x9f\x98\x80", "\xc3", "\xa9",
            "\xc0\xaf", "\xe0\x80\xaf", "\xed\xa0\x80", "\xf4\x90\x80\x80", "\xff", "\xef\xbf\xbe", "abcdefgh",
            "\xf0\x9f", "\xe2\x98" };
        QRandomGenerator random(99);
        for (int round = 0; round < 20000; ++round) {
            QByteArray bytes;
            // Gives 0 to 5 pieces, so the empty input is among the cases.
            const int count = random.bounded(6);
            for (int i = 0; i < count; ++i)
                bytes += pieces[random.bounded(pieces.size())];
            // Stateless makes the decoder report a character cut off at the end as an error.
            // Without the flag it would hold the first bytes back for a next call, and a cut tail
            // would pass as valid.
            QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
            // decode() does its work when its result is converted to a QString. Without this
            // variable, unused as it looks, hasError() would be asked before anything had been
            // decoded.
            const QString decoded = decoder.decode(bytes);
            Q_UNUSED(decoded);
            // One function says valid and the other says error, so equal answers mean that they
            // disagree. The message shows the bytes in hexadecimal, since they may not be
            // printable.
            if (isValidUtf8(bytes) == decoder.hasError())
                QFAIL(qPrintable(
                    QStringLiteral("validator and decoder disagree on %1").arg(QString::fromLatin1(bytes.toHex(' ')))));
        }
    }

    // The byte reader finds its marks many bytes at a time and decodes ASCII runs and longer characters by its
    // own hand; the text reader does neither. Over playlists made of the pieces that matter to the grammar (and
    // runs long enough for the wide steps, with characters of every UTF-8 length at every offset), both give the
    // same entries, in UTF-8, in Latin-1, and fed in runs of lines.
    void readersAgreeOnRandomPlaylists()
    {
        // Besides whole tokens there are near misses, such as Group-Title and a lone quote or
        // equals sign, so random joining also makes broken attributes and false keys.
        const QStringList pieces { "#EXTINF:", "#EXTINF:-1 ", "\n", "\r\n", " ", "\t", ",", "=", "\"", "=\"",
            "group-title", "tvg-logo", "tvg-id", "tvg-country", "Group-Title", "-", "x", "\uFEFF", "é", "★", "😀",
            "\u00a0", "\u3000", "#EXTVLCOPT:x", "|FR| ", "http://h/live/a.ts?x=1", "0123456789abcdefghij" };
        QRandomGenerator random(35);
        // Builds a header followed by 1 to 5 generated lines of up to 15 pieces. Some pieces are
        // line ends themselves, so the real number of lines can be higher.
        const auto playlist = [&](const QStringList& from) {
            QString text = QStringLiteral("#EXTM3U\n");
            for (int line = random.bounded(1, 6); line > 0; --line) {
                for (int count = random.bounded(16); count > 0; --count)
                    text += from[random.bounded(from.size())];
                // About half of the generated lines are followed by a real address. This gives
                // waiting entries a good chance of being completed, while others are left waiting
                // for a later line or the end.
                text += random.bounded(2) ? QStringLiteral("\n") : QStringLiteral("\nhttp://h/1\n");
            }
            return text;
        };
        QStringList latin1Pieces;
        for (const QString& piece : pieces) {
            // Keeps the pieces whose characters all lie below 0x100. The playlists made from them
            // survive toLatin1() unchanged, which the comparison with the text reader depends on.
            if (std::all_of(piece.begin(), piece.end(), [](QChar c) { return c.unicode() < 0x100; }))
                latin1Pieces.append(piece);
        }
        for (int round = 0; round < 3000; ++round) {
            const QString text = playlist(pieces);
            const QByteArray bytes = text.toUtf8();
            const M3uEntryList expected = parseM3u(text);
            QCOMPARE(parseM3u(bytes, TextEncoding::utf8), expected);
            // Cut into pieces of a few lines, read on one thread or several.
            const M3uPieces inPieces { random.bounded(qsizetype(1), qsizetype(80)), round % 8 == 0 ? 3 : 1 };
            // The piece size is drawn from 1 to 79 bytes, small enough for cuts to fall between an
            // entry and its address. Three threads are used in one round of eight, and one thread
            // in the others.
            QCOMPARE(parseM3u(bytes, TextEncoding::utf8, inPieces), expected);

            // The same bytes again, now handed over bit by bit: one reader must carry an entry
            // that is still waiting from one call of addLines to the next.
            M3uLineReader reader(TextEncoding::utf8, bytes.size(), inPieces);
            qsizetype start = 0;
            while (start < bytes.size()) {
                // The search starts up to 39 bytes ahead, so a run may hold one line or several.
                // Starting past the end of the bytes finds nothing and gives -1, like a missing
                // line feed.
                qsizetype end = bytes.indexOf('\n', start + random.bounded(qsizetype(40)));
                // The line feed goes with its run, so the runs are whole lines that join without
                // gap or overlap. The end lies past the start in either case, and the loop moves
                // on.
                end = end < 0 ? bytes.size() : end + 1;
                reader.addLines(QByteArrayView(bytes).sliced(start, end - start));
                start = end;
            }
            QCOMPARE(reader.takeEntries(), expected);

            // A separate playlist from the reduced pieces, with its own expected list, because the
            // first one may hold characters that Latin-1 lacks.
            const QString latin1Text = playlist(latin1Pieces);
            const M3uEntryList latin1Expected = parseM3u(latin1Text);
            QCOMPARE(parseM3u(latin1Text.toLatin1(), TextEncoding::latin1), latin1Expected);
            QCOMPARE(parseM3u(latin1Text.toLatin1(), TextEncoding::latin1, inPieces), latin1Expected);
        }
    }

    // A large playlist is cut into pieces read side by side. Wherever the cuts fall (between an entry's line and
    // its address, among the directives between them, after a line that only a waiting entry takes as its
    // address, at a byte-order mark or a CRLF), the pieces joined give the entries, in the order and at the
    // positions, of one reading of the whole text.
    void piecesCutAtAnyLineJoinLikeOneReading()
    {
        // The lines are chosen for what a cut next to them could break: strays before and after
        // complete entries, two #EXTINF lines before one address, blank and mark-only lines within
        // an entry, mixed line ends, and a last entry without an address.
        const QString text = QStringLiteral("\uFEFF#EXTM3U x-tvg-url=\"http://h/epg.xml\"\r\n"
                                            "http://h/stray-before-any-entry\r\n"
                                            "#EXTINF:-1 tvg-id=\"a.fr\" group-title=\"|FR| Cinéma\",Film, Le (2001)\r\n"
                                            "#EXTVLCOPT:http-referrer=http://h/\r\n"
                                            "\r\n"
                                            "  \uFEFF\r\n"
                                            "   http://h/movie/u/p/1.mkv  \r\n"
                                            "http://h/stray-after-an-address\n"
                                            "#EXTINF:-1 group-title=\"News\",First of two\n"
                                            "#EXTINF:-1 group-title=\"Sport\",Second of two\n"
                                            "#KODIPROP:inputstream=x\n"
                                            "http://h/live/u/p/2.ts\n"
                                            "#EXTINF:-1 tvg-logo=\"http://h/l.png\" tvg-country=\"DE\",Série S01E02\n"
                                            "\uFEFFhttp://h/series/u/p/3.mp4\uFEFF\n"
                                            "#EXTINF:0 group-title=\"News\",Ünïcödé ★\n"
                                            "http://h/4\n"
                                            "#EXTINF:-1,Left without an address\n"
                                            "#EXTVLCOPT:x=y\n");
        const M3uEntryList expected = parseM3u(text);
        // Pins the plain reading first. Without it the comparisons below would also pass if all
        // readings made the same mistake, such as an empty list.
        QCOMPARE(expected.size(), 4);
        QCOMPARE(expected[0].title, QStringLiteral("Film, Le (2001)"));
        // The first of two #EXTINF lines keeps the address. A cut between them must not let the
        // second line, which opens a later piece, win instead.
        QCOMPARE(expected[1].title, QStringLiteral("First of two"));

        // Latin-1 has no room for the marks and the star.
        QString latin1Text = text;
        latin1Text.remove(u'\uFEFF').replace(u'★', u'*');
        // The expected list is made from the changed text, because its titles differ from those of
        // the UTF-8 playlist.
        const M3uEntryList latin1Expected = parseM3u(latin1Text);

        const QByteArray utf8 = text.toUtf8();
        const QByteArray latin1 = latin1Text.toLatin1();
        for (const int threads : { 1, 3 }) {
            // Every size from a piece for each line (a piece is never shorter than a line) to one piece.
            for (qsizetype pieceBytes = 1; pieceBytes <= utf8.size(); ++pieceBytes) {
                const M3uPieces pieces { pieceBytes, threads };
                // The piece size and thread count go into the failure message, since some
                // thousands of combinations run through the same two checks.
                const QByteArray where
                    = QByteArray::number(pieceBytes) + " bytes, " + QByteArray::number(threads) + " threads";
                QVERIFY2(parseM3u(utf8, TextEncoding::utf8, pieces) == expected, where.constData());
                // The Latin-1 bytes are fewer than the UTF-8 bytes, so the largest sizes in this
                // loop take that playlist in one piece as well.
                QVERIFY2(parseM3u(latin1, TextEncoding::latin1, pieces) == latin1Expected, where.constData());

                // Fed in runs of five lines, each run in pieces.
                M3uLineReader reader(TextEncoding::utf8, utf8.size(), pieces);
                // split() drops the line feeds and, as the text ends with one, gives an empty last
                // part. Adding a line feed back to each part makes one extra blank line at the
                // end, which yields no entry.
                const QList<QByteArray> lines = utf8.split('\n');
                // Runs of five also cut inside entries: the Film line is third and its address
                // seventh, so the entry starts in the first run and is completed in the second.
                // First of two likewise waits from the second run into the third.
                for (qsizetype first = 0; first < lines.size(); first += 5) {
                    QByteArray run;
                    for (const QByteArray& line : lines.mid(first, 5))
                        run += line + '\n';
                    QVERIFY(reader.addUtf8Lines(run));
                }
                // The header line is in the first run alone, so the runs that follow must leave
                // the answer as it was.
                QCOMPARE(reader.header(), M3uLineReader::Header::found);
                QVERIFY2(reader.takeEntries() == expected, where.constData());
            }
        }
    }

    // A playlist of tens of megabytes read in pieces keeps the texts of many entries together, each thread's
    // in blocks of their own: every text is the one the plain reading gives, whatever its length (one longer than
    // any block among them) and characters, and a text changed afterwards changes only itself.
    void aLongPlaylistReadInPiecesKeepsEveryText()
    {
        // Titles in several scripts, with characters of one to four UTF-8 bytes, so the lengths in
        // bytes and in QString characters differ from title to title.
        const QStringList titles { "Channel %1", "Chaîne %1 ★", "قناة %1", "Film 😀 %1, Le", "S %1" };
        QRandomGenerator random(11);
        QString text = QStringLiteral("#EXTM3U\r\n");
        // The size counted here is in UTF-16 units; the UTF-8 bytes made from the text are more.
        for (int i = 0; text.size() < 18 * 1024 * 1024; ++i) {
            // Entry 30000 gets a title of 1228800 characters, which is 2457600 bytes in UTF-8. The
            // others have their %1 filled here, before the title is put into the line, so no
            // marker is left in it to catch a later arg().
            const QString title = i == 30000 ? QString(1200 * 1024, u'é') : titles[i % titles.size()].arg(i);
            // Logo runs vary from 0 to 199 characters, a hundred entries in a row share a group,
            // and one address in three ends with CRLF. Both places marked %1 get the same number.
            text += QStringLiteral(
                "#EXTINF:-1 tvg-id=\"id%1\" tvg-logo=\"http://h/logo/%2.png\" group-title=\"G%3\",%4\n"
                "http://h/live/%1.ts%5\n")
                        .arg(i)
                        .arg(QString(int(random.bounded(200)), u'x'))
                        .arg(i / 100)
                        .arg(title)
                        .arg(i % 3 == 0 ? QStringLiteral("\r") : QString());
        }
        const M3uEntryList expected = parseM3u(text);
        // Makes sure that the playlist reached past entry 30000 with its oversized title, and that
        // there are entries enough for the texts to be spread widely.
        QVERIFY(expected.size() > 50000);
        const QByteArray bytes = text.toUtf8();
        for (const int threads : { 1, 4 }) {
            M3uEntryList entries = parseM3u(bytes, TextEncoding::utf8, M3uPieces { 0, threads });
            QVERIFY(entries == expected);
            // Lengthens one text and empties another among neighbours. If a text grew in place
            // inside storage it shares, it would overwrite what lies next to it, so the entries on
            // both sides and the other title are compared afterwards.
            entries[1].title += u'!';
            entries[2].logo.clear();
            QCOMPARE(entries[1].title, expected[1].title + u'!');
            QCOMPARE(entries[0], expected[0]);
            QCOMPARE(entries[2].title, expected[2].title);
            QCOMPARE(entries[3], expected[3]);
        }
    }

    // The header must be the first thing after blanks and marks, in upper case. It need not be
    // followed by a line feed, as the second row shows.
    void recognisesThePlaylistHeader_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("plain") << "#EXTM3U\n" << true;
        QTest::newRow("leading blanks and BOM") << "\uFEFF \r\n\t#EXTM3U" << true;
        QTest::newRow("lower case") << "#extm3u\n" << false;
        // The right word is there but not at the start, so a search through the whole text would
        // wrongly accept this page.
        QTest::newRow("html") << "<html>#EXTM3U" << false;
        QTest::newRow("empty") << "" << false;
    }

    void recognisesThePlaylistHeader()
    {
        QFETCH(QString, text);
        QTEST(looksLikeM3u(text), "valid");
        // Asks the byte version too, so both ways in give the same verdict for the row.
        QTEST(looksLikeM3u(text.toUtf8(), TextEncoding::utf8), "valid");
    }

    // A code between bars at the start of the group comes first, then tvg-country, then nothing.
    void takesTheCountryFromTheGroupElseTheAttribute_data()
    {
        QTest::addColumn<QString>("attributes");
        QTest::addColumn<QString>("country");
        QTest::newRow("group code") << "group-title=\"|FR| Sports\""
                                    << "FR";
        QTest::newRow("group code beats attribute") << "group-title=\"|FR| Sports\" tvg-country=\"BE\""
                                                    << "FR";
        QTest::newRow("attribute") << "group-title=\"Sports\" tvg-country=\"FR\""
                                   << "FR";
        // Square brackets do not mark a country, so FR is passed over and the attribute's BE is
        // used.
        QTest::newRow("brackets are no group code") << "group-title=\"[FR] Sports\" tvg-country=\"BE\""
                                                    << "BE";
        QTest::newRow("none") << "group-title=\"Sports\""
                              << "";
    }

    void takesTheCountryFromTheGroupElseTheAttribute()
    {
        QFETCH(QString, attributes);
        // Goes through the text reader alone; the attributes column is set into an otherwise fixed
        // entry line.
        const M3uEntryList entries
            = parseM3u(QStringLiteral("#EXTM3U\n#EXTINF:-1 ") + attributes + QStringLiteral(",t\nhttp://h/1\n"));
        QCOMPARE(entries.size(), 1);
        QTEST(entries[0].country, "country");
    }

    // The rows fix an order of precedence. The address path decides first, with movie before
    // series before live; then an episode mark in the title; then words in the group or the
    // address's extension; and what gives no clue is live.
    void classifiesEntries_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("kind");
        QTest::newRow("series path") << "News"
                                     << "Live"
                                     << "http://h/series/u/p/1.mkv"
                                     << "series";
        QTest::newRow("movie path beats series path") << "x"
                                                      << ""
                                                      << "http://h/movie/series/1"
                                                      << "movie";
        // The movie part comes last in this path and still wins, so the answer follows the rank of
        // the words and not their position in the address.
        QTest::newRow("movie path beats an earlier series path") << "x"
                                                                 << ""
                                                                 << "http://h/series/live/movie/1"
                                                                 << "movie";
        QTest::newRow("series path beats an earlier live path") << "x"
                                                                << ""
                                                                << "http://h/live/series/1"
                                                                << "series";
        QTest::newRow("path case-insensitive") << "x"
                                               << ""
                                               << "http://h/MOVIE/u/p/1"
                                               << "movie";
        // Both the group and the extension point to a movie, but the live path outranks them.
        QTest::newRow("live path beats an mp4") << "x"
                                                << "Films"
                                                << "http://h/live/u/p/1.mp4"
                                                << "live";
        QTest::newRow("episode mark") << "Harbor S01E02"
                                      << "TV"
                                      << "http://h/x/1"
                                      << "series";
        // A mark in lower case with a blank inside still counts, and it is stronger than a group
        // called Movies.
        QTest::newRow("episode mark beats movie group") << "Harbor s1 e4"
                                                        << "Movies"
                                                        << "http://h/x/1"
                                                        << "series";
        QTest::newRow("series group") << "Doc"
                                      << "My SERIES"
                                      << "http://h/x/1"
                                      << "series";
        QTest::newRow("série group") << "Doc"
                                     << "Séries FR"
                                     << "http://h/x/1"
                                     << "series";
        QTest::newRow("vod group") << "Doc"
                                   << "VOD 4K"
                                   << "http://h/x/1"
                                   << "movie";
        QTest::newRow("cinema group") << "Doc"
                                      << "Cinema"
                                      << "http://h/x/1"
                                      << "movie";
        QTest::newRow("mp4 address") << "Match"
                                     << "Sports"
                                     << "http://h/x/1.mp4"
                                     << "movie";
        // The .mp4 stands after the question mark, where it is a parameter and not the file's
        // extension, so nothing points to a movie and the entry is live.
        QTest::newRow("extension in query only") << "Match"
                                                 << "Sports"
                                                 << "http://h/x/1?f=a.mp4"
                                                 << "live";
        QTest::newRow("upper-case extension") << "Match"
                                              << "Sports"
                                              << "http://h/x/1.MKV"
                                              << "movie";
        QTest::newRow("plain channel") << "TF1"
                                       << "Sports"
                                       << "http://h/x/1.ts"
                                       << "live";
        // A season has at most two digits. S123E4 is therefore no mark, and with an empty group
        // and a plain address the entry falls back to live.
        QTest::newRow("three-digit season is no mark") << "Harbor S123E4"
                                                       << ""
                                                       << "http://h/x/1"
                                                       << "live";
    }

    void classifiesEntries()
    {
        QFETCH(QString, title);
        QFETCH(QString, group);
        QFETCH(QString, url);
        // Title, address and group are the fields set here; the kind must follow from them without
        // logo, tvg-id or country.
        const M3uEntry entry { title, url, group, {}, {}, {} };
        QTEST(kindName(entry.kind()), "kind");
    }

    // The start is the position of the S in the title, and -1 stands for no mark; the season and
    // episode of such a row are not compared.
    void findsEpisodeMarks_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("season");
        QTest::addColumn<int>("episode");
        QTest::newRow("compact") << "Harbor S01E02" << 7 << 1 << 2;
        QTest::newRow("blanks between") << "Harbor s1 \te4" << 7 << 1 << 4;
        QTest::newRow("three-digit episode") << "Show S2E123" << 5 << 2 << 123;
        // The episode takes three digits and stops: 1234 gives 123, and the 4 is left over without
        // spoiling the mark.
        QTest::newRow("four digits stop at three") << "Show S2E1234" << 5 << 2 << 123;
        // The S at 0 and the s at 3 are not followed by a digit, so the search must go on from
        // there to the real mark at 7.
        QTest::newRow("later s after a false start") << "Sunset S03E01" << 7 << 3 << 1;
        // No word boundary is needed: the s that ends Years, at position 4, begins the mark s1e2.
        QTest::newRow("inside a word") << "Years1e2" << 4 << 1 << 2;
        QTest::newRow("none") << "Sunset" << -1 << 0 << 0;
        QTest::newRow("no episode digits") << "S01E" << -1 << 0 << 0;
    }

    void findsEpisodeMarks()
    {
        QFETCH(QString, title);
        QFETCH(int, start);
        const std::optional<EpisodeMark> mark = findEpisodeMark(title);
        // Covers both directions at once: a mark where none is expected fails, and so does a
        // missing one. The values are read further down just when there is a mark.
        QCOMPARE(mark.has_value(), start >= 0);
        if (mark) {
            QCOMPARE(mark->start, start);
            QTEST(mark->season, "season");
            QTEST(mark->episode, "episode");
        }
    }

    // The extension is what follows the last dot of the last path part, in lower case, with query
    // and fragment left out. Without such a dot, or with nothing after it, it is empty.
    void readsUrlExtensions_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("extension");
        QTest::newRow("plain") << "http://h/movie/u/p/5.mkv"
                               << "mkv";
        QTest::newRow("upper case") << "http://h/a/B.MP4"
                                    << "mp4";
        // The last dot of the whole address is in x.y, so the query has to be cut off before the
        // dot is looked for.
        QTest::newRow("query not part of it") << "http://h/a/b.mp4?token=x.y"
                                              << "mp4";
        QTest::newRow("dot only in query") << "http://h/a/b?x=y.mp4"
                                           << "";
        QTest::newRow("dot in a folder") << "http://h/a.b/c"
                                         << "";
        // The last slash here belongs to the two after the scheme, so the host looks like a file
        // name. Taking it as one would give com.
        QTest::newRow("dot in host only") << "http://h.example.com"
                                          << "";
        QTest::newRow("fragment") << "http://h/a.ts#t=1"
                                  << "ts";
        QTest::newRow("local path") << "/media/film.avi"
                                    << "avi";
        QTest::newRow("trailing dot") << "http://h/a."
                                      << "";
    }

    void readsUrlExtensions()
    {
        QFETCH(QString, url);
        QTEST(urlExtension(url), "extension");
    }

    // A long playlist is sorted by kind and made into records in runs of entries side by side: the lists agree
    // with each entry's own kind and with records made one by one, in playlist order, and the shows with shows
    // made one episode after another, those whose episodes are spread over the whole playlist (with marks and
    // without) included.
    void sortsAndMakesRecordsOfALongPlaylistLikeEachEntry()
    {
        const QStringList groups { "News", "Films", "Séries TV", "", "VOD Kids", "Sport" };
        const QStringList addresses { "http://h/live/u/p/%1.ts", "http://h/movie/u/p/%1.mkv",
            "http://h/series/u/p/%1.mp4", "http://h/x/%1.mkv", "http://h/x/%1", "http://h/x/%1.ts?a=b" };
        // Harbor and the two Documentary titles come back throughout the playlist, so their shows
        // gather episodes from distant runs. The titles with the entry's number in the name make
        // many shows of a single episode.
        const QStringList titles { "Channel %1", "Show %1 S01E0%2", "|FR| Film %1", "Doc %1 s2 e%2", "Harbor S0%2E%1",
            "Documentary", "Documentary - s1e%2" };
        QRandomGenerator random(7);
        // Entries of a group share one copy of its title, as the reader makes them, but not across all runs.
        QStringList groupCopies = groups;
        M3uEntryList entries;
        for (int i = 0; i < 60000; ++i) {
            // Every 9000 entries the group titles are rebuilt from their characters, which
            // allocates new storage. Equal groups then lie at different addresses, so code that
            // compared the storage alone would take them for different groups.
            if (i % 9000 == 0) {
                for (QString& copy : groupCopies)
                    copy = QString(copy.constData(), copy.size()); // the same texts at new places
            }
            // Runs of one group, as playlists usually have them, and single entries between them.
            const qsizetype group = (i / 50) % 3 == 0 ? random.bounded(groups.size()) : (i / 50) % groups.size();
            // The number i makes titles and addresses differ, so an entry that ends up at the
            // wrong position shows in the comparisons.
            entries.append(M3uEntry { titles[random.bounded(titles.size())].arg(i).arg(i % 9 + 1),
                addresses[random.bounded(addresses.size())].arg(i), groupCopies[group], {}, {}, {} });
        }
        const M3uIndex index = M3uIndex::build(entries);
        // The reference lists are filled by a plain loop in playlist order, asking each entry for
        // its own kind.
        QList<qint64> live, movies, episodes;
        for (qsizetype i = 0; i < entries.size(); ++i) {
            const M3uKind kind = entries[i].kind();
            (kind == M3uKind::live ? live : kind == M3uKind::movie ? movies : episodes).append(i);
        }
        QCOMPARE(index.liveEntryIndexes, live);
        QCOMPARE(index.movieEntryIndexes, movies);
        // Episodes are stored show by show, so their entry indexes are not in playlist order when
        // read out in sequence. Sorted, they must equal the reference list, which shows an episode
        // that is lost, doubled or not a series entry.
        QList<qint64> grouped;
        for (const M3uSeriesGroup& show : index.seriesGroups) {
            for (const M3uEpisodeRef& episode : show.episodes)
                grouped.append(episode.entryIndex);
        }
        std::sort(grouped.begin(), grouped.end());
        QCOMPARE(grouped, episodes);
        // Builds the shows again in one pass, as the reference: the shows stand in the order of
        // their first episodes, and the hash maps a show's name to its place in that list.
        QList<M3uSeriesGroup> shows;
        QHash<QString, qsizetype> showByName;
        for (const qint64 i : episodes) {
            const M3uEntry& entry = entries[i];
            const std::optional<EpisodeMark> mark = findEpisodeMark(entry.title);
            const QString name = M3uIndex::showName(entry.title, mark);
            if (!showByName.contains(name)) {
                // The place is stored before the show is appended, when the list's size is still
                // the index the new show will get.
                showByName.insert(name, shows.size());
                // The first episode gives the show its id, logo and group; later episodes do not
                // change them.
                shows.append(M3uSeriesGroup { i, name, entry.logo, entry.group, {} });
            }
            // The reference is taken after a possible append, which may move the list's storage,
            // and it is fetched afresh for each episode.
            M3uSeriesGroup& show = shows[showByName.value(name)];
            // Without a mark the season is 1 and the episode is its place in the show, counting
            // marked episodes too: after two episodes of any sort, the next unmarked one is number
            // 3. This is why the order of joining runs matters.
            show.episodes.append(M3uEpisodeRef { i, mark ? mark->season : 1,
                mark ? mark->episode : int(show.episodes.size()) + 1, entry.title, urlExtension(entry.url) });
        }
        QVERIFY(index.seriesGroups == shows);

        const auto keepAll = [](const QString&) { return true; };
        // A title filter that removes a scattered part of the entries, so the runs yield lists of
        // uneven length that must still join in playlist order.
        const auto dropSevens = [](const QString& title) { return !title.contains(u'7'); };
        // No group means that entries of all groups are taken; Sport limits the records to that
        // one group.
        for (const std::optional<QString>& group : { std::optional<QString>(), std::optional<QString>("Sport") }) {
            LiveChannelList expectedChannels;
            MovieList expectedMovies;
            for (const qint64 i : live) {
                // Records keep the entry's index in the whole playlist, not its place in the
                // filtered list, so filtering must not renumber them.
                if ((!group || entries[i].group == *group) && dropSevens(entries[i].title))
                    expectedChannels.append(liveChannelFromEntry(entries[i], i));
            }
            for (const qint64 i : movies) {
                if (!group || entries[i].group == *group)
                    expectedMovies.append(movieFromEntry(entries[i], i));
            }
            QCOMPARE(recordsOfEntries<LiveChannelList>(entries, live, group, dropSevens, liveChannelFromEntry),
                expectedChannels);
            QCOMPARE(recordsOfEntries<MovieList>(entries, movies, group, keepAll, movieFromEntry), expectedMovies);
            SeriesList expectedSeries;
            for (const M3uSeriesGroup& show : shows) {
                // The show's group and name are tested, not those of its episodes. A show that
                // began in Sport keeps episodes from other groups, and one that began elsewhere is
                // left out whole.
                if ((!group || show.group == *group) && dropSevens(show.name))
                    expectedSeries.append(seriesFromGroup(show));
            }
            QVERIFY(recordsOfShows(index.seriesGroups, group, dropSevens) == expectedSeries);
        }
    }

    void groupsEpisodesIntoShows()
    {
        // The number at the end of each address is the entry's index, which makes the expected
        // indexes easy to follow. Harbor is written with three different separators, and with
        // different groups.
        const M3uEntryList entries
            = parse("#EXTM3U\n"
                    "#EXTINF:-1 group-title=\"TV\" tvg-logo=\"l1\",Harbor S01E02\nhttp://h/x/0\n"
                    "#EXTINF:-1 group-title=\"Live\",Channel\nhttp://h/x/1.ts\n"
                    "#EXTINF:-1 group-title=\"Other\" tvg-logo=\"l2\",Harbor - S01E03\nhttp://h/x/2.mkv\n"
                    "#EXTINF:-1,Harbor: s1e4\nhttp://h/series/u/p/3.mp4\n"
                    "#EXTINF:-1 group-title=\"Series\",Documentary\nhttp://h/x/4\n"
                    "#EXTINF:-1 group-title=\"Series\",Documentary\nhttp://h/x/5\n"
                    "#EXTINF:-1 group-title=\"Films\",Film\nhttp://h/x/6\n"
                    "#EXTINF:-1 group-title=\"Series\",S01E01\nhttp://h/x/7\n"
                    "#EXTINF:-1 group-title=\"Series\",Tide — S02E01\nhttp://h/x/8\n");
        const M3uIndex index = M3uIndex::build(entries);
        QCOMPARE(index.liveEntryIndexes, (QList<qint64> { 1 }));
        QCOMPARE(index.movieEntryIndexes, (QList<qint64> { 6 }));
        // Harbor, Documentary, S01E01 and Tide, in the order in which their first episodes appear.
        QCOMPARE(index.seriesGroups.size(), 4);
        const M3uSeriesGroup& harbor = index.seriesGroups[0];
        // A show's id is the index of its first entry: 0 here, and 4 for Documentary, whose
        // position among the shows is 1.
        QCOMPARE(harbor.id, 0);
        QCOMPARE(harbor.name, QStringLiteral("Harbor"));
        QCOMPARE(harbor.logo, QStringLiteral("l1"));
        // The later episodes bring the group Other and no group at all, but the show stays with
        // what its first entry said.
        QCOMPARE(harbor.group, QStringLiteral("TV"));
        // Each episode holds entry index, season, episode, full title and extension. Index 1 is
        // missing because Channel is live, and the first extension is empty because its address
        // ends in /0.
        QCOMPARE(harbor.episodes,
            (QList<M3uEpisodeRef> { { 0, 1, 2, "Harbor S01E02", "" }, { 2, 1, 3, "Harbor - S01E03", "mkv" },
                { 3, 1, 4, "Harbor: s1e4", "mp4" } }));
        const M3uSeriesGroup& documentary = index.seriesGroups[1];
        QCOMPARE(documentary.id, 4);
        QCOMPARE(documentary.episodes.size(), 2);
        // The two Documentary entries have the same title and no mark, so they are numbered 1 and
        // 2 as they come, in season 1, and not merged as duplicates.
        QCOMPARE(documentary.episodes[0].episode, 1);
        QCOMPARE(documentary.episodes[1].episode, 2);
        QCOMPARE(documentary.episodes[1].season, 1);
        // A title that is only a mark keeps the whole title as the show.
        QCOMPARE(index.seriesGroups[2].name, QStringLiteral("S01E01"));
        // The long dash before the mark is cut from the name together with the blanks, like the
        // hyphen and the colon after Harbor.
        QCOMPARE(index.seriesGroups[3].name, QStringLiteral("Tide"));
        QCOMPARE(index.seriesGroups[3].episodes[0].season, 2);
    }
};

// Runs the slots under a QCoreApplication, so no display is needed. The generated moc source has
// to be included after the class, because the Q_OBJECT class is defined in a .cpp and not in a
// header.
QTEST_GUILESS_MAIN(TestM3uParser)
#include "tst_M3uParser.moc"
