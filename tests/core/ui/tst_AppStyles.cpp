/*
 * Checks how box shadows are painted by comparing pixels: what AppStyles::paintShadows draws is
 * set against a slow reference built by path subtraction, over a table of colours, offsets, blurs,
 * spreads and corner radii. Both images start from the same transparent canvas, so the alpha of a
 * pixel alone tells how much shadow landed there. Inside the box the painted alpha must be zero,
 * and elsewhere it may stray from the reference by a small tolerance that is wider along the
 * outline.
 */
#include "core/ui/AppStyles.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QtTest>

#include <algorithm>

Q_DECLARE_METATYPE(BoxShadow)

namespace {

const QRectF kBox(40, 40, 120, 80);

QImage blank()
{
    QImage image(200, 160, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// The shadow as its description says, the slow way: each ring with the box cut out of it.
QImage expected(const QRectF& box, qreal radius, const BoxShadow& shadow)
{
    QImage image = blank();
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QRectF base
        = box.translated(shadow.offset).adjusted(-shadow.spread, -shadow.spread, shadow.spread, shadow.spread);
    // A blur of 24 gives 12 rings, each with a twelfth of the alpha and growing by 12, 11 and so
    // on down to 1, so they pile up towards the box. A blur below 2 would truncate to no rings,
    // and the minimum of one keeps the divisions below defined.
    const int rings = std::max(1, static_cast<int>(shadow.blur / 2));
    QColor ring = shadow.color;
    ring.setAlphaF(shadow.color.alphaF() / rings);
    painter.setBrush(ring);
    QPainterPath inner;
    inner.addRoundedRect(box, radius, radius);
    for (int i = rings; i >= 1; --i) {
        const qreal grow = shadow.blur / 2 * i / rings;
        QPainterPath path;
        path.addRoundedRect(base.adjusted(-grow, -grow, grow, grow), radius + grow, radius + grow);
        painter.drawPath(path.subtracted(inner));
    }
    return image;
}

QImage drawn(const QRectF& box, qreal radius, const BoxShadow& shadow)
{
    QImage image = blank();
    QPainter painter(&image);
    AppStyles::paintShadows(painter, box, radius, { shadow });
    return image;
}

} // namespace

class AppStylesTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void shadowsShowAroundTheBoxOnly_data()
    {
        QTest::addColumn<qreal>("radius");
        QTest::addColumn<BoxShadow>("shadow");
        const QColor glow(0, 229, 255, 0x33);
        QTest::newRow("focus glow") << qreal(14) << AppStyles::focusGlow().first();
        QTest::newRow("glow grown out") << qreal(14) << BoxShadow { glow, { 0, 0 }, 24, 6 };
        QTest::newRow("glow on square corners") << qreal(0) << BoxShadow { glow, { 0, 0 }, 16, 0 };
        QTest::newRow("card shadow below") << qreal(14) << AppStyles::cardShadow().first();
        QTest::newRow("soft shadow below") << qreal(14) << AppStyles::softShadow().first();
        QTest::newRow("shadow to the side") << qreal(8) << BoxShadow { Qt::black, { 12, -6 }, 20, 2 };
        QTest::newRow("radius past half the height") << qreal(50) << BoxShadow { glow, { 0, 0 }, 24, -2 };
        // The widest ring grows by 8 / 2 = 4 against a spread of -12, so it ends 8 inside the box
        // and no shadow may show.
        QTest::newRow("shadow smaller than the box") << qreal(14) << BoxShadow { Qt::black, { 0, 0 }, 8, -12 };
    }

    void shadowsShowAroundTheBoxOnly()
    {
        QFETCH(qreal, radius);
        QFETCH(BoxShadow, shadow);
        const QImage image = drawn(kBox, radius, shadow);
        const QImage reference = expected(kBox, radius, shadow);
        // Pixels clear of the box's outline agree with the cut-out rings; along the outline the curves are drawn
        // a little differently by each way, within the edge's anti-aliasing.
        const auto rounded = [&](qreal by) {
            QPainterPath path;
            // For square corners and a step of -1.5 the sum is negative, hence the floor at zero.
            const qreal corner = std::max(0.0, radius + by);
            path.addRoundedRect(kBox.adjusted(-by, -by, by, by), corner, corner);
            return path;
        };
        const QPainterPath inside = rounded(-1.5);
        const QPainterPath outline = rounded(1.5);
        QStringList faults;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                // Pixel 40 has its centre at 40.5, between the outlines at 38.5 and 41.5, so it
                // gets the wider tolerance of 16.
                const QPointF centre(x + 0.5, y + 0.5);
                const int alpha = qAlpha(image.pixel(x, y));
                const int difference = std::abs(alpha - qAlpha(reference.pixel(x, y)));
                // The box itself stays clear: the element drawn over it may be see-through.
                const bool fault
                    = inside.contains(centre) ? alpha != 0 : difference > (outline.contains(centre) ? 16 : 3);
                if (fault)
                    faults << QStringLiteral("(%1,%2): %3").arg(x).arg(y).arg(difference);
            }
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.mid(0, 10).join(QStringLiteral("; "))));
    }
};

QTEST_MAIN(AppStylesTest)
#include "tst_AppStyles.moc"
