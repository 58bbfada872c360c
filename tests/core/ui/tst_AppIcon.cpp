#include "core/ui/AppIcon.h"

#include <QImage>
#include <QPainter>
#include <QtTest>

namespace {

// The share of pixels an icon covers, and how the cover splits between its left and right halves.
struct Ink
{
    int left = 0;
    int right = 0;
    int total() const { return left + right; }
};

Ink inkOf(const QImage& image)
{
    Ink ink;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) > 128)
                (x < image.width() / 2 ? ink.left : ink.right) += 1;
        }
    }
    return ink;
}

QImage drawn(AppIcon icon, Qt::LayoutDirection direction, int size = 48)
{
    IconView view(icon, size, Qt::white);
    view.setLayoutDirection(direction);
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    view.render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
    return image;
}

QImage painted(AppIcon icon, Qt::LayoutDirection direction, int size = 48)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setLayoutDirection(direction);
    AppIcons::paint(painter, icon, QRectF(0, 0, size, size), Qt::white);
    return image;
}

} // namespace

class AppIconTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Every icon of the kit has a drawing: a name without its picture would show an empty square.
    void everyIconDrawsSomething()
    {
        for (int i = int(AppIcon::addCircle); i <= int(AppIcon::volumeUp); ++i) {
            const auto icon = AppIcon(i);
            const QPixmap pixmap = AppIcons::pixmap(icon, 32, Qt::white);
            QCOMPARE(pixmap.size(), QSize(32, 32));
            QVERIFY2(inkOf(pixmap.toImage()).total() > 8, qPrintable(QString::number(i)));
        }
    }

    // The colour asked for is the colour drawn, whatever the drawing's own.
    void iconsTakeTheColourAskedFor()
    {
        const QImage image = AppIcons::pixmap(AppIcon::play, 32, QColor(0xff, 0x40, 0x20)).toImage();
        const QPoint centre(16, 16);
        QCOMPARE(QColor(image.pixel(centre)).rgb(), QColor(0xff, 0x40, 0x20).rgb());
    }

    void anIconDrawnAheadIsTheOneDrawnOnTheSpot_data()
    {
        QTest::addColumn<AppIcon>("icon");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("live TV in white") << AppIcon::liveTv << QColor(Qt::white);
        QTest::newRow("search in a see-through teal") << AppIcon::search << QColor(20, 200, 180, 160);
        QTest::newRow("back arrow in red") << AppIcon::arrowBack << QColor(0xff, 0x40, 0x20);
    }

    // A view made ahead of its first paint has its icon drawn meanwhile off the event loop; the icon it then shows
    // is pixel for pixel the one drawn when asked for on the spot (the same pixels, once at half the size on a
    // screen of twice the density).
    void anIconDrawnAheadIsTheOneDrawnOnTheSpot()
    {
        QFETCH(AppIcon, icon);
        QFETCH(QColor, colour);
        AppIcons::prepare(icon, 21, colour, 2.0);
        QImage ahead = AppIcons::pixmap(icon, 21, colour, 2.0).toImage();
        QCOMPARE(ahead.size(), QSize(42, 42));
        ahead.setDevicePixelRatio(1.0);
        const QImage onTheSpot = AppIcons::pixmap(icon, 42, colour, 1.0).toImage();
        QCOMPARE(ahead, onTheSpot);
    }

    void arrowsTurnRoundRightToLeft_data()
    {
        QTest::addColumn<AppIcon>("icon");
        QTest::addColumn<bool>("turns");
        QTest::newRow("back arrow") << AppIcon::arrowBack << true;
        QTest::newRow("forward arrow") << AppIcon::arrowForward << true;
        QTest::newRow("player's back chevron") << AppIcon::chevronBack << true;
        // Play is the direction time runs on a media control, not a way through the text.
        QTest::newRow("play") << AppIcon::play << false;
        QTest::newRow("skip next") << AppIcon::skipNext << false;
    }

    // Both ways of drawing (a widget and a delegate's painter) mirror the same icons.
    void arrowsTurnRoundRightToLeft()
    {
        QFETCH(AppIcon, icon);
        QFETCH(bool, turns);
        for (const auto draw : { &drawn, &painted }) {
            const Ink leftToRight = inkOf(draw(icon, Qt::LeftToRight, 48));
            const Ink rightToLeft = inkOf(draw(icon, Qt::RightToLeft, 48));
            QVERIFY(leftToRight.left != leftToRight.right);
            if (turns) {
                QCOMPARE(rightToLeft.left, leftToRight.right);
                QCOMPARE(rightToLeft.right, leftToRight.left);
            } else {
                QCOMPARE(rightToLeft.left, leftToRight.left);
                QCOMPARE(rightToLeft.right, leftToRight.right);
            }
        }
    }

    // A delegate's box need not be square: the icon is the largest square centred in it.
    void aPaintedIconIsCentredInItsBox()
    {
        QImage image(96, 32, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            AppIcons::paint(painter, AppIcon::close, QRectF(0, 0, 96, 32), Qt::white);
        }
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (qAlpha(image.pixel(x, y)) > 0)
                    QVERIFY2(x >= 32 && x < 64, qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
            }
        }
    }
};

QTEST_MAIN(AppIconTest)
#include "tst_AppIcon.moc"
