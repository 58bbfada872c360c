/*
 * Checks, without a network, how the votes on a topic turn into a confirmed warning, how the
 * confirmed warnings and the number of answers turn into an age label, and how the viewer's filter
 * mode decides what gets flagged. The title cleaning for advisory searches is tested here too.
 * Topics are built through one helper, and the table tests come in pairs: the slot ending in _data
 * fills the rows, and its partner runs once for each row and fetches the columns by name.
 */
#include "enrichment/ContentWarningSettings.h"
#include "enrichment/TitleCleaning.h"
#include "platform/PreferenceStore.h"

#include <QTest>

// Test columns travel as QVariant values, and the warnings column carries a list of this type. The
// macro specializes a template, so it has to stay outside the anonymous namespace.
Q_DECLARE_METATYPE(AdvisoryTopic)

namespace {

// The default of one yes and no no makes a topic confirmed, so a row that leaves the votes out
// tests the text matching alone.
AdvisoryTopic topic(const char* category, const char* description, qint64 yes = 1, qint64 no = 0)
{
    return { QString::fromUtf8(category), QString::fromUtf8(description), yes, no };
}

} // namespace

class TestContentAdvisory : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void confirmation()
    {
        // A majority is needed: 3 against 3 does not confirm, 1 against 0 does, and no votes at
        // all do not.
        QVERIFY(!topic("Violence", "", 3, 3).isConfirmed());
        QVERIFY(topic("Violence", "", 1, 0).isConfirmed());
        QVERIFY(!topic("Violence", "", 0, 0).isConfirmed());
        // Every topic test needs the votes too.
        QVERIFY(!topic("Violence", "", 3, 3).isViolence());
        // A category alone can decide, and so can a word in the description under "Other",
        // whatever its case.
        QVERIFY(topic("Bodily Harm", "").isViolence());
        QVERIFY(topic("Other", "Heavy DRINKING").isDrinking());
        QVERIFY(topic("Other", "racial slurs").isLanguage());
        QVERIFY(topic("Other", "A self-harm scene").isMentalHealth());
        // Category names are compared with their case, unlike description words: "sex" is not
        // "Sex".
        QVERIFY(!topic("sex", "").isSex());
    }

    void ageLabels_data()
    {
        QTest::addColumn<qint64>("itemId");
        QTest::addColumn<qint64>("answered");
        QTest::addColumn<QList<AdvisoryTopic>>("warnings");
        QTest::addColumn<QString>("label");
        // Item id 0 overrides the rest: a confirmed violence topic and 30 answers still give no
        // rating.
        QTest::newRow("unknown title") << qint64(0) << qint64(30) << QList { topic("Violence", "") } << "Not rated";
        // With no topics the number of answers decides. 25 are enough to call the title fit for
        // everyone, 19 are not.
        QTest::newRow("25 answered, nothing reported")
            << qint64(12) << qint64(25) << QList<AdvisoryTopic>() << "All Ages";
        QTest::newRow("19 answered, nothing reported")
            << qint64(12) << qint64(19) << QList<AdvisoryTopic>() << "Not rated";
        QTest::newRow("gore") << qint64(1) << qint64(1) << QList { topic("Bodily Harm", "Gore") } << "18+";
        // Two topics that give 16+ on their own, as the rows for romance and nudity show, give 18+
        // together.
        QTest::newRow("sex and nudity") << qint64(1) << qint64(1)
                                        << QList { topic("Sex", "A scene"), topic("Other", "nude swimming") } << "18+";
        QTest::newRow("abuse") << qint64(1) << qint64(1) << QList { topic("Abuse", "") } << "18+";
        QTest::newRow("romance only") << qint64(1) << qint64(1) << QList { topic("Sex", "A chaste romance") } << "16+";
        QTest::newRow("nudity only") << qint64(1) << qint64(1) << QList { topic("Other", "nude") } << "16+";
        QTest::newRow("LGBTQ+") << qint64(1) << qint64(1) << QList { topic("LGBTQ+", "") } << "16+";
        QTest::newRow("violence") << qint64(1) << qint64(1) << QList { topic("Violence", "") } << "13+";
        QTest::newRow("drinking") << qint64(1) << qint64(1) << QList { topic("Other", "drinks a lot") } << "13+";
        QTest::newRow("language") << qint64(1) << qint64(1) << QList { topic("Language", "") } << "7+";
        QTest::newRow("religious") << qint64(1) << qint64(1) << QList { topic("Religious", "") } << "7+";
        // A tied topic counts as not reported, so the 25 answers decide and the label is not 13+.
        QTest::newRow("unconfirmed violence, 25 answered")
            << qint64(1) << qint64(25) << QList { topic("Violence", "", 3, 3) } << "All Ages";
    }

    void ageLabels()
    {
        QFETCH(qint64, itemId);
        QFETCH(qint64, answered);
        QFETCH(QList<AdvisoryTopic>, warnings);
        QFETCH(QString, label);
        const ContentAdvisory advisory { QStringLiteral("T"), itemId, warnings, answered };
        QCOMPARE(advisory.ageBucket(), label);
    }

    void dataAndConfirmedTopics()
    {
        // Having data takes a known item and at least one topic or answer. The first has topics
        // and answers but item 0, the second an item and nothing else. The third has data although
        // its topic was voted down 0 to 2.
        const ContentAdvisory unknown { {}, 0, { topic("Sex", "") }, 5 };
        const ContentAdvisory empty { {}, 4, {}, 0 };
        const ContentAdvisory reported { {}, 4, { topic("Sex", "", 0, 2) }, 0 };
        QVERIFY(!unknown.hasData());
        QVERIFY(!empty.hasData());
        QVERIFY(reported.hasData());
        const ContentAdvisory mixed { {}, 4, { topic("Sex", "a", 0, 2), topic("Animal", "b"), topic("Religious", "c") },
            3 };
        // The first topic lost its vote 0 to 2 and drops out, which leaves two of the three.
        QCOMPARE(mixed.confirmedTopics().size(), 2);
        QVERIFY(mixed.hasAnimal());
        QVERIFY(mixed.hasReligious());
        QVERIFY(!mixed.hasGore());
    }

    void cleaningTitlesForAdvisories_data()
    {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("cleaned");
        QTest::newRow("year in brackets and a tag") << "Heat (1995) VOSTFR"
                                                    << "Heat";
        QTest::newRow("trailing year") << "Storm 1995"
                                       << "Storm";
        QTest::newRow("trailing single letter") << "Film A"
                                                << "Film";
        // The letters "vo" are replaced by a space even inside a word. The result looks odd but is
        // what the search sends, so a change here changes the requests.
        QTest::newRow("tags inside words") << "Devotion"
                                           << "De tion";
        QTest::newRow("country marker, stars, quality") << "|EN| ★ Up FHD"
                                                        << "Up";
        QTest::newRow("nothing left") << "|FR| HD"
                                      << "";
    }

    void cleaningTitlesForAdvisories()
    {
        QFETCH(QString, raw);
        QFETCH(QString, cleaned);
        QCOMPARE(cleanTitleForAdvisory(raw), cleaned);
    }

    void filterModes()
    {
        PreferenceStore preferences;
        // With nothing stored the filter is off and warnings are shown.
        QCOMPARE(ContentWarningSettings::load(preferences).mode, ContentFilterMode::off);
        QVERIFY(ContentWarningSettings::load(preferences).show);
        // A stored number outside the known modes still loads: 7 becomes custom and -1 becomes
        // off.
        preferences.setInt(QStringLiteral("content_warning_mode"), 7);
        QCOMPARE(ContentWarningSettings::load(preferences).mode, ContentFilterMode::custom);
        preferences.setInt(QStringLiteral("content_warning_mode"), -1);
        QCOMPARE(ContentWarningSettings::load(preferences).mode, ContentFilterMode::off);
        preferences.setInt(QStringLiteral("content_warning_mode"), 1);
        preferences.setBool(QStringLiteral("content_warning_show"), false);
        const ContentWarningSettings family = ContentWarningSettings::load(preferences);
        QVERIFY(!family.show);
        QCOMPARE(contentFilterModeText(family.mode), QStringLiteral("ContentFilterMode.family"));
        QVERIFY(!family.flags(topic("Violence", "")));
        // This topic has no votes and is flagged all the same, so flags() does not wait for
        // confirmation as isViolence() and its like do.
        QVERIFY(family.flags(topic("Other", "Nude scenes", 0, 0)));
        QVERIFY(family.flags(topic("Language", "")));

        ContentWarningSettings kidSafe { true, ContentFilterMode::kidSafe, {} };
        // Violence passes under family but is flagged here, while a religious topic still passes.
        QVERIFY(kidSafe.flags(topic("Violence", "")));
        QVERIFY(kidSafe.flags(topic("Other", "gore")));
        QVERIFY(!kidSafe.flags(topic("Religious", "")));
        ContentWarningSettings custom { true, ContentFilterMode::custom, { QStringLiteral("Animal") } };
        QVERIFY(custom.flags(topic("Animal", "")));
        QVERIFY(!custom.flags(topic("Sex", "")));
        // The list of categories counts under custom; with the mode off, the same list flags
        // nothing.
        ContentWarningSettings off { true, ContentFilterMode::off, { QStringLiteral("Animal") } };
        QVERIFY(!off.flags(topic("Animal", "")));
    }
};

// A QCoreApplication is enough because nothing is drawn. The .moc include after it is needed since
// the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestContentAdvisory)
#include "tst_ContentAdvisory.moc"
