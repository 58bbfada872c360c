#include "core/ui/Theme.h"
#include "core/ui/controls/StyledLabel.h"

#include <QFontMetrics>
#include <QTest>

// Labels carry what providers, playlists and peers wrote. Text that looks like markup reads as written: every
// character keeps its room, nothing is rendered as bold, a link or an entity.
class TestStyledLabel : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void showsTextThatLooksLikeMarkupAsWritten_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("a channel name with tags") << "<b>News</b> HD";
        QTest::newRow("an entity in a title") << "Tom &amp; Jerry";
        QTest::newRow("an error text quoting a login page")
            << "Catalog sync failed: HTTP 200 from provider: <html><body><h1>Login</h1></body></html>";
        QTest::newRow("a country code in angle brackets") << "<FR> TF1";
    }
    void showsTextThatLooksLikeMarkupAsWritten()
    {
        QFETCH(QString, text);
        for (const bool setLater : { false, true }) {
            StyledLabel label(setLater ? QString() : text, theme().text.title);
            if (setLater)
                label.setText(text);
            const int written = QFontMetrics(label.font()).horizontalAdvance(text);
            QVERIFY2(label.sizeHint().width() >= written,
                qPrintable(QStringLiteral("%1 px for %2 px of text").arg(label.sizeHint().width()).arg(written)));
        }
    }
};

QTEST_MAIN(TestStyledLabel)
#include "tst_StyledLabel.moc"
