// A line label is a plain label to whoever looks at it: the same size hints, the same pixels, the same text for
// assistive technology, whatever its text, script, alignment, margins and room; and it follows a new text or font.
#include "core/ui/Theme.h"
#include "core/ui/controls/StyledLabel.h"
#include "shell/ui/kit/LineLabel.h"
#include "support/WidgetTestHelpers.h"

#include <QAccessible>
#include <QApplication>
#include <QImage>
#include <QTest>

namespace {

// One row of the table. The defaults let a row name just the fields it varies, and the designated
// initialisers must list them in the order declared here.
struct LabelCase
{
    QString text;
    int size = 14;
    int weight = 400;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    QMargins margins {};
    int minimumHeight = 0;
    Qt::LayoutDirection page = Qt::LeftToRight;
};

// Takes a QLabel so that the plain label and the line label pass through the very same calls; a
// setting given to one alone would show up as a false difference.
void setUp(QLabel& label, const LabelCase& c)
{
    label.setAlignment(c.alignment);
    label.setContentsMargins(c.margins);
    if (c.minimumHeight > 0)
        label.setMinimumHeight(c.minimumHeight);
    label.setLayoutDirection(c.page);
}

// Both labels get their style from this one function, so font and colour are equal by construction
// and a mismatch can come just from measuring or painting.
TextStyle styleOf(const LabelCase& c)
{
    return theme().text.label.withSize(c.size).withWeight(c.weight).withColor(theme().color.lightText);
}

// Leaves the label resized to the size asked for, so size hints are compared before the first
// call. The black ground makes the light text stand out.
QImage drawn(QLabel& label, QSize size)
{
    label.resize(size);
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    // Without DrawWindowBackground among the flags, the label paints over the black fill as it is,
    // not over its own window background.
    label.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

} // namespace

// Lets the test table carry a LabelCase as a column. The macro specialises a Qt template, so it
// stands at global scope, after the unnamed namespace is closed.
Q_DECLARE_METATYPE(LabelCase)

class TestLineLabel : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { Theme::install(*qApp); }

