#include "platform/AppException.h"
#include "platform/QrCodes.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A symbol drawn as a phone's camera would see it: 4 pixels a module, a quiet zone of four modules, in 8-bit grey.
QImage picture(const QrCodes::Symbol& symbol)
{
    constexpr int scale = 4;
    constexpr int quietZone = 4;
    const int side = (symbol.width + 2 * quietZone) * scale;
    QImage image(side, side, QImage::Format_Grayscale8);
    image.fill(255);
    for (int y = 0; y < symbol.width; ++y)
        for (int x = 0; x < symbol.width; ++x)
            if (symbol.isDark(x, y))
                for (int dy = 0; dy < scale; ++dy)
                    for (int dx = 0; dx < scale; ++dx)
                        image.setPixel((x + quietZone) * scale + dx, (y + quietZone) * scale + dy, 0);
    return image;
}

} // namespace

class TestQrCodes : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void aCodeMadeIsReadBackWhole_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("pairing link") << QStringLiteral("kelvora://pair?h=127.0.0.1&p=8765&s=q1w2e3r4t5y6u7i8o9p0");
        QTest::newRow("Arabic and emoji") << QStringLiteral("قائمة التشغيل 📺 الرئيسية");
        QTest::newRow("a long M3U address") << QStringLiteral("http://127.0.0.1:8080/get.php?username=")
                + QString(600, QLatin1Char('u')) + QStringLiteral("&password=p&type=m3u_plus&output=ts");
    }

    // The module opened on first use makes the symbol and reads it back from a picture, UTF-8 included.
    void aCodeMadeIsReadBackWhole()
    {
        QFETCH(QString, text);
        const QrCodes& codes = QrCodes::get();
        const std::optional<QrCodes::Symbol> symbol = codes.encode(text);
        QVERIFY(symbol);
        QVERIFY(symbol->width >= 21);
        QCOMPARE(symbol->modules.size(), qsizetype(symbol->width) * symbol->width);
        const QImage image = picture(*symbol);
        QCOMPARE(codes.read(image.constBits(), image.width(), image.height(), int(image.bytesPerLine())), text);
    }

    // What no symbol holds, or a picture without a code, gives nothing.
    void nothingToMakeOrReadGivesNothing()
    {
        const QrCodes& codes = QrCodes::get();
        QVERIFY(!codes.encode(QString(3000, QLatin1Char('x'))));
        QImage blank(200, 200, QImage::Format_Grayscale8);
        blank.fill(255);
        QCOMPARE(codes.read(blank.constBits(), blank.width(), blank.height(), int(blank.bytesPerLine())), std::nullopt);
    }

    // A module that is missing or is no library is a readable failure, not a crash.
    void aModuleThatCannotBeOpenedIsAReadableFailure()
    {
        QTemporaryDir empty;
        QTemporaryDir broken;
        QFile notALibrary(broken.filePath(QStringLiteral("libkelvora_qrcodes.so")));
        QVERIFY(notALibrary.open(QIODevice::WriteOnly));
        notALibrary.write("not a shared object");
        notALibrary.close();
        for (const auto& [folder, expected] : { std::pair { empty.path(), QStringLiteral("was not found") },
                 std::pair { broken.path(), QStringLiteral("could not be loaded") } }) {
            try {
                QrCodes codes({ folder });
                QFAIL("a module that cannot be opened was taken");
            } catch (const AppException& error) {
                QVERIFY2(
                    error.message().contains(QStringLiteral("QR code module")) && error.message().contains(expected),
                    qPrintable(error.message()));
            }
        }
    }
};

QTEST_MAIN(TestQrCodes)
#include "tst_QrCodes.moc"
