// The home's tiles: whatever their length, names stay inside the lines the tile gives them; the series' rating sits
// on the cover's corner where the page's lines end; every tile tells assistive technology the name it shows.
#include "core/records/LiveChannel.h"
#include "core/records/Movie.h"
#include "core/records/Series.h"
#include "core/ui/Theme.h"
#include "core/ui/controls/FocusableTile.h"
#include "shell/ui/kit/ElideLines.h"
#include "shell/ui/kit/HomeTiles.h"
#include "shell/ui/kit/PosterFace.h"
#include "support/WidgetTestHelpers.h"

#include <QAccessible>
#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QScopeGuard>
#include <QTest>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>

namespace {

// What a tile shows of its name: the lines, in which font, and the box they are drawn in.
struct ShownName
{
    QString lines;
    QFont font;
    QRect box;
};

std::optional<ShownName> shownNameOf(QWidget* tile, const QString& name)
{
    if (auto* face = tile->findChild<PosterFace*>())
        return ShownName { face->shownName(), face->font(), face->nameBox() };
    for (ElidedLabel* label : tile->findChildren<ElidedLabel*>()) {
        if (label->text() == name)
            return ShownName { label->shownText(), label->font(), label->contentsRect() };
    }
    return std::nullopt;
}

std::unique_ptr<FocusableTile> tileOf(
    const QString& kind, const QString& name, const QString& rating = {}, HomeTiles::Tap onTap = [] {})
{
    if (kind == QLatin1String("movie")) {
        Movie movie;
        movie.name = name;
        return std::unique_ptr<FocusableTile>(HomeTiles::movie(movie, true, std::move(onTap)));
    }
    if (kind == QLatin1String("series")) {
        Series series;
        series.name = name;
        series.rating = rating;
        // A picture that is never fetched: no loader is set.
        series.cover = QStringLiteral("http://127.0.0.1:9/cover.png");
        return std::unique_ptr<FocusableTile>(HomeTiles::series(series, true, std::move(onTap)));
    }
    LiveChannel channel;
    channel.name = name;
    return std::unique_ptr<FocusableTile>(HomeTiles::live(channel, true, std::move(onTap)));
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
        QTest::newRow("series over three lines")
            << "series"
            << "The Extraordinarily Long Chronicles of the Northern Lighthouse Keepers Season Collection" << true;
        QTest::newRow("channel over three lines")
            << "live"
            << "UK - Sky Sports Premier League Extra Coverage HD FHD 4K Backup Feed Two" << true;
        QTest::newRow("short channel") << "live"
                                       << "BBC One" << false;
    }
    void namesStayInsideTheirLines()
    {
        QFETCH(QString, kind);
        QFETCH(QString, name);
        QFETCH(bool, cut);
        std::unique_ptr<FocusableTile> tile = tileOf(kind, name);
        tile->show();
        QVERIFY(QTest::qWaitForWindowExposed(tile.get()));
        const std::optional<ShownName> shown = shownNameOf(tile.get(), name);
        QVERIFY(shown);
        WidgetTest::saveScreenshot(
            tile.get(), QStringLiteral("home-tile-name-") + QString::fromLatin1(QTest::currentDataTag()));

        // Every line shown fits the box's width, and all of them its height: nothing is drawn outside it.
        const QFontMetrics metrics(shown->font);
        const QStringList lines = shown->lines.split(QLatin1Char('\n'));
        QVERIFY2(lines.size() <= 2, qPrintable(shown->lines));
        for (const QString& line : lines)
            QVERIFY2(metrics.horizontalAdvance(line) <= shown->box.width(), qPrintable(line));
        QVERIFY(metrics.lineSpacing() * int(lines.size()) <= shown->box.height());
        QCOMPARE(shown->lines.endsWith(QChar(0x2026)), cut);
        if (!cut)
            QCOMPARE(shown->lines, name);

        // The whole name, however it is cut on screen, is what the tile tells assistive technology.
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(tile.get());
        QVERIFY(accessible);
        QCOMPARE(accessible->text(QAccessible::Name), name);
    }

    // The tile's picture, badge and name are drawn over it: a click on any of them is the tile's, and so are Select
    // and Enter.
    void aPosterActsOnAClickAnywhereOnItAndOnItsKeys_data()
    {
        QTest::addColumn<QString>("where");
        QTest::newRow("picture") << "picture";
        QTest::newRow("rating") << "rating";
        QTest::newRow("name") << "name";
        QTest::newRow("Select") << "Select";
        QTest::newRow("Enter") << "Enter";
    }
    void aPosterActsOnAClickAnywhereOnItAndOnItsKeys()
    {
        QFETCH(QString, where);
        int taps = 0;
        std::unique_ptr<FocusableTile> tile
            = tileOf(QStringLiteral("series"), QStringLiteral("Storm"), QStringLiteral("7.46"), [&taps] { ++taps; });
        tile->show();
        QVERIFY(QTest::qWaitForWindowExposed(tile.get()));
        auto* face = tile->findChild<PosterFace*>();
        QVERIFY(face);
        QWidget* badge = nullptr;
        for (QWidget* child : face->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            if (child != face->picture())
                badge = child;
        }
        QVERIFY(badge);
        if (where == QLatin1String("Select") || where == QLatin1String("Enter")) {
            tile->setFocus();
            QTest::keyClick(tile.get(), where == QLatin1String("Enter") ? Qt::Key_Return : Qt::Key_Select);
        } else {
            const QPoint at = where == QLatin1String("picture") ? face->picture()->geometry().center()
                : where == QLatin1String("rating")              ? badge->geometry().center()
                                                                : face->nameBox().center();
            QWidget* under = face->childAt(at) ? face->childAt(at) : face;
            QTest::mouseClick(under, Qt::LeftButton, {}, under->mapFrom(face, at));
        }
        QCOMPARE(taps, 1);
    }

