#include "core/sources/m3u/M3uFile.h"
#include "core/sources/m3u/M3uParser.h"

#include "platform/AppException.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <vector>

namespace {

// The entries of a whole text, or the message it fails with.
struct Outcome
{
    M3uEntryList entries;
    QString error;
    bool operator==(const Outcome&) const = default;
};

template <typename Read> Outcome outcomeOf(Read read)
{
    try {
        return Outcome { read(), {} };
    } catch (const AppException& error) {
        return Outcome { {}, error.message() };
    }
}

const QByteArray mark("\xEF\xBB\xBF");

} // namespace

// A playlist file is read in pieces side by side, each through a small buffer; whatever the size of the pieces,
// the entries (or the failure) are those of the whole text.
class TestM3uFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readsLikeTheWholeTextWhateverTheBuffer_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("error"); // empty when the file gives entries

        const QByteArray longTitle(5000, 'x');
        QTest::newRow("plain") << QByteArray("#EXTM3U\n#EXTINF:-1 group-title=\"A\",One\nhttp://h/1\n"
                                             "#EXTINF:-1 group-title=\"A\",Two\nhttp://h/2\n")
                               << QString();
        QTest::newRow("mark, CRLF, no last line feed")
            << mark + "#EXTM3U\r\n#EXTINF:-1 tvg-id=\"a\",Caf\xC3\xA9, Le\r\nhttp://h/1\r\n#EXTINF:-1,B\r\nhttp://h/2"
            << QString();
        QTest::newRow("directives and blanks before an address") << QByteArray(
            "#EXTM3U\n#EXTINF:-1 group-title=\"G\",A\n#EXTVLCOPT:http-user-agent=x\n\n\n"
            "#EXTGRP:G\n#EXTINF:-1,B\nhttp://h/1\n") << QString();
        // The same group titles and countries come back in later runs: they are kept by value, not pointed to.
        QTest::newRow("groups and countries across runs")
            << QByteArray("#EXTM3U\n#EXTINF:-1 group-title=\"|FR| News\",A\nhttp://h/1\n"
                          "#EXTINF:-1 group-title=\"Sport\" tvg-country=\"DE\",B\nhttp://h/2\n"
                          "#EXTINF:-1 group-title=\"|FR| News\",C\nhttp://h/3\n"
                          "#EXTINF:-1 group-title=\"Sport\" tvg-country=\"DE\",D\nhttp://h/4\n")
            << QString();
        QTest::newRow("a line longer than the buffer") << "#EXTM3U\n#EXTINF:-1," + longTitle + "\nhttp://h/" + longTitle
                + "\n" << QString();
        QTest::newRow("blank lines before the header")
            << QByteArray(" \n\t\r\n\n#EXTM3U\n#EXTINF:-1,A\nhttp://h/1\n") << QString();
        QTest::newRow("no header") << QByteArray("\n<html>\n#EXTM3U\n#EXTINF:-1,A\nhttp://h/1\n")
                                   << QStringLiteral("Not a valid M3U playlist");
        QTest::newRow("only blanks") << QByteArray(" \n\n\r\n") << QStringLiteral("Not a valid M3U playlist");
        QTest::newRow("only a mark") << mark << QStringLiteral("Not a valid M3U playlist");
        QTest::newRow("empty") << QByteArray() << QStringLiteral("Not a valid M3U playlist");
        QTest::newRow("no entries") << QByteArray("#EXTM3U\n#EXTINF:-1,Address missing\n")
                                    << QStringLiteral("Playlist contains no channels");
        // Bad bytes anywhere fail the file first, as for a whole text.
        QTest::newRow("bad UTF-8 after a missing header")
            << QByteArray("<html>\n" + QByteArray(300, 'a') + "\nCaf\xE9\n")
            << QStringLiteral("Failed to decode data using encoding 'utf-8'");
        QTest::newRow("bad UTF-8 amid good lines") << QByteArray(
            "#EXTM3U\n#EXTINF:-1,A\nhttp://h/1\n#EXTINF:-1,Caf\xE9\nhttp://h/2\n#EXTINF:-1,B\nhttp://h/3\n")
                                                   << QStringLiteral("Failed to decode data using encoding 'utf-8'");
        QTest::newRow("bad UTF-8 in the last line")
            << QByteArray("#EXTM3U\n#EXTINF:-1,A\nhttp://h/1\n#EXTINF:-1,Caf\xE9")
            << QStringLiteral("Failed to decode data using encoding 'utf-8'");
    }

    void readsLikeTheWholeTextWhateverTheBuffer()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, error);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("list.m3u"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();

        const QByteArray text = bytes.startsWith(mark) ? bytes.sliced(mark.size()) : bytes;
        const Outcome whole = outcomeOf([&] {
            if (!isValidUtf8(text))
                throw AppException(QStringLiteral("Failed to decode data using encoding 'utf-8'"));
            return parseM3uPlaylist(text, TextEncoding::utf8);
        });
        QCOMPARE(whole.error, error);
        if (error.isEmpty())
            QVERIFY(!whole.entries.isEmpty());
        // Pieces of every size read on one thread and on several.
        for (const int threads : { 1, 3 }) {
            for (const qsizetype bufferBytes :
                { qsizetype(1), qsizetype(2), qsizetype(7), qsizetype(64), qsizetype(150), m3uFileBufferBytes }) {
                const Outcome read = outcomeOf([&] { return readM3uFile(path, bufferBytes, threads); });
                if (read != whole)
                    QFAIL(qPrintable(
                        QStringLiteral("pieces of %1 bytes on %2 threads give another result: %3 entries, error "
                                       "\"%4\"")
                            .arg(bufferBytes)
                            .arg(threads)
                            .arg(read.entries.size())
                            .arg(read.error)));
            }
        }
    }

    // A file that another program rewrites while it is read can give other lines each time a piece of it is
    // read. However much longer a piece grows between two reads, the entries are taken from what was read and
    // nothing is written past the list.
    void aPieceThatGrowsBetweenReadsGivesOnlyEntriesItHolds()
    {
        const auto version = [](size_t piece, int read) {
            QByteArray lines = piece == 0 ? "#EXTM3U\n" : "";
            for (int entry = 0; entry < 2 + 40 * read; ++entry)
                lines += "#EXTINF:-1,P" + QByteArray::number(qulonglong(piece)) + "E" + QByteArray::number(entry)
                    + "\nhttp://h/" + QByteArray::number(qulonglong(piece)) + "/" + QByteArray::number(entry) + "\n";
            return lines;
        };
        for (const int threads : { 1, 3 }) {
            std::vector<std::atomic<int>> reads(4);
            const M3uPiecesRead read = readM3uPieces(4, threads, [&](size_t i, QByteArray& buffer) {
                buffer = version(i, reads[i]++);
                return QByteArrayView(buffer);
            });
            QVERIFY(read.validUtf8);
            QCOMPARE(read.header, M3uLineReader::Header::found);
            QVERIFY(read.entries.size() <= 4 * 2);
            for (const M3uEntry& entry : read.entries)
                QCOMPARE(entry.url, "http://h/" + entry.title.sliced(1).replace(u'E', u'/'));
        }
    }

    // A piece that cannot be read the second time (a disk error in the middle of the file) fails the whole
    // reading with its error, whether it is the first piece, one in the middle or the last, while the pieces
    // before it have made their entries: those are given up whole (a leak check sees any left behind).
    void aPieceThatFailsOnItsSecondReadFailsTheReading()
    {
        for (const int threads : { 1, 3 }) {
            for (const size_t failing : { size_t(0), size_t(2), size_t(5) }) {
                std::vector<std::atomic<int>> reads(6);
                const Outcome read = outcomeOf([&] {
                    return readM3uPieces(6, threads, [&](size_t i, QByteArray& buffer) {
                        if (reads[i]++ == 1 && i == failing)
                            throw AppException(QStringLiteral("Input/output error"));
                        buffer = i == 0 ? "#EXTM3U\n" : "";
                        for (int entry = 0; entry < 50; ++entry)
                            buffer += "#EXTINF:-1 group-title=\"G\",E" + QByteArray::number(entry) + "\nhttp://h/"
                                + QByteArray::number(qulonglong(i)) + "/" + QByteArray::number(entry) + "\n";
                        return QByteArrayView(buffer);
                    }).entries;
                });
                QCOMPARE(read.error, QStringLiteral("Input/output error"));
                QVERIFY(read.entries.isEmpty());
            }
        }
    }

    void missingFileGivesItsError()
    {
        QTemporaryDir dir;
        const Outcome read = outcomeOf([&] { return readM3uFile(dir.filePath(QStringLiteral("none.m3u"))); });
        QVERIFY(read.entries.isEmpty());
        QVERIFY(!read.error.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestM3uFile)
#include "tst_M3uFile.moc"
