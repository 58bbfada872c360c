// The content-advisory views: the details row (badge, concern chips, notes), the sheet's groups, and the movie
// panel's badge and highlighted groups, from the edge cases users meet. Screenshots of the row and the panel.

#include "core/ui/AppStyles.h"
#include "core/ui/window/AppWindow.h"
#include "enrichment/AdvisoryGroups.h"
#include "enrichment/ui/AdvisoryPanel.h"
#include "enrichment/ui/AdvisoryRow.h"
#include "support/WidgetTestHelpers.h"

#include <QVBoxLayout>
#include <QtTest>

// The test table stores its values in QVariant, so the optional type has to be declared before it
// can be a column in rowAndPanel_data().
Q_DECLARE_METATYPE(std::optional<ContentAdvisory>)

namespace {

// Without a fourth argument there are no votes against, so one yes vote is enough to confirm the
// topic.
AdvisoryTopic topic(const QString& category, const QString& description, int yes, int no = 0)
{
    return AdvisoryTopic { category, description, yes, no };
}

// The number of answered topics is given separately from the warnings, because a title with no
// warnings reads differently depending on how many topics were answered. An item id of 0 is used
// for a title that is not known.
ContentAdvisory advisory(QList<AdvisoryTopic> warnings, int answered, qint64 itemId = 12)
{
    ContentAdvisory result;
    result.title = QStringLiteral("A Title");
    result.itemId = itemId;
    result.warnings = std::move(warnings);
    result.answeredTopics = answered;
    return result;
}

// The defaults show the advisory without highlighting anything, so a test names only what it
// changes.
ContentWarningSettings settings(ContentFilterMode mode = ContentFilterMode::off, bool show = true)
{
    ContentWarningSettings value;
    value.show = show;
    value.mode = mode;
    return value;
}

} // namespace

class AdvisoryPanelsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // With animations scaled to 0, the sheet and the dialog do not spend time moving, and
    // screenshots catch their final state.
    void initTestCase() { AppStyles::setAnimationScale(0); }

    void rowAndPanel_data()
    {
        QTest::addColumn<std::optional<ContentAdvisory>>("given");
        QTest::addColumn<QString>("certification");
        QTest::addColumn<QStringList>("row");
        QTest::addColumn<QString>("rowNote");
        QTest::addColumn<QString>("panelBadge");
        QTest::addColumn<QStringList>("panelGroups");

        // With neither an advisory nor a certification, the row has no chips and shows its note
        // instead, and the panel's badge stays empty.
        QTest::newRow("nothing known") << std::optional<ContentAdvisory>() << "" << QStringList {}
                                       << "Content rating unavailable"
                                       << "" << QStringList {};
        // A certification is enough for chips, but there is still no advisory behind them, so the
        // row gets no tile to open the sheet with.
        QTest::newRow("certification only")
            << std::optional<ContentAdvisory>() << "PG-13" << QStringList { "PG-13", "No safety data" } << ""
            << "PG-13" << QStringList {};
        // An item id of 0 gives "No safety data" on the row, where a known title with too few
        // answers gives "Limited data".
        QTest::newRow("unknown title") << std::optional<ContentAdvisory>(advisory({}, 0, 0)) << ""
                                       << QStringList { "Not rated", "No safety data" } << ""
                                       << "No safety data" << QStringList {};
        // Whether the absence of warnings means anything depends on the answers: 25 answered
        // topics give "All Ages", while 19 in the next row leave the title unrated. The row then
        // says "Limited data", but the panel uses the same "No safety data" badge as for an
        // unknown title.
        QTest::newRow("family safe") << std::optional<ContentAdvisory>(advisory({}, 25)) << ""
                                     << QStringList { "All Ages", "Family Safe" } << ""
                                     << "All Ages" << QStringList {};
        QTest::newRow("limited data") << std::optional<ContentAdvisory>(advisory({}, 19)) << ""
                                      << QStringList { "Not rated", "Limited data" } << ""
                                      << "No safety data" << QStringList {};
        // Only 12 topics are answered, fewer than the 19 that count as limited data above, yet one
        // confirmed warning is enough for an age badge. The row names the category itself, and the
        // panel names the group it falls into.
        QTest::newRow("lgbtq") << std::optional<ContentAdvisory>(advisory({ topic("LGBTQ+", "A couple", 5) }, 12)) << ""
                               << QStringList { "16+", "LGBTQ+" } << ""
                               << "16+" << QStringList { "Romantic Content" };
        // Three votes against one confirm the topic, which raises the badge to "7+" and gives the
        // panel a group. The row still says "Family Safe", so the two views differ here on
        // purpose.
        QTest::newRow("religious only") << std::optional<ContentAdvisory>(
            advisory({ topic("Religious", "Prayers", 3, 1) }, 25))
                                        << "" << QStringList { "7+", "Family Safe" } << ""
                                        << "7+" << QStringList { "Mature Themes" };
        // The certification replaces the badge worked out from the topics, but the "Violence" chip
        // and group still come from the votes.
        QTest::newRow("certification wins the badge")
            << std::optional<ContentAdvisory>(advisory({ topic("Violence", "Knife fights", 9, 1) }, 44)) << "TV-MA"
            << QStringList { "TV-MA", "Violence" } << ""
            << "TV-MA" << QStringList { "Violence" };
        // Three against three is not a majority, so the warning is dropped and the title is
        // treated as one without warnings. Five answered topics are then too few to call it family
        // safe.
        QTest::newRow("tied votes are not confirmed")
            << std::optional<ContentAdvisory>(advisory({ topic("Violence", "A fight", 3, 3) }, 5)) << ""
            << QStringList { "Not rated", "Limited data" } << ""
            << "No safety data" << QStringList {};
    }
    void rowAndPanel()
    {
        QFETCH(std::optional<ContentAdvisory>, given);
        QFETCH(QString, certification);
        QFETCH(QStringList, row);
        QFETCH(QString, rowNote);
        QFETCH(QString, panelBadge);
        QFETCH(QStringList, panelGroups);
        AdvisoryRow advisoryRow;
        advisoryRow.setAdvisory(given, settings(), certification);
        QCOMPARE(advisoryRow.labels(), row);
        QCOMPARE(advisoryRow.note(), rowNote);
        // Only a row with an advisory opens the sheet.
        QCOMPARE(advisoryRow.tile() != nullptr, given.has_value());
        // The panel gets the same three inputs as the row, so each table row also records where
        // the two views word the same data differently.
        AdvisoryPanel panel;
        panel.setAdvisory(given, settings(), certification);
        QCOMPARE(panel.badge(), panelBadge);
        QCOMPARE(panel.groups(), panelGroups);
    }

    void settingOffTakesNoRoom()
    {
        AdvisoryRow row;
        // Both a confirmed warning and a certification are given here, so the setting has to win
        // over content that would otherwise be shown.
        row.setAdvisory(advisory({ topic("Violence", "x", 2) }, 30), settings(ContentFilterMode::off, false), "R");
        QVERIFY(row.isHidden());
        // Settings that are not there at all hide the row just as a switched-off setting does.
        row.setAdvisory(advisory({}, 30), std::nullopt, QString());
        QVERIFY(row.isHidden());
        AdvisoryPanel panel;
        panel.setAdvisory(advisory({ topic("Violence", "x", 2) }, 30), settings(ContentFilterMode::off, false), "R");
        QVERIFY(panel.isHidden());
    }

    void certificationColours_data()
    {
        QTest::addColumn<QString>("certification");
        QTest::addColumn<int>("rowTone");
        QTest::addColumn<int>("panelTone");
        using Tone = AdvisoryGroups::Tone;
        // The row and the panel take their colours from different functions, so each certification
        // lists both. They part at "15", which is orange on the row and grey on the panel, and
        // "pg" shows that case does not matter. Tones are stored as int, which needs no metatype
        // declaration.
        QTest::newRow("PG-13") << "PG-13" << int(Tone::orange) << int(Tone::orange);
        QTest::newRow("TV-MA") << "TV-MA" << int(Tone::red) << int(Tone::red);
        QTest::newRow("15") << "15" << int(Tone::orange) << int(Tone::grey);
        QTest::newRow("NR") << "NR" << int(Tone::grey) << int(Tone::grey);
        QTest::newRow("pg lower case") << "pg" << int(Tone::yellow) << int(Tone::yellow);
    }
    void certificationColours()
    {
        QFETCH(QString, certification);
        QFETCH(int, rowTone);
        QFETCH(int, panelTone);
        QCOMPARE(int(AdvisoryGroups::certificationTone(certification)), rowTone);
        QCOMPARE(int(AdvisoryGroups::certificationLabelTone(certification)), panelTone);
    }

    void agreementTexts()
    {
        QCOMPARE(AdvisoryGroups::agreementText(topic("Violence", "x", 7, 3)), QStringLiteral("70% agree  (10 votes)"));
        // 2 of 3 votes is 66.7 percent, which is rounded to 67 and not cut to 66.
        QCOMPARE(AdvisoryGroups::agreementText(topic("Violence", "x", 2, 1)), QStringLiteral("67% agree  (3 votes)"));
        // With no votes the total is 0, so the share must come out as 0% without a division by
        // zero.
        QCOMPARE(AdvisoryGroups::agreementText(topic("Violence", "x", 0, 0)), QStringLiteral("0% agree  (0 votes)"));
    }

    void groupsAndHighlights()
    {
        // Ten groups: the sheet lists eight, the panel shows all.
        QList<AdvisoryTopic> many { topic("Violence", "a", 1), topic("Sex", "b", 1), topic("Other", "nude", 1),
            topic("Addiction", "c", 1), topic("Abuse", "d", 1), topic("LGBTQ+", "e", 1), topic("Language", "slurs", 1),
            topic("Animal", "f", 1), topic("Photosensitive", "g", 1), topic("Gambling", "h", 1) };
        const ContentAdvisory ten = advisory(many, 40);
        // Ten topics make ten groups, so no two of these share one. That matters for "Sex" and the
        // "Other" topic described as "nude", which have to stay apart.
        QCOMPARE(AdvisoryGroups::groupTopics(ten).size(), 10);
        AdvisoryPanel panel;
        panel.setAdvisory(ten, settings(ContentFilterMode::kidSafe), QString());
        QCOMPARE(panel.groups().size(), 10);
        QVERIFY(panel.isHighlighted("Violence"));
        // The same panel is filled a second time, so this also checks that a highlight from the
        // earlier mode does not linger.
        panel.setAdvisory(ten, settings(ContentFilterMode::off), QString());
        QVERIFY(!panel.isHighlighted("Violence"));

        AppWindow window;
        auto* page = new QWidget;
        auto* column = new QVBoxLayout(page);
        auto* row = new AdvisoryRow;
        row->setAdvisory(ten, settings(), QStringLiteral("R"));
        // Adding the row to the layout makes the page its parent, so the page deletes it and the
        // test must not. The same goes for the panel below.
        column->addWidget(row);
        auto* shownPanel = new AdvisoryPanel;
        shownPanel->setAdvisory(ten, settings(ContentFilterMode::kidSafe), QString());
        column->addWidget(shownPanel);
        column->addStretch();
        window.navigator().replaceBase(page);
        QVERIFY(WidgetTest::showAndActivate(&window, QSize(700, 400)));
        // The badge takes one label, so more than 8 means at least eight chips beside it.
        QVERIFY(row->labels().size() > 8);
        WidgetTest::saveScreenshot(&window, QStringLiteral("advisory-row-and-panel"));
        // The task is held and not awaited, because the pop() that closes the sheet comes later in
        // this same function. The test polls for the sheet by its object name instead.
        QCoro::Task<> sheet = AdvisoryRow::showAdvisorySheet(page, ten);
        QTRY_VERIFY(window.findChild<QWidget*>("advisorySheet"));
        WidgetTest::saveScreenshot(&window, QStringLiteral("advisory-sheet"));
        window.navigator().pop();
        // Waits until the sheet is really gone before the dialog opens, so that the later
        // screenshot and pop() concern the dialog alone.
        QTRY_VERIFY(!window.findChild<QWidget*>("advisorySheet"));
        QCoro::Task<> dialog
            = AdvisoryPanel::showTopicDialog(page, "Violence", { topic("Violence", "Knife fights", 7, 3) });
        QTRY_VERIFY(window.findChild<QWidget*>("topicDialog"));
        WidgetTest::saveScreenshot(&window, QStringLiteral("advisory-topic-dialog"));
        window.navigator().pop();
    }
};

// These tests create widgets, which need the full QApplication this macro sets up.
QTEST_MAIN(AdvisoryPanelsTest)
#include "tst_AdvisoryPanels.moc"
