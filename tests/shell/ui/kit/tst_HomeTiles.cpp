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
#include <QPainter>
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

    // A quick tile's label on an Arabic page: the letters come from a fallback font whose dots under a letter
    // reach below the theme font's descent and whose hamza reaches above its ascent. The label keeps every row
    // of that ink, at both sizes of the tile.
    void quickTileLabelsKeepTheirInk_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("wide");
        const std::pair<const char*, QString> labels[] = { { "live", QStringLiteral("البث المباشر") },
            { "films", QStringLiteral("أفلام") }, { "guide", QStringLiteral("الدليل") },
            { "search", QStringLiteral("بحث") }, { "english", QStringLiteral("Live TV") } };
        for (const bool wide : { false, true }) {
            for (const auto& [tag, label] : labels)
                QTest::addRow("%s-%s", tag, wide ? "wide" : "narrow") << label << wide;
        }
    }
    void quickTileLabelsKeepTheirInk()
    {
        QFETCH(QString, label);
        QFETCH(bool, wide);
        std::unique_ptr<FocusableTile> tile(HomeTiles::quick(label, AppIcon::search, Qt::white, wide, [] {}));
        tile->setLayoutDirection(label.at(0).script() == QChar::Script_Arabic ? Qt::RightToLeft : Qt::LeftToRight);
        tile->show();
        QVERIFY(QTest::qWaitForWindowExposed(tile.get()));
        QLabel* shown = nullptr;
        for (QLabel* candidate : tile->findChildren<QLabel*>()) {
            if (candidate->text() == label)
                shown = candidate;
        }
        QVERIFY(shown);
        WidgetTest::saveScreenshot(
            tile.get(), QStringLiteral("home-quick-tile-") + QString::fromLatin1(QTest::currentDataTag()));

        // The ink as the label draws it, and as the same text draws with room all round: the same size.
        const auto inkSize = [](const QImage& image) {
            QRect ink;
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    if (qAlpha(image.pixel(x, y)) > 40)
                        ink |= QRect(x, y, 1, 1);
                }
            }
            return ink.size();
        };
        QImage drawn(shown->size(), QImage::Format_ARGB32_Premultiplied);
        drawn.fill(Qt::transparent);
        shown->render(&drawn, QPoint(), QRegion(), QWidget::DrawChildren);
        QImage free(shown->width() + 40, shown->height() + 40, QImage::Format_ARGB32_Premultiplied);
        free.fill(Qt::transparent);
        {
            QPainter painter(&free);
            painter.setFont(shown->font());
            painter.setPen(Qt::white);
            painter.setLayoutDirection(shown->layoutDirection());
            painter.drawText(free.rect(), Qt::AlignCenter, label);
        }
        QCOMPARE(inkSize(drawn), inkSize(free));
    }
};

QTEST_MAIN(TestHomeTiles)
#include "tst_HomeTiles.moc"
