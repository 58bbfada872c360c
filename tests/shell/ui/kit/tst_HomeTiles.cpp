// The names on the home's tiles: whatever their length, they stay inside the lines the tile gives them.
#include "core/records/LiveChannel.h"
#include "core/records/Movie.h"
#include "core/ui/Theme.h"
#include "core/ui/controls/FocusableTile.h"
#include "shell/ui/kit/HomeTiles.h"
#include "support/WidgetTestHelpers.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QTest>

#include <memory>

namespace {

// The tile's name label: the one that holds the whole name as its tool tip.
QLabel* nameOf(QWidget* tile, const QString& name)
{
    for (QLabel* label : tile->findChildren<QLabel*>()) {
        if (label->toolTip() == name)
            return label;
    }
    return nullptr;
}

} // namespace

class TestHomeTiles : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { Theme::install(*qApp); }

    void namesStayInsideTheirLines_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("cut");
        QTest::newRow("short movie") << "movie"
                                     << "Heat" << false;
        QTest::newRow("movie over three lines")
            << "movie"
            << "RO - News Network 149994, Partie 2 VOSTFR MULTI [4K] (2019) Director's Cut" << true;
        QTest::newRow("one long word") << "movie" << QString(60, QLatin1Char('W')) << true;
        QTest::newRow("channel over three lines")
            << "live"
            << "UK - Sky Sports Premier League Extra Coverage HD FHD 4K Backup Feed Two" << true;
    }
    void namesStayInsideTheirLines()
    {
        QFETCH(QString, kind);
        QFETCH(QString, name);
        QFETCH(bool, cut);
        std::unique_ptr<FocusableTile> tile;
        if (kind == QLatin1String("movie")) {
            Movie movie;
            movie.name = name;
            tile.reset(HomeTiles::movie(movie, true, [] {}));
        } else {
            LiveChannel channel;
            channel.name = name;
            tile.reset(HomeTiles::live(channel, true, [] {}));
        }
        tile->show();
        QVERIFY(QTest::qWaitForWindowExposed(tile.get()));
        QLabel* label = nameOf(tile.get(), name);
        QVERIFY(label);
        WidgetTest::saveScreenshot(
            tile.get(), QStringLiteral("home-tile-name-") + QString::fromLatin1(QTest::currentDataTag()));

        // Every line shown fits the label's width, and all of them its height: nothing is drawn outside it.
        const QFontMetrics metrics(label->font());
        const QStringList lines = label->text().split(QLatin1Char('\n'));
        QVERIFY2(lines.size() <= 2, qPrintable(label->text()));
        for (const QString& line : lines)
            QVERIFY2(metrics.horizontalAdvance(line) <= label->contentsRect().width(), qPrintable(line));
        QVERIFY(metrics.lineSpacing() * int(lines.size()) <= label->contentsRect().height());
        QCOMPARE(label->text().endsWith(QChar(0x2026)), cut);
        if (!cut)
            QCOMPARE(label->text(), name);
    }
};

QTEST_MAIN(TestHomeTiles)
#include "tst_HomeTiles.moc"
