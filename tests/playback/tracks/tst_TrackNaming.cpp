/*
 * Checks the texts that name audio and subtitle tracks, from a single name up to whole lists of
 * rows. A name is built from language and title, and falls back on the kind of track and its
 * position when neither is usable. Titles that look like advertising are dropped, which can leave
 * two tracks with the same name, so the list functions number duplicates afterwards. The label of
 * the audio in use follows a simpler rule and keeps the title as written.
 */
#include "playback/tracks/TrackNaming.h"

#include <QTest>

using OptionalText = std::optional<QString>;
// Data columns are stored in QVariant, so the optional text has to be known to Qt's meta-type
// system before addColumn and QFETCH can use it.
Q_DECLARE_METATYPE(OptionalText)

namespace {
// A middle dot with a blank on each side, the separator between the language and the detail after
// it.
const QString dot = QString::fromUtf8(" \xC2\xB7 ");

TrackDescription track(const QString& id, OptionalText title, OptionalText language)
{
    return { id, std::move(title), std::move(language) };
}
} // namespace

class TestTrackNaming : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void namesOneTrack_data()
    {
        QTest::addColumn<OptionalText>("title");
        QTest::addColumn<OptionalText>("language");
        QTest::addColumn<QString>("id");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("kindWord");
        QTest::addColumn<QString>("expected");
        // An absent value, which is not the same as a present but empty text.
        const OptionalText none;
        const QString audio = QStringLiteral("Audio");
        const QString subtitle = QStringLiteral("Subtitle");

        QTest::newRow("French release tag")
            << OptionalText("vff") << OptionalText("fre") << "2" << 2 << audio << "French" + dot + "French (France)";
        // The tag is recognised despite its capitals and the blanks around it. Without a language,
        // its text stands alone.
        QTest::newRow("tag in capitals") << OptionalText(" VOSTFR ") << none << "3" << 0 << subtitle
                                         << "Original + French subs";
        // The literal is split after \xA9 because b, e and c are hexadecimal digits and would
        // otherwise be read as part of the escape.
        QTest::newRow("Quebec") << OptionalText("vfq") << OptionalText("fra") << "1" << 1 << audio
                                << "French" + dot
                + QString::fromUtf8("French (Qu\xC3\xA9"
                                    "bec)");
        QTest::newRow("role SDH") << OptionalText("SDH") << OptionalText("eng") << "1" << 0 << subtitle
                                  << "English" + dot + "SDH";
        // The role is found inside a longer title, and the rest of the title is left out.
        QTest::newRow("role forced") << OptionalText("Forced (signs)") << OptionalText("eng") << "1" << 0 << subtitle
                                     << "English" + dot + "Forced";
        QTest::newRow("role commentary") << OptionalText("Director's Commentary") << none << "4" << 3 << audio
                                         << "Commentary";
        QTest::newRow("role described") << OptionalText("Audio desc") << OptionalText("en") << "2" << 1 << audio
                                        << "English" + dot + "Described";
        // The comparison with the language name ignores case; otherwise the label would read
        // "English" followed by "english".
        QTest::newRow("title equal to the name")
            << OptionalText("english") << OptionalText("eng") << "1" << 0 << audio << "English";
        QTest::newRow("plain title") << OptionalText("Stereo") << OptionalText("eng") << "1" << 0 << audio
                                     << "English" + dot + "Stereo";
        QTest::newRow("spam title dropped") << OptionalText("www.example.com - GalaxyRG release") << OptionalText("ger")
                                            << "3" << 2 << audio << "German";
        // The id "auto" yields "Default", where position 0 would have given "Audio 1".
        QTest::newRow("title auto is unusable") << OptionalText("auto") << none << "auto" << 0 << audio << "Default";
        // The index counts from 0 and the shown number from 1, so index 1 becomes "Audio 2".
        QTest::newRow("nothing, audio") << none << none << "2" << 1 << audio << "Audio 2";
        QTest::newRow("unlisted code as reported") << none << OptionalText("pob") << "1" << 0 << subtitle << "pob";
        // A code outside the table is returned untouched, including its leading blank, whereas a
        // listed code is found after trimming and without regard to case.
        QTest::newRow("unlisted code keeps its case") << none << OptionalText(" PoB") << "1" << 0 << subtitle << " PoB";
        QTest::newRow("und is no name") << none << OptionalText("und") << "1" << 0 << subtitle << "Subtitle 1";
        QTest::newRow("unk is no name") << none << OptionalText("UNK ") << "5" << 4 << subtitle << "Subtitle 5";
        QTest::newRow("listed code trimmed") << none << OptionalText(" Fre ") << "1" << 0 << audio << "French";
        QTest::newRow("title without language") << OptionalText("Main") << none << "1" << 0 << audio << "Main";
    }

    void namesOneTrack()
    {
        QFETCH(OptionalText, title);
        QFETCH(OptionalText, language);
        QFETCH(QString, id);
        QFETCH(int, index);
        QFETCH(QString, kindWord);
        QFETCH(QString, expected);
        QCOMPARE(trackDisplayName(title, language, id, index, kindWord), expected);
    }

    void spamTitles_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("spam");
        // With a dash the limit lies between 28 and 29 characters: 12 + 3 + 13 passes, and one
        // more letter makes it spam.
        QTest::newRow("28 with dash") << "Aaaaaaaaaaaa - Bbbbbbbbbbbbb" << false;
        QTest::newRow("29 with dash") << "Aaaaaaaaaaaa - Bbbbbbbbbbbbbb" << true;
        QTest::newRow("30 ending in !") << "Aaaaaaaaaaaaaaaaaaaaaaaaaaaaa!" << true;
        QTest::newRow("30 plain") << "Aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa" << false;
        // The raw text has 32 characters. Only after trimming does it come down to the 28 that are
        // still allowed with a dash.
        QTest::newRow("blanks trimmed first") << "  Aaaaaaaaaaaa - Bbbbbbbbbbbbb  " << false;
        QTest::newRow("site") << "www.tracks" << true;
        QTest::newRow("domain") << "subs.io" << true;
        QTest::newRow("messaging link") << "t.me/channel" << true;
        QTest::newRow("at sign") << "@uploader" << true;
        QTest::newRow("release group word") << "YTS" << true;
        // A group name counts only as a word of its own, so the letters "yts" at the end of
        // another word do no harm.
        QTest::newRow("group inside a word") << "Mayts" << false;
        QTest::newRow("ordinary") << "Commentary" << false;
    }

    void spamTitles()
    {
        QFETCH(QString, title);
        QFETCH(bool, spam);
        // Guards the data itself: each title stays within 30 characters once trimmed, so no row
        // covers what happens to longer ones.
        QCOMPARE(title.trimmed().size() <= 30, true);
        QCOMPARE(isSpamTrackTitle(title), spam);
    }

    void numbersDuplicates()
    {
        // The first of several equal labels is numbered as well, and a label that occurs once
        // stays plain. Order and length of the list are kept, so a label still belongs to the
        // track at its index.
        QCOMPARE(numberDuplicateLabels({ "English", "French", "English" }),
            QStringList({ "English (1)", "French", "English (2)" }));
        QCOMPARE(numberDuplicateLabels({}), QStringList());
        QCOMPARE(numberDuplicateLabels({ "A", "A", "A" }), QStringList({ "A (1)", "A (2)", "A (3)" }));
    }

    void labelsTheListsOfTheTestMovie()
    {
        // The tracks the generated movie carries, as the player reports them.
        const QList<TrackDescription> audio = { TrackDescription::automatic(), TrackDescription::none(),
            track("1", {}, "eng"), track("2", "vff", "fre"), track("3", "www.example.com - GalaxyRG release", "eng") };
        const LabelledTracks audioRows = labelAudioTracks(audio);
        // The third track's title is spam, which leaves plain "English" for tracks 1 and 3, and
        // these are then numbered.
        QCOMPARE(audioRows.labels,
            QStringList({ "Default", "English (1)", "French" + dot + "French (France)", "English (2)" }));
        // Five entries become four rows, because the entry for no track is left out. The tracks
        // are filtered along with the labels, so row 2 is the track with id "2".
        QCOMPARE(audioRows.tracks.size(), 4);
        QCOMPARE(audioRows.tracks.at(2).id, QStringLiteral("2"));

        const QList<TrackDescription> subtitles = { TrackDescription::automatic(), TrackDescription::none(),
            track("1", "SDH", "eng"), track("2", {}, "fre"), track("3", {}, "und") };
        const LabelledTracks subtitleRows = labelSubtitleTracks(subtitles);
        // "und" is named by its position in the shown list, which has no automatic entry.
        QCOMPARE(subtitleRows.labels, QStringList({ "English" + dot + "SDH", "French", "Subtitle 3" }));
    }

    void labelsTheAudioInUse()
    {
        const QList<TrackDescription> audio = { TrackDescription::automatic(), TrackDescription::none(),
            track("1", {}, "eng"), track("2", "vff", "fre"), track("3", "English", "eng"), track("4", "Main", "und") };
        // Here language and title are joined by a blank and the tag "vff" is not translated,
        // unlike in the list rows.
        QCOMPARE(currentAudioLabel(audio, audio.at(3)), QStringLiteral("French vff"));
        QCOMPARE(currentAudioLabel(audio, audio.at(2)), QStringLiteral("English"));
        // The title equal to the name is not repeated.
        QCOMPARE(currentAudioLabel(audio, audio.at(4)), QStringLiteral("English"));
        // Codes outside the table show as they are.
        QCOMPARE(currentAudioLabel(audio, audio.at(5)), QStringLiteral("und Main"));
        // An unknown current entry falls back on the first one: the automatic entry, which has no name.
        QCOMPARE(currentAudioLabel(audio, track("9", {}, {})), QString());
        QCOMPARE(currentAudioLabel({ TrackDescription::none() }, TrackDescription::none()), QString());
        // Without a language the title stands alone, with no blank in front of it.
        QCOMPARE(currentAudioLabel({ track("1", "Stereo", {}) }, track("1", "Stereo", {})), QStringLiteral("Stereo"));
    }
};

QTEST_GUILESS_MAIN(TestTrackNaming)
#include "tst_TrackNaming.moc"