    void measuresAndDrawsAsAPlainLabel_data()
    {
        QTest::addColumn<LabelCase>("label");
        const Qt::Alignment centred = Qt::AlignCenter;
        const Qt::Alignment end = Qt::AlignRight | Qt::AlignVCenter;
        QTest::newRow("section title") << LabelCase {
            .text = QStringLiteral("Trending Movies"), .size = 18, .weight = 700
        };
        QTest::newRow("see all, with margins") << LabelCase { .text = QStringLiteral("See All ›"),
            .size = 13,
            .weight = 600,
            .alignment = centred,
            .margins = QMargins(10, 4, 10, 4) };
        // U+200F is the invisible right-to-left mark. It adds a character with nothing to draw,
        // which must change neither the width nor the place of the visible text.
        QTest::newRow("see all on an Arabic page") << LabelCase { .text = QChar(0x200F) + QStringLiteral("عرض الكل ›"),
            .size = 13,
            .weight = 600,
            .alignment = centred,
            .margins = QMargins(10, 4, 10, 4),
            .page = Qt::RightToLeft };
        QTest::newRow("quick tile, taller than its line") << LabelCase {
            .text = QStringLiteral("Live TV"), .size = 14, .weight = 700, .alignment = centred, .minimumHeight = 40
        };
        QTest::newRow("Arabic quick tile") << LabelCase { .text = QStringLiteral("البث المباشر"),
            .size = 14,
            .weight = 700,
            .alignment = centred,
            .minimumHeight = 40,
            .page = Qt::RightToLeft };
        QTest::newRow("Arabic at the line's start") << LabelCase { .text = QStringLiteral("أفلام 2024"), .size = 13 };
        QTest::newRow("English on an Arabic page")
            << LabelCase { .text = QStringLiteral("Loading catalog…"), .size = 13, .page = Qt::RightToLeft };
        QTest::newRow("mixed scripts") << LabelCase {
            .text = QStringLiteral("Live البث Now"), .size = 15, .weight = 600
        };
        QTest::newRow("at the end") << LabelCase { .text = QStringLiteral("Kids"), .size = 11, .alignment = end };
        QTest::newRow("two lines") << LabelCase {
            .text = QStringLiteral("Storm\nSeason 2"), .size = 12, .weight = 600, .alignment = centred
        };
        QTest::newRow("spaces at both ends")
            << LabelCase { .text = QStringLiteral("  Guide  "), .size = 14, .weight = 700, .alignment = end };
        QTest::newRow("ligatures and emoji")
            << LabelCase { .text = QStringLiteral("fi ffl 👤 Wave"), .size = 20, .weight = 700 };
        QTest::newRow("at the top") << LabelCase {
            .text = QStringLiteral("Top"), .size = 13, .alignment = Qt::AlignLeft | Qt::AlignTop
        };
        QTest::newRow("empty") << LabelCase { .text = QString(), .size = 13 };
    }
    void measuresAndDrawsAsAPlainLabel()
    {
        QFETCH(LabelCase, label);
        StyledLabel plain(label.text, styleOf(label));
        LineLabel line(label.text, styleOf(label));
        setUp(plain, label);
        setUp(line, label);
        QCOMPARE(line.sizeHint(), plain.sizeHint());
        QCOMPARE(line.minimumSizeHint(), plain.minimumSizeHint());
        QCOMPARE(line.heightForWidth(10), plain.heightForWidth(10));

        // At its size, with room to spare, and too narrow for its text (cut at its edges).
        const QSize hint = plain.sizeHint();
        // For a hint of 60x20 the sizes are 60x20, 83x29 and 53x20. The odd surplus of 23 and 9
        // leaves half a pixel when centring, so both labels must round it the same way. The max
        // keeps the width at 1 or more for a very narrow hint, as an empty text may have.
        for (const QSize size : { hint, hint + QSize(23, 9), QSize(std::max(1, hint.width() - 7), hint.height()) }) {
            const QImage expected = drawn(plain, size);
            const QImage shown = drawn(line, size);
            if (size == hint)
                WidgetTest::saveScreenshot(
                    &line, QStringLiteral("line-label-") + QString::fromLatin1(QTest::currentDataTag()));
            // Images are compared exactly, with no tolerance: one pixel a shade off fails the row,
            // and the message gives the size at which it did.
            QVERIFY2(shown == expected, qPrintable(QStringLiteral("%1x%2").arg(size.width()).arg(size.height())));
        }

        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&line);
        QVERIFY(accessible);
        QCOMPARE(accessible->text(QAccessible::Name), plain.text());
    }

    // A new text, or a new size of the theme's text, is measured and drawn anew.
    void followsANewTextAndFont()
    {
        // The line label is measured and drawn once with this text before anything changes, so
        // whatever it might keep from that first pass would show as stale size or pixels below.
        const LabelCase first { .text = QStringLiteral("Loading playlist…"), .size = 13 };
        StyledLabel plain(first.text, styleOf(first));
        LineLabel line(first.text, styleOf(first));
        QCOMPARE(line.sizeHint(), plain.sizeHint());
        (void)drawn(line, line.sizeHint());

        const QString longer = QStringLiteral("Loading catalog… 12,000 of 197,000");
        plain.setText(longer);
        line.setText(longer);
        QCOMPARE(line.sizeHint(), plain.sizeHint());
        // Both are drawn at the plain label's hint, so the images have equal dimensions and differ
        // in content alone.
        QCOMPARE(drawn(line, plain.sizeHint()), drawn(plain, plain.sizeHint()));

        // The text stays the same here while size and weight change, so a label that renewed
        // itself on a new text alone would fail.
        const LabelCase bigger { .text = longer, .size = 21, .weight = 700 };
        plain.setTextStyle(styleOf(bigger));
        line.setTextStyle(styleOf(bigger));
        QCOMPARE(line.sizeHint(), plain.sizeHint());
        QCOMPARE(drawn(line, plain.sizeHint()), drawn(plain, plain.sizeHint()));
    }
};

// QTEST_MAIN supplies the application object that widgets need; the moc file is included below
// because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestLineLabel)
#include "tst_LineLabel.moc"
