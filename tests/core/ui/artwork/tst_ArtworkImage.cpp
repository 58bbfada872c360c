/*
 * Checks how ArtworkImage gets, decodes, keeps and paints a picture, against a local HTTP server
 * that counts requests. A picture may come from the memory cache, from the disk cache or over
 * HTTP, and the request counts together with the image's state right after construction tell which
 * one served it. The server runs for the whole class, while init() empties the memory cache and
 * the counts and installs a new loader, because cache and loader are shared by every image in the
 * process. Tests that need a disk folder, or a loader that records its calls, replace that loader
 * with their own.
 */
#include "core/ui/AppStyles.h"
#include "core/ui/artwork/ArtworkCache.h"
#include "core/ui/artwork/ArtworkDiskCache.h"
#include "core/ui/artwork/ArtworkImage.h"
#include "core/ui/artwork/ArtworkLoader.h"
#include "platform/http/HttpClient.h"
#include "support/PaintedArtworkLoader.h"
#include "support/WidgetTestHelpers.h"

#include <QBuffer>
#include <QHBoxLayout>
#include <QHttpServer>
#include <QHttpServerResponse>
#include <QLabel>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QThreadPool>

#include <atomic>
#include <optional>

namespace {

// Stripes over a gradient, with a see-through band: any scaling, cropping or blending shows in its pixels.
QByteArray patternPng()
{
    // The size is 5:7, unlike the boxes it is painted into, so cover and contain give different
    // results.
    QImage image(300, 420, QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const int alpha = y > 300 ? 120 : 255;
            // Red grows with x, blue with y, and green switches between 0 and 200 in cells 7 wide
            // and 5 high. At (150, 210) red is 150*255/300 = 127, blue 210*255/420 = 127, and
            // green 200 because 21 + 42 is odd. Moving the picture by even a few pixels changes
            // the result.
            image.setPixelColor(x, y, QColor((x * 255) / 300, ((x / 7 + y / 5) % 2) * 200, (y * 255) / 420, alpha));
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // PNG loses nothing, so the see-through band and the exact colours survive the encoding.
    image.save(&buffer, "PNG");
    return bytes;
}

// The app's loader, noting on which threads the kept bytes are read.
class ThreadNotingLoader : public HttpArtworkLoader
{
public:
    using HttpArtworkLoader::HttpArtworkLoader;

    // Counts the call by thread and then hands it on, so the pictures load just as with the plain
    // loader.
    std::optional<QByteArray> stored(const QUrl& url) override
    {
        // The application object lives on the main thread, where the event loop runs; a read there
        // would hold up the interface.
        if (QThread::currentThread() == qApp->thread())
            ++readsOnTheLoop;
        else
            ++readsElsewhere;
        return HttpArtworkLoader::stored(url);
    }

    // Atomic because a worker thread may raise a count while the test reads it on the main thread.
    std::atomic<int> readsOnTheLoop = 0;
    std::atomic<int> readsElsewhere = 0;
};

} // namespace

// The tests share the server and the client, and judge by request counts, so each has to start
// from empty counts and an empty memory cache.
class TestArtworkImage : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // Without animations a loaded picture is painted at full strength at once, and a grab
        // shows its final colours.
        AppStyles::setAnimationScale(0);
        m_poster = solidPng({ 600, 900 }, QColor(200, 40, 40));
        // The server lives on the test's thread and answers through its event loop, so the counts
        // need no lock. It also means that no answer can arrive while a test runs straight on
        // without waiting.
        m_server.route(QStringLiteral("/poster.png"), [this] {
            ++m_hits[QStringLiteral("poster")];
            return QHttpServerResponse("image/png", m_poster);
        });
        m_server.route(QStringLiteral("/pattern.png"), [] { return QHttpServerResponse("image/png", patternPng()); });
        m_server.route(QStringLiteral("/missing.png"), [this] {
            ++m_hits[QStringLiteral("missing")];
            return QHttpServerResponse(QHttpServerResponder::StatusCode::NotFound);
        });
        m_server.route(QStringLiteral("/broken.png"), [this] {
            ++m_hits[QStringLiteral("broken")];
            // The PNG signature is right and the rest is not, so the answer succeeds and looks
            // like a picture by its first bytes; the failure comes in decoding.
            return QHttpServerResponse("image/png", QByteArray("\x89PNG\r\n\x1a\nthis is no picture"));
        });
        // No port is named, so the system picks a free one; 0 means that listening failed.
        m_port = m_server.listen(QHostAddress::LocalHost);
        QVERIFY(m_port > 0);
    }

    void init()
    {
        // The tests use the same addresses over and over. A picture left from an earlier test
        // would be served from memory, and its request would be missing from the counts.
        ArtworkCache::shared().clear();
        m_hits.clear();
        // As the app's shell does: pictures come over one client the test owns.
        ArtworkImage::setLoader(std::make_shared<HttpArtworkLoader>(m_http));
    }

    // The loader works over a client this object owns, and the setting is static, so it is taken
    // back before the client goes.
    void cleanup() { ArtworkImage::setLoader(nullptr); }

    void loadsDecodesAtTheWidthAndFillsItsBox()
    {
        ArtworkImage image;
        image.resize(160, 240);
        image.setPlaceholderBuilder([] { return new QLabel(QStringLiteral("…")); });
        image.setUrl(url(QStringLiteral("poster.png")));
        // The width is set after the address, and the size checked below has to follow it: the
        // picture still has to be decoded at 480.
        image.setDecodeWidth(480);
        // No event loop has run since setUrl(), so the answer cannot have arrived yet.
        QCOMPARE(image.state(), ArtworkImage::State::loading);
        QVERIFY(image.findChild<QLabel*>()); // the placeholder while it loads
        QTRY_COMPARE(image.state(), ArtworkImage::State::loaded);
        QVERIFY(!image.findChild<QLabel*>());
        // The height follows from the shape of the source: 600x900 at width 480 gives 900*480/600
        // = 720.
        QCOMPARE(image.image().size(), QSize(480, 720));
        // The box has the same 2:3 shape as the picture, so cover fills it and the middle pixel
        // must have the poster's colour.
        const QImage shot = image.grab().toImage();
        QCOMPARE(shot.pixelColor(80, 120), QColor(200, 40, 40));
    }

    void failuresShowTheErrorElement_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("HTTP 404") << "missing.png";
        QTest::newRow("bytes that are no picture") << "broken.png";
        // An empty path stands for an address where no server listens, instead of a path on the
        // test's server.
        QTest::newRow("no server") << "";
    }

    void failuresShowTheErrorElement()
    {
        QFETCH(QString, path);
        const QString address = path.isEmpty() ? QStringLiteral("http://127.0.0.1:1/nothing.png") : url(path);
        ArtworkImage image;
        image.resize(100, 100);
        image.setErrorBuilder([] {
            auto* label = new QLabel(QStringLiteral("no picture"));
            // The name lets the search below find this very label and no other child.
            label->setObjectName(QStringLiteral("error"));
            return label;
        });
        image.setUrl(address);
        QTRY_COMPARE(image.state(), ArtworkImage::State::failed);
        auto* error = image.findChild<QLabel*>(QStringLiteral("error"));
        QVERIFY(error);
        // The error element has to cover the whole box, not sit at its own preferred size.
        QCOMPARE(error->geometry(), image.rect());
        QVERIFY(image.image().isNull());
    }

    // Without a loader (no shell, or after it went) nothing is fetched: the picture fails at once.
    void withoutALoaderAPictureFails()
    {
        // Takes away the loader that init() has just installed.
        ArtworkImage::setLoader(nullptr);
        ArtworkImage image;
        image.setUrl(url(QStringLiteral("poster.png")));
        QTRY_COMPARE(image.state(), ArtworkImage::State::failed);
        QCOMPARE(m_hits.value(QStringLiteral("poster")), 0);
    }

    void theCacheServesTheSamePictureAtTheSameWidth()
    {
        ArtworkImage first(url(QStringLiteral("poster.png")), ArtworkImage::Fit::cover, 480);
        QTRY_COMPARE(first.state(), ArtworkImage::State::loaded);
        QCOMPARE(m_hits.value(QStringLiteral("poster")), 1);

        // Shown at once from memory, without a request.
        ArtworkImage again(url(QStringLiteral("poster.png")), ArtworkImage::Fit::contain, 480);
        // Compared without waiting: the picture has to be there when the constructor returns. The
        // fit differs from the first image's, so a hit depends on address and width, not on the
        // fit.
        QCOMPARE(again.state(), ArtworkImage::State::loaded);
        QCOMPARE(m_hits.value(QStringLiteral("poster")), 1);

        // Another width is another decode.
        ArtworkImage small(url(QStringLiteral("poster.png")), ArtworkImage::Fit::cover, 160);
        QTRY_COMPARE(small.state(), ArtworkImage::State::loaded);
        QCOMPARE(small.image().width(), 160);
        // The server is asked again for the smaller width, although a larger decode is in memory.
        QCOMPARE(m_hits.value(QStringLiteral("poster")), 2);

        // Memory pressure empties the cache: the next one fetches again.
        ArtworkCache::shared().clear();
        QCOMPARE(ArtworkCache::shared().usedBytes(), 0);
        ArtworkImage afterPressure(url(QStringLiteral("poster.png")), ArtworkImage::Fit::cover, 480);
        QCOMPARE(afterPressure.state(), ArtworkImage::State::loading);
        QTRY_COMPARE(afterPressure.state(), ArtworkImage::State::loaded);
        QCOMPARE(m_hits.value(QStringLiteral("poster")), 3);
        // Failures are not cached: a picture that was missing is asked for again.
        ArtworkImage missing(url(QStringLiteral("missing.png")), ArtworkImage::Fit::cover, 480);
        // The first has failed before the second is made, so the second cannot simply join a
        // request under way.
        QTRY_COMPARE(missing.state(), ArtworkImage::State::failed);
        ArtworkImage missingAgain(url(QStringLiteral("missing.png")), ArtworkImage::Fit::cover, 480);
        QTRY_COMPARE(missingAgain.state(), ArtworkImage::State::failed);
        QCOMPARE(m_hits.value(QStringLiteral("missing")), 2);
    }

    void theCacheKeepsWithinItsBudget()
    {
        // A picture takes 256*256*4 = 262144 bytes, so exactly four fill the 1048576 allowed. The
        // fifth and sixth push out pictures 0 and 1.
        ArtworkCache cache(1024 * 1024);
        QCOMPARE(cache.maxBytes(), 1024 * 1024);
        QImage picture(256, 256, QImage::Format_ARGB32); // 256 KiB
        picture.fill(Qt::blue);
        for (int i = 0; i < 6; ++i)
            cache.insert(QString::number(i), picture);
        QVERIFY(cache.usedBytes() <= cache.maxBytes());
        QCOMPARE(cache.count(), 4);
        QVERIFY(cache.find(QStringLiteral("0")).isNull()); // the oldest went first
        QVERIFY(!cache.find(QStringLiteral("5")).isNull());
        QCOMPARE(ArtworkCache::shared().maxBytes(), 48LL * 1024 * 1024);
    }

    void aLaterUrlWinsOverAnEarlierLoad()
    {
        ArtworkImage image;
        image.setErrorBuilder([] { return new QLabel(QStringLiteral("x")); });
        // The address changes before the event loop runs, so the first load is still open when the
        // second begins. Its failure must not replace the poster with the error element.
        image.setUrl(url(QStringLiteral("missing.png")));
        image.setUrl(url(QStringLiteral("poster.png")));
        QTRY_COMPARE(image.state(), ArtworkImage::State::loaded);
        QTest::qWait(20); // the first answer, arriving late, changes nothing
        QCOMPARE(image.state(), ArtworkImage::State::loaded);
    }

    void heldFetchesStartWhenTheLastHoldGoes()
    {
        auto loader = std::make_shared<PaintedArtworkLoader>();
        ArtworkImage::setLoader(loader);
        const auto poster
            = [](const char* name) { return QStringLiteral("http://127.0.0.1:1/poster/%1.png").arg(name); };
        // Held in an optional so that reset() can end the hold at a chosen point, before the scope
        // closes.
        std::optional<ArtworkImage::FetchHold> outer(std::in_place);
        ArtworkImage kept(poster("kept"), ArtworkImage::Fit::cover, 200);
        kept.setPlaceholderBuilder([] { return new QLabel(QStringLiteral("…")); });
        // Kept on the heap so that it can be destroyed while its fetch is still held back.
        auto gone = std::make_unique<ArtworkImage>(poster("gone"), ArtworkImage::Fit::cover, 200);
        ArtworkImage moved(poster("first"), ArtworkImage::Fit::cover, 200);
        {
            // A hold that ends inside another changes nothing.
            ArtworkImage::FetchHold inner;
        }
        // Changed while held, so "first" must never be asked for.
        moved.setUrl(poster("second"));
        // The placeholder shows while nothing is asked for.
        QCOMPARE(kept.state(), ArtworkImage::State::loading);
        QVERIFY(kept.findChild<QLabel*>());
        QVERIFY(loader->asked.isEmpty());

        // An image that went asks for nothing; the others ask once, for their latest picture.
        gone.reset();
        outer.reset();
        // Read straight after the hold ended, without running the event loop, so the requests must
        // be made inside the reset. They are sorted because the order of the held images is not
        // part of the check.
        QStringList asked = loader->asked;
        asked.sort();
        QCOMPARE(asked, (QStringList { poster("kept"), poster("second") }));
        QTRY_COMPARE(kept.state(), ArtworkImage::State::loaded);
        QTRY_COMPARE(moved.state(), ArtworkImage::State::loaded);

        // Without a hold the request goes at once.
        ArtworkImage later(poster("later"), ArtworkImage::Fit::cover, 200);
        // Here too the request must have been made by the time the constructor returns.
        QCOMPARE(loader->asked.last(), poster("later"));
    }

    void theDiskCacheServesAcrossRestartsButNotBrokenPictures()
    {
        QTemporaryDir folder;
        HttpClient http;
        // Given a folder, the loader also keeps pictures on disk; the one from init() has none
        // named.
        auto loader = std::make_shared<HttpArtworkLoader>(http, folder.filePath(QStringLiteral("artwork")));
        ArtworkImage::setLoader(loader);
        {
            ArtworkImage poster(url(QStringLiteral("poster.png")), ArtworkImage::Fit::cover, 480);
            ArtworkImage broken(url(QStringLiteral("broken.png")), ArtworkImage::Fit::cover, 480);
            QTRY_COMPARE(poster.state(), ArtworkImage::State::loaded);
            QTRY_COMPARE(broken.state(), ArtworkImage::State::failed);
        }
        // Written away from the event loop.
        QThreadPool::globalInstance()->waitForDone();
        // The total equals the poster alone, so the broken answer was not kept. Files hold the
        // bytes as served, not the picture decoded at 480.
        QCOMPARE(loader->diskCache()->usedBytes(), m_poster.size());

        // A new run: the memory cache is empty, the disk still holds the poster.
        ArtworkCache::shared().clear();
        // A new loader on the same folder, together with the emptied memory cache, plays a new run
        // of the app.
        ArtworkImage::setLoader(std::make_shared<HttpArtworkLoader>(http, folder.filePath(QStringLiteral("artwork"))));
        ArtworkImage poster(url(QStringLiteral("poster.png")), ArtworkImage::Fit::cover, 480);
        ArtworkImage broken(url(QStringLiteral("broken.png")), ArtworkImage::Fit::cover, 480);
        QTRY_COMPARE(poster.state(), ArtworkImage::State::loaded);
        QTRY_COMPARE(broken.state(), ArtworkImage::State::failed);
        // One request from the first run and none from the second, while the broken picture was
        // asked for in both.
        QCOMPARE(m_hits.value(QStringLiteral("poster")), 1);
        QCOMPARE(m_hits.value(QStringLiteral("broken")), 2);
    }

    void aPictureKeptOnDiskShowsAtOnce_data()
    {
        QTest::addColumn<bool>("damaged");
        QTest::newRow("kept whole") << false;
        QTest::newRow("damaged on disk") << true;
    }

    // A picture kept on disk by an earlier run is at hand like one in memory: it shows as the image is made, while
    // the screen's fetches are held for its first frame too, at full strength (no fade-in); a copy that is no
    // picture any more is dropped and fetched again.
    void aPictureKeptOnDiskShowsAtOnce()
    {
        QFETCH(bool, damaged);
        // Animations are on here, since with them off a fade-in could not be noticed.
        AppStyles::setAnimationScale(1);
        // A failing check returns from the function early; the guard still turns animations off
        // again for the tests that follow.
        auto noAnimations = qScopeGuard([] { AppStyles::setAnimationScale(0); });
        QTemporaryDir folder;
        const QString artwork = folder.filePath(QStringLiteral("artwork"));
        HttpClient http;
        // Puts the file in place before the loader exists, as an earlier run would have left it.
        // The damaged copy keeps the PNG signature, so only decoding finds out.
        ArtworkDiskCache(artwork).write(QUrl(url(QStringLiteral("poster.png"))),
            damaged ? QByteArray("\x89PNG\r\n\x1a\nno longer a picture") : m_poster);
        ArtworkImage::setLoader(std::make_shared<HttpArtworkLoader>(http, artwork));

        std::optional<ArtworkImage::FetchHold> hold(std::in_place);
        ArtworkImage poster(url(QStringLiteral("poster.png")), ArtworkImage::Fit::cover, 480);
        poster.resize(60, 90);
        if (damaged) {
            // The damaged copy cannot be shown and the fetch is held, so the image waits until the
            // hold ends.
            QCOMPARE(poster.state(), ArtworkImage::State::loading);
            hold.reset();
            QTRY_COMPARE(poster.state(), ArtworkImage::State::loaded);
            QCOMPARE(m_hits.value(QStringLiteral("poster")), 1);
            return;
        }
        QCOMPARE(poster.state(), ArtworkImage::State::loaded);
        // Grabbed with no wait in between, so a fade-in would show as a weaker colour.
        QCOMPARE(poster.grab().toImage().pixelColor(30, 45), QColor(200, 40, 40));
        hold.reset();
        // Counted after the hold is gone, so a fetch that had merely been put off would be
        // possible to tell from none at all once answered.
        QCOMPARE(m_hits.value(QStringLiteral("poster")), 0);
    }

    void aPicturePreparedAheadIsTakenOrLoadsAsBefore_data()
    {
        QTest::addColumn<QString>("kept");
        QTest::newRow("kept whole") << "whole";
        QTest::newRow("kept broken") << "broken";
        QTest::newRow("not kept") << "none";
    }

    // A kept picture prepared for a screen is read and decoded off the event loop, and the image made for it
    // afterwards shows it at once, without reading it again; one kept broken, or not kept at all, is fetched as
    // any other (the broken copy dropped).
    void aPicturePreparedAheadIsTakenOrLoadsAsBefore()
    {
        QFETCH(QString, kept);
        QTemporaryDir folder;
        const QString artwork = folder.filePath(QStringLiteral("artwork"));
        const QUrl address(url(QStringLiteral("poster.png")));
        // The copy on disk is green while the server's poster is red, so the colour tells which of
        // them was shown.
        if (kept == QLatin1String("whole"))
            ArtworkDiskCache(artwork).write(address, solidPng({ 60, 90 }, QColor(40, 200, 40)));
        else if (kept == QLatin1String("broken"))
            ArtworkDiskCache(artwork).write(address, QByteArray("\x89PNG\r\n\x1a\nno longer a picture"));
        HttpClient http;
        auto loader = std::make_shared<ThreadNotingLoader>(http, artwork);
        ArtworkImage::setLoader(loader);

        // The width matches that of the image made below, as pictures are prepared for one address
        // at one width.
        ArtworkImage::prepareKept({ { address.toString(), 480 } });
        // The count rises before the bytes are read, so the picture may still be in preparation
        // when the image is made; the image must show it at once all the same.
        QTRY_COMPARE(loader->readsElsewhere.load(), 1);
        ArtworkImage poster(address.toString(), ArtworkImage::Fit::cover, 480);
        poster.resize(60, 90);
        if (kept == QLatin1String("whole")) {
            QCOMPARE(poster.state(), ArtworkImage::State::loaded);
            QCOMPARE(poster.grab().toImage().pixelColor(30, 45), QColor(40, 200, 40));
            // Neither preparing the picture nor making the image may read the disk on the main
            // thread.
            QCOMPARE(loader->readsOnTheLoop.load(), 0);
            QCOMPARE(m_hits.value(QStringLiteral("poster")), 0);
            return;
        }
        QTRY_COMPARE(poster.state(), ArtworkImage::State::loaded);
        QCOMPARE(poster.grab().toImage().pixelColor(30, 45), QColor(200, 40, 40));
        QCOMPARE(m_hits.value(QStringLiteral("poster")), 1);
        // The fetched picture is written to disk on another thread, so the file is looked at only
        // after the pool has finished.
        QThreadPool::globalInstance()->waitForDone();
        // The disk now holds the server's bytes, in place of the broken copy or where there was
        // none.
        QCOMPARE(loader->diskCache()->read(address), std::optional<QByteArray>(m_poster));
    }

    void aDrawnPictureFollowsTheWidget_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("resized larger") << "larger";
        QTest::newRow("resized smaller") << "smaller";
        QTest::newRow("fit changed") << "fit";
        QTest::newRow("tinted") << "tint";
        QTest::newRow("another picture") << "picture";
    }

    // The picture drawn for a widget is kept for its next paints; whatever the widget is asked to show afterwards,
    // it shows exactly what a widget made for that at once shows.
    void aDrawnPictureFollowsTheWidget()
    {
        QFETCH(QString, change);
        ArtworkImage image(url(QStringLiteral("pattern.png")), ArtworkImage::Fit::cover, 480);
        image.resize(120, 150);
        QTRY_COMPARE(image.state(), ArtworkImage::State::loaded);
        // Painting once makes the image keep its drawing, which is what the change below has to
        // make it give up.
        const QImage before = image.grab().toImage();

        // These start as the image already is, and each row changes one thing. The setters below
        // run in every row, so those given an unchanged value must not disturb the picture.
        QSize size(120, 150);
        ArtworkImage::Fit fit = ArtworkImage::Fit::cover;
        QString path = QStringLiteral("pattern.png");
        const QColor shade(0, 0, 0, 90);
        if (change == QLatin1String("larger"))
            size = { 200, 170 };
        else if (change == QLatin1String("smaller"))
            size = { 70, 110 };
        else if (change == QLatin1String("fit"))
            fit = ArtworkImage::Fit::contain;
        else if (change == QLatin1String("picture"))
            path = QStringLiteral("poster.png");
        image.resize(size);
        image.setFit(fit);
        image.setUrl(url(path));
        // Made with the final address, fit and size, so it has no earlier drawing to reuse and
        // serves as the reference.
        ArtworkImage expected(url(path), fit, 480);
        expected.resize(size);
        if (change == QLatin1String("tint")) {
            // This mode colours only where there is already something painted and keeps its
            // transparency, so the see-through band stays see-through.
            image.setTint(shade, QPainter::CompositionMode_SourceAtop);
            expected.setTint(shade, QPainter::CompositionMode_SourceAtop);
        }
        QTRY_COMPARE(image.state(), ArtworkImage::State::loaded);
        QTRY_COMPARE(expected.state(), ArtworkImage::State::loaded);
        const QImage after = image.grab().toImage();
        // Makes sure the change can be seen at all; otherwise a stale drawing could equal the
        // reference and go unnoticed.
        QVERIFY(after != before);
        QCOMPARE(after, expected.grab().toImage());
    }

    void theDiskCacheKeepsWithinItsBudget()
    {
        QTemporaryDir folder;
        // Room for 1000 bytes: three files of 300 fit with 900, and a fourth makes 1200 and forces
        // a clean-up.
        ArtworkDiskCache cache(folder.path(), 1000);
        const QByteArray bytes(300, 'x');
        for (int i = 0; i < 3; ++i)
            cache.write(QUrl(QStringLiteral("http://h/%1.png").arg(i)), bytes);
        QCOMPARE(cache.usedBytes(), 900);
        QTest::qWait(20); // file times must differ
        QVERIFY(cache.read(QUrl(QStringLiteral("http://h/0.png")))); // used again: now the most recent
        cache.write(QUrl(QStringLiteral("http://h/3.png")), bytes);
        // The clean-up goes below the limit itself, to 800 or less. With files of 300 bytes that
        // leaves two at most, so file 3 stays and file 1, not used since it was written, is gone.
        QVERIFY(cache.usedBytes() <= 800);
        QVERIFY(cache.read(QUrl(QStringLiteral("http://h/3.png"))));
        QVERIFY(!cache.read(QUrl(QStringLiteral("http://h/1.png"))));
        // File names never carry the URL (credentials stay out of the folder listing).
        cache.write(QUrl(QStringLiteral("http://h/live/user/secret/1.png")), bytes);
        // The address written above has the word "secret" in its path, so a file named after its
        // address would be caught here.
        for (const QString& name : QDir(folder.path()).entryList(QDir::Files))
            QVERIFY(!name.contains(QStringLiteral("secret")));
    }

    void screenshot()
    {
        QWidget row;
        row.setStyleSheet(QStringLiteral("background: #0A0E21; color: #F0F0F8;"));
        auto* layout = new QHBoxLayout(&row);
        const QList<std::pair<QString, ArtworkImage::Fit>> items { { QStringLiteral("poster.png"),
                                                                       ArtworkImage::Fit::cover },
            { QStringLiteral("poster.png"), ArtworkImage::Fit::contain },
            { QStringLiteral("missing.png"), ArtworkImage::Fit::cover } };
        QList<ArtworkImage*> images;
        for (const auto& [path, fit] : items) {
            auto* image = new ArtworkImage(url(path), fit, 480);
            // The square box shows the two fits apart: cover cuts the 2:3 poster at top and
            // bottom, contain makes it about 133 wide and leaves the sides free.
            image->setFixedSize(200, 200);
            image->setErrorBuilder([] {
                auto* label = new QLabel(QStringLiteral("No picture"));
                label->setAlignment(Qt::AlignCenter);
                return label;
            });
            layout->addWidget(image);
            images.append(image);
        }
        row.resize(660, 230);
        row.show();
        // Waits for each image to settle either way, as the missing one ends as failed and not as
        // loaded.
        QTRY_VERIFY(std::all_of(
            images.begin(), images.end(), [](ArtworkImage* i) { return i->state() != ArtworkImage::State::loading; }));
        WidgetTest::saveScreenshot(&row, QStringLiteral("artwork_images"));
    }

private:
    // Valid once initTestCase() has set the port.
    QString url(const QString& path) const { return QStringLiteral("http://127.0.0.1:%1/%2").arg(m_port).arg(path); }

    QHttpServer m_server;
    // The loaders made in init() work over this client, so it has to outlive them.
    HttpClient m_http;
    quint16 m_port = 0;
    // The bytes the server sends for the poster, kept so that the disk tests can compare files
    // with them.
    QByteArray m_poster;
    // Requests per picture since init(); the pattern has no entry, as its route does not count.
    QHash<QString, int> m_hits;
};

// Widgets are built and painted here, which takes a full QApplication and not just an event loop.
QTEST_MAIN(TestArtworkImage)
#include "tst_ArtworkImage.moc"
