#include "core/ui/artwork/ArtworkCache.h"
#include "core/ui/artwork/ArtworkImage.h"
#include "core/ui/artwork/ArtworkLoader.h"
#include "support/MappedLibraries.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLibraryInfo>
#include <QTest>

#include <memory>

namespace {

// Serves the bytes it was given for every address.
class BytesLoader : public ArtworkLoader
{
public:
    QCoro::Task<QByteArray> fetch(QUrl url) override
    {
        Q_UNUSED(url);
        co_return bytes;
    }

    QByteArray bytes;
};

QByteArray encoded(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

QImage solid(QColor color)
{
    QImage image(40, 60, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

// Pictures as a provider serves them, written out here: encoding them in the test would make Qt's writer load the
// plugins whose loading is checked. An 8x8 PNG and JPEG, and a 1x1 GIF (Qt reads GIF but does not write it).
QByteArray redPng()
{
    return QByteArray::fromHex(
        "89504e470d0a1a0a0000000d49484452000000080000000808020000004b6d29dc0000000970485973000000010000000100"
        "4f25c4d60000001149444154789c6338a6ae8615310c2d0900055d44c1958db4710000000049454e44ae426082");
}

QByteArray blueJpeg()
{
    return QByteArray::fromHex(
        "ffd8ffe000104a46494600010200000100010000fffe00104c61766335392e33372e31303000ffdb00430008040404040405"
        "05050505050606060606060606060606060607070708080807070706060707080808080909090808080809090a0a0a0c0c0b"
        "0b0e0e0e111114ffc4004d000101000000000000000000000000000000070101010100000000000000000000000000000407"
        "100100000000000000000000000000000000110100000000000000000000000000000000ffc0001108000800080301120002"
        "1200031200ffda000c03010002110311003f009c8d40443fffd9");
}

QByteArray redGif()
{
    return QByteArray::fromHex(
        "47494638396101000100800000ff000000000021f90400000000002c00000000010001000002024401003b");
}

// The image-format plugins this process holds, by file name.
QStringList loadedFormatPlugins()
{
    QStringList names;
    for (const QString& path : mappedLibrariesContaining(QStringLiteral("/imageformats/")))
        names << QFileInfo(path).fileName();
    names.removeDuplicates();
    return names;
}

} // namespace

// Every poster of the home is decoded at start: a picture opens the one decoder its format needs, not every
// image-format plugin installed with the libraries they link.
class TestArtworkFormats : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        ArtworkCache::shared().clear();
        ArtworkImage::setLoader(m_loader);
    }

    void cleanup() { ArtworkImage::setLoader(nullptr); }

    // Rows run in order in one process: each may hold the plugins of the formats read so far, and no other.
    void aPictureShowsWithItsOwnDecoderOnly_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QColor>("color");
        QTest::addColumn<QStringList>("allowedPlugins");
        QTest::newRow("PNG") << redPng() << QColor(200, 40, 40) << QStringList();
        QTest::newRow("JPEG") << blueJpeg() << QColor(40, 40, 200) << QStringList { QStringLiteral("libqjpeg.so") };
        QTest::newRow("GIF") << redGif() << QColor(255, 0, 0)
                             << QStringList { QStringLiteral("libqjpeg.so"), QStringLiteral("libqgif.so") };
    }

    void aPictureShowsWithItsOwnDecoderOnly()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QColor, color);
        QFETCH(QStringList, allowedPlugins);
        const QDir plugins(QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/imageformats"));
        if (plugins.entryList({ QStringLiteral("*.so") }).size() <= allowedPlugins.size())
            QSKIP("no other image-format plugin is installed here to stay unloaded");
        m_loader->bytes = bytes;
        ArtworkImage image(QStringLiteral("http://127.0.0.1:1/%1").arg(QLatin1String(QTest::currentDataTag())),
            ArtworkImage::Fit::cover, 480);
        image.resize(40, 60);
        QTRY_COMPARE(image.state(), ArtworkImage::State::loaded);
        const QColor shown = image.image().pixelColor(0, 0);
        QVERIFY2(qAbs(shown.red() - color.red()) <= 8 && qAbs(shown.green() - color.green()) <= 8
                && qAbs(shown.blue() - color.blue()) <= 8,
            qPrintable(shown.name()));
        for (const QString& plugin : loadedFormatPlugins())
            QVERIFY2(allowedPlugins.contains(plugin), qPrintable(plugin + QStringLiteral(" was loaded")));
    }

    // Bytes whose start names no format are still tried by every decoder, as before: a format the program does
    // not name itself (BMP here) still shows.
    void aPictureOfAnotherFormatStillShows()
    {
        m_loader->bytes = encoded(solid(QColor(40, 160, 40)), "BMP");
        ArtworkImage image(QStringLiteral("http://127.0.0.1:1/other"), ArtworkImage::Fit::cover, 480);
        QTRY_COMPARE(image.state(), ArtworkImage::State::loaded);
        QCOMPARE(image.image().pixelColor(0, 0), QColor(40, 160, 40));
    }

private:
    std::shared_ptr<BytesLoader> m_loader = std::make_shared<BytesLoader>();
};

QTEST_MAIN(TestArtworkFormats)
#include "tst_ArtworkFormats.moc"