    void theRatingSitsOnTheCoversEndCorner_data()
    {
        QTest::addColumn<QString>("rating");
        QTest::addColumn<Qt::LayoutDirection>("direction");
        QTest::addColumn<QString>("badge");
        QTest::newRow("rated, left to right") << "7.46" << Qt::LeftToRight << QStringLiteral("★ 7.5");
        QTest::newRow("rated, right to left") << "7.46" << Qt::RightToLeft << QStringLiteral("★ 7.5");
        QTest::newRow("not a number") << "great" << Qt::LeftToRight << QStringLiteral("★ ");
        QTest::newRow("ten") << "10" << Qt::LeftToRight << QString();
        QTest::newRow("unrated") << "" << Qt::RightToLeft << QString();
    }
    void theRatingSitsOnTheCoversEndCorner()
    {
        QFETCH(QString, rating);
        QFETCH(Qt::LayoutDirection, direction);
        QFETCH(QString, badge);
        std::unique_ptr<FocusableTile> tile = tileOf(QStringLiteral("series"), QStringLiteral("Storm"), rating);
        tile->setLayoutDirection(direction);
        tile->show();
        QVERIFY(QTest::qWaitForWindowExposed(tile.get()));
        WidgetTest::saveScreenshot(
            tile.get(), QStringLiteral("home-tile-rating-") + QString::fromLatin1(QTest::currentDataTag()));
        auto* face = tile->findChild<PosterFace*>();
        QVERIFY(face);
        QCOMPARE(face->badgeText().value_or(QString()), badge);
        if (badge.isEmpty())
            return;

        // Over the picture, inside the cover's top corner on the side where the page's lines end.
        QWidget* shown = nullptr;
        for (QWidget* child : face->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            if (child != face->picture())
                shown = child;
        }
        QVERIFY(shown);
        QVERIFY(shown->isVisible());
        QCOMPARE(shown->y(), 0);
        const QRect cover = face->coverBox();
        QVERIFY(cover.contains(shown->geometry()));
        if (direction == Qt::LeftToRight)
            QCOMPARE(shown->geometry().right(), cover.right());
        else
            QCOMPARE(shown->x(), cover.x());
        const QList<QObject*> order = face->children();
        QVERIFY(order.indexOf(shown) > order.indexOf(face->picture()));
    }

    // The badge looks as its text "★ 7.5" looks drawn in the badge's font, in a box of the text's size (the star
    // from the font that has it), at the theme's scales.
    void theRatingBadgeLooksAsItsTextInTheBadgesFont_data()
    {
        QTest::addColumn<qreal>("scale");
        QTest::addColumn<QString>("rating");
        for (const qreal scale : { 1.0, 1.5, 2.0 }) {
            QTest::addRow("rated at %.1f", scale) << scale << "7.46";
            QTest::addRow("rated 0.5 at %.1f", scale) << scale << "0.5";
            QTest::addRow("not a number at %.1f", scale) << scale << "great";
        }
    }
    void theRatingBadgeLooksAsItsTextInTheBadgesFont()
    {
        QFETCH(qreal, scale);
        QFETCH(QString, rating);
        Theme::setScale(scale);
        const auto restore = qScopeGuard([] { Theme::setScale(1); });
        std::unique_ptr<FocusableTile> tile = tileOf(QStringLiteral("series"), QStringLiteral("Storm"), rating);
        tile->show();
        QVERIFY(QTest::qWaitForWindowExposed(tile.get()));
        auto* face = tile->findChild<PosterFace*>();
        QVERIFY(face && face->badgeText());
        const QString text = *face->badgeText();
        QWidget* badge = nullptr;
        for (QWidget* child : face->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            if (child != face->picture())
                badge = child;
        }
        QVERIFY(badge);

        QImage drawn(badge->size(), QImage::Format_ARGB32_Premultiplied);
        drawn.fill(Qt::black);
        badge->render(&drawn, QPoint(), QRegion(), QWidget::DrawChildren);
        // The same box, its text drawn by the painter: the box's own colour under a line of the text's size
        // centred in it.
        const QSize textSize = QFontMetrics(badge->font()).boundingRect(QRect(0, 0, 2000, 2000), 0, text).size();
        const QRect textBox(
            QPoint((badge->width() - textSize.width()) / 2, (badge->height() - textSize.height()) / 2), textSize);
        QImage expected = drawn.copy();
        {
            QPainter painter(&expected);
            painter.fillRect(textBox, drawn.pixelColor(badge->width() / 2, textBox.top() / 2));
            painter.setFont(badge->font());
            painter.setPen(theme().color.lightText);
            painter.drawText(textBox, Qt::AlignCenter | Qt::TextForceLeftToRight, text);
        }
        WidgetTest::saveScreenshot(
            tile.get(), QStringLiteral("home-tile-badge-") + QString::fromLatin1(QTest::currentDataTag()));
        int worst = 0;
        QPoint at;
        for (int y = 0; y < drawn.height(); ++y) {
            for (int x = 0; x < drawn.width(); ++x) {
                const QRgb a = drawn.pixel(x, y);
                const QRgb b = expected.pixel(x, y);
                const int difference = std::max(
                    { std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b)) });
                if (difference > worst) {
                    worst = difference;
                    at = QPoint(x, y);
                }
            }
        }
        // Edges smoothed a shade apart are the same picture; a star a pixel off or of another shape is not.
        QVERIFY2(worst <= 12,
            qPrintable(QStringLiteral("%1 apart at %2,%3 in %4x%5")
                           .arg(worst)
                           .arg(at.x())
                           .arg(at.y())
                           .arg(drawn.width())
                           .arg(drawn.height())));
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
