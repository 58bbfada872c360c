#include "core/records/StringBlock.h"

#include <QTest>

// Strings that share a block must behave like strings of their own: right text, null-terminated, alive after
// the builder, and changing one never shows in another.
class TestStringBlock : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void stringsReadLikeTheirOwnTexts()
    {
        QStringList made;
        QStringList expected;
        {
            StringBlock block(64); // small blocks, so that texts spread over several and some get their own
            const QList<QByteArray> pieces { "http://h/1", "Caf\xC3\xA9 \xE2\x98\x85", "a", "\xF0\x9F\x93\xBA TV",
                QByteArray(9, 'x'), "middle", QByteArray(300, 'y'), "end" };
            for (int round = 0; round < 20; ++round) {
                for (const QByteArray& piece : pieces) {
                    made.append(block.addUtf8(piece));
                    expected.append(QString::fromUtf8(piece));
                }
            }
            made.append(block.addLatin1(QByteArrayView("caf\xE9")));
            expected.append(QString::fromLatin1("caf\xE9"));
            made.append(block.add(QStringView(u"d\u00e9j\u00e0 vu")));
            expected.append(QStringLiteral("d\u00e9j\u00e0 vu"));
        } // the builder is gone; its blocks live on in the strings
        QCOMPARE(made, expected);
        for (const QString& string : std::as_const(made))
            QCOMPARE(string.utf16()[string.size()], u'\0');
    }

    void keepsNullAndEmptyApart()
    {
        StringBlock block;
        QVERIFY(block.addUtf8(QByteArrayView()).isNull());
        const char* const text = "abc";
        const QString empty = block.addUtf8(QByteArrayView(text, 0));
        QVERIFY(!empty.isNull());
        QVERIFY(empty.isEmpty());
        QVERIFY(block.add(QStringView()).isNull());
        QVERIFY(!block.add(QStringView(u"abc").first(0)).isNull());
    }

    void aChangedStringLeavesItsNeighboursAlone()
    {
        StringBlock block;
        QString first = block.addUtf8(QByteArrayView("first"));
        const QString second = block.addUtf8(QByteArrayView("second"));
        first.append(QStringLiteral(" and more"));
        first[0] = u'F';
        QString third = block.addUtf8(QByteArrayView("third"));
        third.resize(2);
        third.append(u'X');
        QCOMPARE(first, QStringLiteral("First and more"));
        QCOMPARE(second, QStringLiteral("second"));
        QCOMPARE(third, QStringLiteral("thX"));
        QCOMPARE(block.addUtf8(QByteArrayView("fourth")), QStringLiteral("fourth"));
        QCOMPARE(second, QStringLiteral("second"));
    }

    // The last string alive in a block may grow in place; that must not disturb a string made later elsewhere.
    void theLastStringOfABlockCanGrow()
    {
        QString survivor;
        QString later;
        {
            StringBlock block(64);
            survivor = block.addUtf8(QByteArrayView("ab"));
            for (int i = 0; i < 8; ++i)
                (void)block.addUtf8(QByteArrayView("filler"));
            later = block.addUtf8(QByteArrayView("later"));
        }
        survivor.append(QString(40, u'z'));
        QCOMPARE(survivor, QStringLiteral("ab") + QString(40, u'z'));
        QCOMPARE(later, QStringLiteral("later"));
    }

    void sharedTailIsTheEndOfTheString()
    {
        QString whole = QStringLiteral("|FR| Le Journal");
        whole.detach(); // data of its own, as a decoded title has
        QString tail = sharedTail(whole, 5);
        QCOMPARE(tail, QStringLiteral("Le Journal"));
        QCOMPARE(tail.utf16()[tail.size()], u'\0');
        tail.append(u'!');
        QCOMPARE(whole, QStringLiteral("|FR| Le Journal"));
        QCOMPARE(tail, QStringLiteral("Le Journal!"));

        const QString literal = QStringLiteral("|DE| Nachrichten"); // no data of its own: copied
        QCOMPARE(sharedTail(literal, 5), QStringLiteral("Nachrichten"));
        QCOMPARE(sharedTail(literal, 0), literal);
        QVERIFY(sharedTail(literal, literal.size()).isEmpty());

        StringBlock block;
        const QString title = block.addUtf8(QByteArrayView("[UK] News"));
        QCOMPARE(sharedTail(title, 5), QStringLiteral("News"));
    }
};

QTEST_GUILESS_MAIN(TestStringBlock)
#include "tst_StringBlock.moc"
