/*
 * Checks which language code, subtitle, multi-audio and VOST marks parseReleaseTags() reads from a
 * title. Each row is one title with all four expected results, so a mark that wrongly sets a
 * second flag is noticed too. Many rows come in pairs, one that matches and a near miss, and
 * together they fix the limits of the matching.
 */
#include "playback/tracks/ReleaseTags.h"

#include <QTest>

using OptionalText = std::optional<QString>;
// Makes the optional usable as a table column. An empty one means that no language was found,
// which is not the same as an empty text.
Q_DECLARE_METATYPE(OptionalText)

class TestReleaseTags : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void readsTitles_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<OptionalText>("language");
        QTest::addColumn<bool>("hasSubtitles");
        QTest::addColumn<bool>("multiAudio");
        QTest::addColumn<bool>("vost");
        const OptionalText none;

        QTest::newRow("empty") << "" << none << false << false << false;
        QTest::newRow("prefix code") << "FR - The Movie" << OptionalText("FR") << false << false << false;
        QTest::newRow("prefix without blanks") << "AR-News" << OptionalText("AR") << false << false << false;
        // Codes count only in capitals, whereas the VOST and MULTI marks below are found in any
        // case.
        QTest::newRow("prefix in lower case") << "fr - The Movie" << none << false << false << false;
        QTest::newRow("prefix not a code") << "XY - The Movie" << none << false << false << false;
        QTest::newRow("EN is a prefix code") << "EN - The Movie" << OptionalText("EN") << false << false << false;
        // EN is accepted in front but not at the end, so the place decides as well as the code.
        QTest::newRow("EN is no suffix code") << "The Movie EN" << none << false << false << false;
        QTest::newRow("pair suffix") << "The Movie AR-FR" << OptionalText("AR/FR") << false << false << false;
        // EN is no suffix code, so EN-FR cannot be read as a pair like AR-FR, which gives "AR/FR".
        // The last code is then tried alone and gives FR.
        QTest::newRow("pair fails, single takes the second")
            << "The Movie EN-FR" << OptionalText("FR") << false << false << false;
        // Two capitals at the end are not enough: sequel numbers such as II and IV must not be
        // taken for languages.
        QTest::newRow("roman numeral II") << "Rocky II" << none << false << false << false;
        QTest::newRow("roman numeral IV") << "Rocky IV" << none << false << false << false;
        QTest::newRow("suffix before release tag")
            << "The Movie DE 1080p" << OptionalText("DE") << false << false << false;
        // The same DE before a release tag is found when blanks surround it, but not between dots.
        // An underscore does separate, as the next row shows.
        QTest::newRow("dot is no separator") << "The.Movie.DE.HEVC" << none << false << false << false;
        QTest::newRow("TB suffix") << "Film_TB" << OptionalText("TB") << false << false << false;
        QTest::newRow("suffix after trailing dots") << "Film FR..." << OptionalText("FR") << false << false << false;
        QTest::newRow("prefix wins over suffix") << "ES - Film FR" << OptionalText("ES") << false << false << false;
        // The FR at the end of the tag is not reported as a language. The tag sets both the
        // subtitle and the vost flag, while the sub markers further down set only the first.
        QTest::newRow("VOSTFR tag") << "The Movie VOSTFR" << none << true << false << true;
        QTest::newRow("vost in lower case") << "the movie vost" << none << true << false << true;
        QTest::newRow("msub marker") << "The Movie_msub" << none << true << false << false;
        QTest::newRow("sub marker after !") << "The Movie!sub" << none << true << false << false;
        QTest::newRow("MULTI any case") << "The Movie Multi 1080p" << none << false << true << false;
        // The flag and the language are found independently, so one title can carry both.
        QTest::newRow("MULTI with suffix") << "The Movie MULTI FR" << OptionalText("FR") << false << true << false;
        QTest::newRow("code inside a word") << "The FRench Movie" << none << false << false << false;
    }

    void readsTitles()
    {
        QFETCH(QString, title);
        QFETCH(OptionalText, language);
        QFETCH(bool, hasSubtitles);
        QFETCH(bool, multiAudio);
        QFETCH(bool, vost);
        // One call fills all four fields, which are then compared one by one, so a failure names
        // the field that differs.
        const ReleaseTags tags = parseReleaseTags(title);
        QCOMPARE(tags.language, language);
        QCOMPARE(tags.hasSubtitles, hasSubtitles);
        QCOMPARE(tags.multiAudio, multiAudio);
        QCOMPARE(tags.vost, vost);
    }
};

QTEST_GUILESS_MAIN(TestReleaseTags)
#include "tst_ReleaseTags.moc"
