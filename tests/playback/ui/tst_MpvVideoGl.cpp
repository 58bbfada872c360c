#include "playback/player/MpvPlayer.h"
#include "playback/ui/MpvVideoWidget.h"
#include "support/TaskWait.h"

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace std::chrono_literals;

namespace {

const QString movie = QStringLiteral(KELVORA_TEST_MEDIA_DIR "/movie.mkv");

std::unique_ptr<MpvPlayer> makePlayer(const QString& videoOutput, const QList<MpvOption>& extra = {})
{
    QList<MpvOption> options = PlayerOptions::screenOptions(false, 32);
    options << MpvOption { "vo", videoOutput } << MpvOption { "ao", "null" } << MpvOption { "hwdec", "no" } << extra;
    return std::make_unique<MpvPlayer>(options);
}

void saveScreenshot(const QImage& image, const QString& name)
{
    const QString folder = qEnvironmentVariable("KELVORA_SCREENSHOT_DIR");
    if (!folder.isEmpty() && QDir().mkpath(folder))
        image.save(QDir(folder).filePath(name + ".png"));
}

// Pixels clearly brighter than the dark surface.
int brightPixels(const QImage& image)
{
    int count = 0;
    for (int y = 0; y < image.height(); y += 4) {
        for (int x = 0; x < image.width(); x += 4) {
            if (qGray(image.pixel(x, y)) > 60)
                ++count;
        }
    }
    return count;
}

} // namespace

// Runs twice: on the offscreen platform (no OpenGL: the plain surface) and under Xvfb (the drawn picture).
class TestMpvVideoGl : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void showsTheMovie()
    {
        const bool gl = MpvVideoWidget::openGlAvailable();
        auto player = makePlayer(gl ? "libmpv" : "null");
        auto view = std::make_unique<MpvVideoWidget>(player.get());
        view->resize(320, 240);
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        QCOMPARE(view->hasVideoSurface(), gl);
        // Nothing of OpenGL is made before the player opens an item.
        QVERIFY(!view->isRenderReady());

        QSignalSpy frames(view.get(), &MpvVideoWidget::frameDrawn);
        QSignalSpy shown(view.get(), &MpvVideoWidget::videoFrameShown);
        waitForTask(player->open(movie));
        // The open is accepted before the view makes its render context, while the item waits for it.
        QTRY_COMPARE(view->isRenderReady(), gl);
        QTRY_VERIFY_WITH_TIMEOUT(player->position() > 500ms, 10000);

        if (!gl) {
            const QImage image = view->grabFrame();
            saveScreenshot(image, "video-view-plain");
            QCOMPARE(brightPixels(image), 0);
            QCOMPARE(image.pixelColor(160, 120).rgb(), QColor(0x0B, 0x0B, 0x12).rgb());
            QCOMPARE(shown.size(), 0);
            return;
        }
        QTRY_VERIFY_WITH_TIMEOUT(frames.size() >= 3, 10000);
        // The movie's pictures reach the screen, and say so (what the tile-to-first-frame benchmark waits for).
        QTRY_VERIFY_WITH_TIMEOUT(shown.size() >= 2, 10000);
        const QImage image = view->grabFrame();
        saveScreenshot(image, "video-view-frame");
        QCOMPARE(image.size(), QSize(320, 240) * view->devicePixelRatio());
        // The test picture is colourful; a black or dark surface has no bright pixel at all.
        QVERIFY2(brightPixels(image) > 200, qPrintable(QString::number(brightPixels(image))));
    }

    void showsThePictureTheRightWayUp()
    {
        if (!MpvVideoWidget::openGlAvailable())
            QSKIP("no OpenGL on this platform: the view is a plain surface");
        // A still picture, red above and blue below, shown as long as it stays open.
        QTemporaryDir dir;
        QImage still(320, 240, QImage::Format_RGB32);
        QPainter painter(&still);
        painter.fillRect(0, 0, 320, 120, Qt::red);
        painter.fillRect(0, 120, 320, 120, Qt::blue);
        painter.end();
        const QString path = dir.filePath(QStringLiteral("still.png"));
        QVERIFY(still.save(path));
        auto player = makePlayer("libmpv", { MpvOption { "image-display-duration", "inf" } });
        MpvVideoWidget view(player.get());
        view.resize(320, 240);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QSignalSpy shown(&view, &MpvVideoWidget::videoFrameShown);
        waitForTask(player->open(path));
        QTRY_VERIFY_WITH_TIMEOUT(shown.size() >= 1, 10000);

        const QImage image = view.grabFrame();
        saveScreenshot(image, "video-view-still");
        const QColor top = image.pixelColor(image.width() / 2, image.height() / 8);
        const QColor bottom = image.pixelColor(image.width() / 2, image.height() * 7 / 8);
        QVERIFY2(top.red() > 180 && top.blue() < 80, qPrintable(top.name()));
        QVERIFY2(bottom.blue() > 180 && bottom.red() < 80, qPrintable(bottom.name()));
    }

    void thePlayerMayGoBeforeTheView()
    {
        const bool gl = MpvVideoWidget::openGlAvailable();
        auto player = makePlayer(gl ? "libmpv" : "null");
        MpvVideoWidget view(player.get());
        view.resize(160, 120);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        waitForTask(player->open(movie));
        QTRY_VERIFY_WITH_TIMEOUT(player->isPlaying(), 10000);
        QCOMPARE(view.isRenderReady(), gl);
        // The render context is released before the handle goes; the view then shows its plain surface.
        player.reset();
        QVERIFY(!view.isRenderReady());
        view.update();
        QTest::qWait(50);
        QVERIFY(!view.grabFrame().isNull());
    }
};

QTEST_MAIN(TestMpvVideoGl)
#include "tst_MpvVideoGl.moc"
