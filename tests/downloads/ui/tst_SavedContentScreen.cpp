// The saved-content screen and the recordings chip, driven by the keyboard over a real download manager: it
// lists every kind of item with its buttons, plays a saved item offline in the real player, deletes, clears
// all, and follows a running download. Screenshots in English and Arabic.

#include "downloads/DownloadRig.h"

#include "core/i18n/UiLocale.h"
#include "core/ui/AppStyles.h"
#include "core/ui/controls/FocusableTile.h"
#include "core/ui/window/AppWindow.h"
#include "downloads/SavedContentFormat.h"
#include "downloads/ui/RecordingsIndicator.h"
#include "downloads/ui/SavedContentScreen.h"
#include "playback/ui/PlayerScreen.h"
#include "support/PaintedArtworkLoader.h"
#include "support/WidgetTestHelpers.h"

#include <QApplication>
#include <QLabel>
#include <QtTest>

using namespace std::chrono_literals;

namespace {

// Drives the saved-content screen and the recordings chip with key presses and checks what they
// show, store and delete. A Shell ties the download rig, the window and the screen together, and
// the tests that need a window build a fresh one. The usual order is to show the window, put
// records and files in place, call open(), and wait until the model stops loading. From then on
// labels are read as plain texts and buttons are found by object names such as "play:" plus the
// record's id. The format tests need no window at all.
const QString movie = QStringLiteral(KELVORA_TEST_MEDIA_DIR "/movie.mkv");

// A window with a plain base page and the saved-content screen pushed over it, playing its items itself.
struct Shell : PlayerOpener
{
    // Members are destroyed in reverse order, so the window goes before the preferences and the
    // rig, which its pages were given pointers or references to. Keep the rig and the preferences
    // above the window.
    DownloadRig rig;
    PreferenceStore playerPreferences;
    AppWindow window;
    SavedContentScreen* screen = nullptr;
    // Holds the task of the push that open() starts. open() does not wait for it, so tests wait on
    // the model or on a tile instead.
    QCoro::Task<> pushing;

    Shell() { window.navigator().replaceBase(new QWidget); }

    // A real player screen over the window, silent and without a picture.
    QCoro::Task<> play(PlayerScreenArgs args) override
    {
        PlayerServices services;
        services.preferences = &playerPreferences;
        // The null outputs need neither a sound device nor a display, yet the position still
        // advances, and the offline play test waits for that.
        services.playerOptions = { { "ao", "null" }, { "vo", "null" }, { "hwdec", "no" } };
        auto* player = new PlayerScreen(std::move(args), services);
        auto showing = window.navigator().push(player);
        co_await std::move(showing);
    }

    void open()
    {
        screen = new SavedContentScreen(rig.manager, PlaylistConfig {}, *this);
        // The Shell comes in as a parameter, not as a capture: parameters are copied into the
        // coroutine's frame, while captures live in the lambda object, which is gone at the end of
        // this statement although the coroutine may still be suspended.
        pushing = [](Shell* self) -> QCoro::Task<> { co_await self->window.navigator().push(self->screen); }(this);
    }

    // Writes a record straight into the rig's store, without a download, and returns it as read
    // back. The id comes from the URL, so a second put with the same path hits the same record. No
    // file is made; the caller does that at localPath or at its part path. The default expiry has
    // 30 spare seconds, so that the text still reads 47h 59m while a test runs.
    DownloadRecord put(const QString& path, const QString& title, const QString& status, qint64 size,
        const QString& error = {}, qint64 expiresInSeconds = 47 * 3600 + 59 * 60 + 30)
    {
        const QString url = rig.url(path);
        DownloadRecord record;
        record.id = downloadIdForUrl(url);
        record.title = title;
        record.sourceUrl = url;
        record.localPath = rig.finalPath(url);
        record.type = QStringLiteral("movie");
        record.sizeBytes = size;
        record.downloadedAt = QDateTime::currentDateTime();
        record.expiresAt = QDateTime::currentDateTime().addSecs(expiresInSeconds);
        record.status = status;
        record.error = error;
        rig.records.putRecord(record);
        return rig.record(record.id).value();
    }

    // Gives null when no such tile exists, and tests use that to see that a button has gone. The
    // search starts at the screen, so open() must have run, and dialogs outside the screen have to
    // be looked up from the window.
    FocusableTile* tile(const QString& name) const { return screen->findChild<FocusableTile*>(name); }
    QString focusedName() const
    {
        QWidget* focused = QApplication::focusWidget();
        return focused ? focused->objectName() : QString();
    }
    // Moves the focus with arrow keys until the named control has it.
    bool focusByKeys(const QString& name)
    {
        // With the focus nowhere, or outside the screen, one Down is sent first to bring it in.
        if (!QApplication::focusWidget() || !screen->isAncestorOf(QApplication::focusWidget())) {
            WidgetTest::sendKey(Qt::Key_Down);
        }
        // Tries one straight run of up to 12 steps per direction, each starting where the last one
        // ended. Reaching the name stops the key presses at once, so the focus stays on it.
        for (const Qt::Key key : { Qt::Key_Up, Qt::Key_Down, Qt::Key_Right, Qt::Key_Left }) {
            for (int step = 0; step < 12 && focusedName() != name; ++step) {
                WidgetTest::sendKey(key);
            }
            if (focusedName() == name) {
                return true;
            }
        }
        // For controls that no straight run meets: go down a row, then up to six steps right along
        // it, for at most six rounds.
        for (int round = 0; round < 6 && focusedName() != name; ++round) {
            WidgetTest::sendKey(Qt::Key_Down);
            for (int step = 0; step < 6 && focusedName() != name; ++step) {
                WidgetTest::sendKey(Qt::Key_Right);
            }
        }
        return focusedName() == name;
    }
    // isVisibleTo() asks about visibility relative to the screen, so labels hidden within it are
    // left out even though findChildren() returns them.
    QStringList texts() const
    {
        QStringList all;
        for (QLabel* label : screen->findChildren<QLabel*>()) {
            if (label->isVisibleTo(screen) && !label->text().isEmpty()) {
                all.append(label->text());
            }
        }
        return all;
    }
};

} // namespace

// Apart from the painted artwork, what carries over between tests is the animation scale, set
// once, and the interface language, which cleanup() resets.
class SavedContentScreenTest : public QObject
{
    Q_OBJECT

private:
    // Artwork comes from a painted loader: no test here reaches the network.
    PaintedArtwork m_artwork;

private Q_SLOTS:
    // Set before the first window exists, so key steps and screenshots do not meet a half-finished
    // animation.
    void initTestCase() { AppStyles::setAnimationScale(0); }
    // Qt Test runs this after each data row too, and also when a check has failed and returned
    // early, so an Arabic row cannot leave its language to the next test.
    void cleanup() { UiLocale::instance().set(QLocale(QStringLiteral("en"))); }

    // The texts are already made while the rows are built; formats() only compares them.
    void formats_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        namespace F = SavedContentFormat;
        // byteSize() starts at KB even for nothing, while itemSize() in the next row shows plain
        // bytes below 1024.
        QTest::newRow("0 bytes") << F::byteSize(0) << "0.0 KB";
        QTest::newRow("1023 bytes") << F::itemSize(1023) << "1023 B";
        QTest::newRow("200 MiB") << F::byteSize(200LL * 1024 * 1024) << "200.0 MB";
        QTest::newRow("9.5 GiB") << F::byteSize(9.5 * 1024 * 1024 * 1024) << "9.50 GB";
        // Minutes are rounded up: 75 s is 1.25 minutes and shows as 2m.
        QTest::newRow("75 s") << F::timeLeft(75) << "2m";
        QTest::newRow("7170 s") << F::timeLeft(7170) << "1h 60m";
        // 50 of 200 MiB is 25%. The other 150 MiB at 2 MiB/s take 75 s, which rounds up to 2m.
        QTest::newRow("running at 25%") << F::recordingStatusLine(
            DownloadProgress::transfer({}, 50LL << 20, 200LL << 20), std::nullopt, 2 << 20)
                                        << "Recording… 25% of 200.0 MB · 2.0 MB/s · ~2m left";
        // 20480 bytes a second is about 0.02 MB/s, shown as 0.0, and at such a rate the line
        // carries no estimate.
        QTest::newRow("slow, no time left")
            << F::recordingStatusLine(DownloadProgress::transfer({}, 50LL << 20, 200LL << 20), std::nullopt, 20480)
            << "Recording… 25% of 200.0 MB · 0.0 MB/s";
        // A total of 0 stands for an unknown size, so there is no percentage, and a speed of 0
        // leaves out the rate as well.
        QTest::newRow("unknown size") << F::recordingStatusLine(DownloadProgress::transfer({}, 3 << 20, 0),
            std::nullopt, 0) << "Recording… 3.0 MB (size unknown)";
        QTest::newRow("before progress") << F::recordingStatusLine(std::nullopt, std::nullopt, 0)
                                         << "Starting recording…";
        // The arguments are all queued recordings and those running; the difference is what waits.
        // With 3 and 2 the label says 1 waiting, and with 2 and 2 it leaves that part out.
        QTest::newRow("one waiting") << F::recordingsLabel(1, 0) << "Waiting";
        QTest::newRow("one running") << F::recordingsLabel(1, 1) << "Recording";
        QTest::newRow("three, two running") << F::recordingsLabel(3, 2) << "3 recordings · 1 waiting";
        QTest::newRow("two running") << F::recordingsLabel(2, 2) << "2 recordings";
        // One moment serves both to set the expiry and to format it, so the rows do not depend on
        // how long the test takes.
        const QDateTime now = QDateTime::currentDateTime();
        DownloadRecord record;
        record.expiresAt = now.addSecs(90 * 60);
        QTest::newRow("90 minutes left") << F::expiryText(record, now) << "1h 30m left";
        // The record can be reused because the previous row's text is already made. Below one hour
        // the hour part is dropped.
        record.expiresAt = now.addSecs(59 * 60);
        QTest::newRow("59 minutes left") << F::expiryText(record, now) << "59m left";
        record.expiresAt = now.addSecs(-1);
        QTest::newRow("expired") << F::expiryText(record, now) << "Expired";
    }
    void formats()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(text, expected);
    }

    void emptyStateHasNoClearAll()
    {
        Shell shell;
        QVERIFY(WidgetTest::showAndActivate(&shell.window, QSize(1280, 720)));
        shell.open();
        QTRY_VERIFY(!shell.screen->model().loading);
        QVERIFY(shell.texts().contains(QStringLiteral("No saved content")));
        // The tile must exist even on the empty screen, since it is dereferenced here; it is only
        // hidden.
        QVERIFY(!shell.tile(QStringLiteral("clearAll"))->isVisible());
        WidgetTest::saveScreenshot(&shell.window, QStringLiteral("saved_content_empty"));
    }

    // The back button's arrow points the way Back goes: left in English, right in Arabic, where the button
    // stands at the right end of the header.
    void theBackArrowPointsTheWayBack_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("pointsRight");
        QTest::newRow("English") << QStringLiteral("en") << false;
        QTest::newRow("Arabic") << QStringLiteral("ar") << true;
    }
    void theBackArrowPointsTheWayBack()
    {
        QFETCH(QString, language);
        QFETCH(bool, pointsRight);
        // The language is set before the Shell is built, so the screen is laid out in it from the
        // start.
        UiLocale::instance().set(QLocale(language));
        Shell shell;
        QVERIFY(WidgetTest::showAndActivate(&shell.window, QSize(1280, 720)));
        shell.open();
        QTRY_VERIFY(!shell.screen->model().loading);
        FocusableTile* back = shell.tile(QStringLiteral("back"));
        QVERIFY(back);
        WidgetTest::saveScreenshot(&shell.window, QStringLiteral("saved_content_back_") + language);
        // An arrow's head is its heavier end: the light pixels lean towards where it points. The focus ring, the
        // same on both sides, does not move their middle.
        const QImage image = back->grab().toImage();
        // Sums the x positions of the light pixels and counts them, which gives their mean column.
        // All of it is in the image's own pixels, so a grab at a higher pixel ratio changes
        // nothing.
        double weighted = 0;
        double count = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (QColor(image.pixel(x, y)).lightness() > 160) {
                    weighted += x;
                    ++count;
                }
            }
        }
        // Without light pixels the mean would be 0/0, a NaN. That compares as not greater, so the
        // English row would pass without any arrow.
        QVERIFY(count > 0);
        // Columns run from 0 to width - 1, so an image 48 wide has its middle at 23.5, not 24.
        const double middle = (image.width() - 1) / 2.0;
        QCOMPARE(weighted / count > middle, pointsRight);
    }

    // Every kind of item, its line and its buttons; play offline, delete, and an orphan after a restart.
    void listsPlaysAndDeletesByKeyboard_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("English") << QStringLiteral("en");
        QTest::newRow("Arabic") << QStringLiteral("ar");
    }
    void listsPlaysAndDeletesByKeyboard()
    {
        QFETCH(QString, language);
        UiLocale::instance().set(QLocale(language));
        Shell shell;
        QVERIFY(WidgetTest::showAndActivate(&shell.window, QSize(1280, 720)));
        const DownloadRecord saved = shell.put(
            QStringLiteral("/movie/u/p/1.mkv"), QStringLiteral("The Saved Movie"), DownloadStatus::complete, 0);
        // The first put was needed to learn localPath. QFile::copy() does not overwrite, so
        // nothing may stand at that path yet.
        QFile::copy(movie, saved.localPath);
        // Same path, so same id: this replaces the record of size 0 with one that has the real
        // file size.
        shell.put(QStringLiteral("/movie/u/p/1.mkv"), QStringLiteral("The Saved Movie"), DownloadStatus::complete,
            QFileInfo(movie).size());
        const DownloadRecord paused = shell.put(
            QStringLiteral("/movie/u/p/2.mp4"), QStringLiteral("Half Way"), DownloadStatus::paused, 3 * 1024 * 1024);
        writeFile(DownloadFiles::partPath(paused.localPath), sourceBytes(3 * 1024 * 1024));
        const DownloadRecord failed = shell.put(QStringLiteral("/movie/u/p/3.mp4"), QStringLiteral("Refused"),
            DownloadStatus::failed, 0, QStringLiteral("Server error (HTTP 404)"));
        // Left "downloading" by a program that was killed: the load turns it into a paused item.
        const DownloadRecord orphan = shell.put(
            QStringLiteral("/movie/u/p/4.mp4"), QStringLiteral("Interrupted"), DownloadStatus::downloading, 0);
        // The record says 0 bytes, but the line expected below is 1.5 KB so far: 1500 / 1024 is
        // 1.46, so the amount has to come from the part file.
        writeFile(DownloadFiles::partPath(orphan.localPath), sourceBytes(1500));

        shell.open();
        QTRY_VERIFY(!shell.screen->model().loading);
        const QStringList texts = shell.texts();
        // The screen speaks the interface language; sizes and the provider's own words stay as they are.
        const bool arabic = language == QLatin1String("ar");
        const QStringList expected = arabic
            ? QStringList { QStringLiteral("المحتوى المحفوظ"), QStringLiteral("متوقف مؤقتًا — 3.0 MB حتى الآن"),
                  QStringLiteral("متوقف مؤقتًا — 1.5 KB حتى الآن"), QStringLiteral("فشل: Server error (HTTP 404)"),
                  QStringLiteral("تنتهي صلاحية التسجيلات المؤجّلة تلقائيًا لراحتك.") }
            : QStringList { QStringLiteral("Saved Content"), QStringLiteral("Paused — 3.0 MB so far"),
                  QStringLiteral("Paused — 1.5 KB so far"), QStringLiteral("Failed: Server error (HTTP 404)"),
                  QStringLiteral("Time-shift recordings auto-expire for your convenience.") };
        for (const QString& text : expected)
            QVERIFY2(texts.contains(text), qPrintable(text));
        const QString left = arabic ? QStringLiteral("متبقٍ 47 س 59 د") : QStringLiteral("47h 59m left");
        // The time left is searched for inside the labels, since it need not be a label's whole
        // text.
        QVERIFY(std::any_of(texts.begin(), texts.end(), [&left](const QString& t) { return t.contains(left); }));
        // The buttons follow the status: play and delete when complete, resume and restart when
        // paused, retry when failed. Resume on the orphan shows that loading has made it a paused
        // item.
        for (const QString& name : { "play:" + saved.id, "delete:" + saved.id, "resume:" + paused.id,
                 "restart:" + paused.id, "retry:" + failed.id, "resume:" + orphan.id }) {
            QVERIFY2(shell.tile(name), qPrintable(name));
        }
        QVERIFY(shell.tile(QStringLiteral("clearAll"))->isVisible());
        WidgetTest::saveScreenshot(&shell.window, QStringLiteral("saved_content_list_") + language);

        // Play offline: nothing listens on the provider's address any more.
        shell.rig.server.closeAllConnections();
        QVERIFY(shell.focusByKeys(QStringLiteral("play:") + saved.id));
        WidgetTest::sendKey(Qt::Key_Return);
        // The player is pushed by a coroutine, so the top page changes some time after the key
        // press; the cast gives null until then.
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<PlayerScreen*>(shell.window.navigator().topPage()), 5000);
        auto* player = qobject_cast<PlayerScreen*>(shell.window.navigator().topPage());
        // A position past 300 ms shows that the file really plays, not just that the player page
        // opened.
        QTRY_VERIFY_WITH_TIMEOUT(player->state().session().position() > 300ms, 10000);
        QVERIFY(!player->state().session().status().hasError);
        WidgetTest::saveScreenshot(&shell.window, QStringLiteral("saved_content_playing_") + language);
        WidgetTest::sendKey(Qt::Key_Escape);
        // The next keys must reach the list, so wait until the screen is on top again. The player
        // pointer is not used from here on.
        QTRY_COMPARE_WITH_TIMEOUT(shell.window.navigator().topPage(), shell.screen, 5000);

        // Delete, from the keyboard: the record and its file go.
        QVERIFY(shell.focusByKeys(QStringLiteral("delete:") + saved.id));
        WidgetTest::sendKey(Qt::Key_Return);
        QTRY_VERIFY(!shell.tile(QStringLiteral("play:") + saved.id));
        // Only the button's disappearance is waited for. Record and file are checked at once, so
        // both must be gone by the time the list changes.
        QVERIFY(!shell.rig.record(saved.id));
        QVERIFY(!QFile::exists(saved.localPath));
        // Deleting one item must leave the others alone.
        QVERIFY(shell.rig.record(paused.id));
    }

    // The screen is read from across the room: its text grows with the window (1.5 times at 1920x1080, as at
    // 1280x720 on a smaller window), and at every size every control stays on screen.
    void textGrowsWithTheWindowAndEveryControlFits()
    {
        struct Size
        {
            QSize window;
            qreal scale;
            const char* language;
        };
        // The 1280x720 entry has to stay first, as its title height is the base for the rest. At
        // 800x600 the scale is still 1: a smaller window must not shrink the text.
        const Size sizes[] = { { QSize(1280, 720), 1, "en" }, { QSize(1920, 1080), 1.5, "en" },
            { QSize(800, 600), 1, "en" }, { QSize(1920, 1080), 1.5, "ar" }, { QSize(800, 600), 1, "ar" } };
        int baseTitle = 0;
        for (const Size& size : sizes) {
            UiLocale::instance().set(QLocale(QString::fromLatin1(size.language)));
            const QString name = QStringLiteral("saved_content_%1x%2_%3")
                                     .arg(size.window.width())
                                     .arg(size.window.height())
                                     .arg(QString::fromLatin1(size.language));
            Shell shell;
            QVERIFY(WidgetTest::showAndActivate(&shell.window, size.window));
            shell.put(QStringLiteral("/movie/u/p/2.mp4"), QStringLiteral("Half Way"), DownloadStatus::paused,
                3 * 1024 * 1024);
            shell.put(QStringLiteral("/movie/u/p/3.mp4"), QStringLiteral("Refused"), DownloadStatus::failed, 0,
                QStringLiteral("Server error (HTTP 404)"));
            shell.open();
            QTRY_VERIFY(!shell.screen->model().loading);
            QLabel* title = nullptr;
            for (QLabel* label : shell.screen->findChildren<QLabel*>()) {
                // The title is recognised by its text in either language, as the loop runs in
                // both.
                if (label->text() == QStringLiteral("Saved Content")
                    || label->text() == QStringLiteral("المحتوى المحفوظ"))
                    title = label;
            }
            QVERIFY2(title, qPrintable(name));
            // Style sheet fonts are applied when a widget is polished; before that, fontInfo()
            // could report the default font.
            title->ensurePolished();
            const int titleHeight = title->fontInfo().pixelSize();
            if (!baseTitle)
                baseTitle = titleHeight;
            // A lower bound only: with a base of 24 pixels, 1920x1080 needs at least 36.
            QVERIFY2(titleHeight >= baseTitle * size.scale, qPrintable(name));
            const QRect windowRect = shell.window.rect();
            for (FocusableTile* tile : shell.screen->findChildren<FocusableTile*>()) {
                // Tiles that are hidden or wholly clipped, for instance scrolled out of view, have
                // no place on screen to check.
                if (!tile->isVisibleTo(shell.screen) || tile->visibleRegion().isEmpty())
                    continue;
                // The tile's full rectangle in window coordinates, not just its visible part, so a
                // control cut off by the window's edge fails.
                const QRect placed(tile->mapTo(&shell.window, QPoint(0, 0)), tile->size());
                QVERIFY2(windowRect.contains(placed), qPrintable(name + QLatin1Char(' ') + tile->objectName()));
            }
            WidgetTest::saveScreenshot(&shell.window, name);
        }
    }

    void missingFileShowsASnackbarAndTheItemGoes()
    {
        Shell shell;
        QVERIFY(WidgetTest::showAndActivate(&shell.window, QSize(1280, 720)));
        const DownloadRecord saved
            = shell.put(QStringLiteral("/movie/u/p/1.mkv"), QStringLiteral("Gone"), DownloadStatus::complete, 300'000);
        writeFile(saved.localPath, sourceBytes(300'000));
        shell.open();
        QTRY_VERIFY(shell.tile(QStringLiteral("play:") + saved.id));
        // The file goes only after the list has loaded, so the play button is still there and the
        // loss comes to light when it is pressed.
        QFile::remove(saved.localPath);
        QVERIFY(shell.focusByKeys(QStringLiteral("play:") + saved.id));
        WidgetTest::sendKey(Qt::Key_Return);
        QTRY_COMPARE(shell.window.snackbarText(), QStringLiteral("File not found. It may have been removed."));
        QTRY_VERIFY(!shell.rig.record(saved.id));
    }

    void clearAllAsksFirst()
    {
        Shell shell;
        QVERIFY(WidgetTest::showAndActivate(&shell.window, QSize(1280, 720)));
        const DownloadRecord paused
            = shell.put(QStringLiteral("/movie/u/p/2.mp4"), QStringLiteral("Half Way"), DownloadStatus::paused, 1000);
        writeFile(DownloadFiles::partPath(paused.localPath), sourceBytes(1000));
        shell.open();
        // The tile is dereferenced on the first try, so it must exist as soon as open() returns;
        // only its visibility is waited for.
        QTRY_VERIFY(shell.tile(QStringLiteral("clearAll"))->isVisible());

        shell.tile(QStringLiteral("clearAll"))->setFocus();
        WidgetTest::sendKey(Qt::Key_Return);
        // The confirm button is looked up from the window, not with tile(), which sees only the
        // screen's own children.
        QTRY_VERIFY(shell.window.findChild<FocusableTile*>(QStringLiteral("clearAllConfirm")));
        WidgetTest::saveScreenshot(&shell.window, QStringLiteral("saved_content_clear_all"));
        WidgetTest::sendKey(Qt::Key_Escape);
        QTRY_VERIFY(!shell.window.findChild<FocusableTile*>(QStringLiteral("clearAllConfirm")));
        // Escape means no: the record is still there after the dialog has closed.
        QVERIFY(shell.rig.record(paused.id));

        shell.tile(QStringLiteral("clearAll"))->setFocus();
        WidgetTest::sendKey(Qt::Key_Return);
        QTRY_VERIFY(shell.window.findChild<FocusableTile*>(QStringLiteral("clearAllConfirm")));
        // Activated directly, so the result does not depend on which of the dialog's buttons has
        // the focus.
        shell.window.findChild<FocusableTile*>(QStringLiteral("clearAllConfirm"))->activate();
        QTRY_VERIFY(shell.texts().contains(QStringLiteral("No saved content")));
        // Clearing must remove the partial file too, not just the list entry.
        QVERIFY(!QFile::exists(DownloadFiles::partPath(paused.localPath)));
    }

    // A running download: its line follows the progress, the chip counts, and pause by keyboard pauses it.
    void followsARunningDownloadAndTheChipCounts()
    {
        Shell shell;
        QVERIFY(WidgetTest::showAndActivate(&shell.window, QSize(1280, 720)));
        // 3,000,000 bytes in pieces of 30,000 every 30 ms make 100 pieces, or about three seconds,
        // so the download is still running while the first checks are made.
        ScriptedAnswer drip;
        drip.body = sourceBytes(3'000'000);
        drip.contentType = "video/mp4";
        drip.trickleBytes = 30'000;
        drip.trickleIntervalMs = 30;
        ScriptedAnswer silent;
        // Holds back even the header for 30 seconds. As the default answer it serves the second
        // and third downloads, which therefore cannot finish during the test.
        silent.headerDelayMs = 30'000;
        shell.rig.server.enqueue(QStringLiteral("/movie/u/p/1.mp4"), drip);
        shell.rig.server.setDefaultAnswer(silent);
        // In a header, as in the home (never shown here, so it takes no focus from the window): with nothing
        // queued the chip hides itself, and it shows again once something is queued.
        QWidget header;
        auto* chip = new RecordingsIndicator(
            shell.rig.manager, [] {}, &header);
        QVERIFY(chip->isHidden());

        const QString id
            = shell.rig.enqueue(shell.rig.url(QStringLiteral("/movie/u/p/1.mp4")), QStringLiteral("Live One"));
        // Refreshed by hand before reading, so the checks need not wait for the chip to update
        // itself.
        chip->refresh();
        QCOMPARE(chip->labelText(), QStringLiteral("Recording"));
        QVERIFY(!chip->isHidden());
        shell.rig.enqueue(shell.rig.url(QStringLiteral("/movie/u/p/2.mp4")), QStringLiteral("Second"));
        shell.rig.enqueue(shell.rig.url(QStringLiteral("/movie/u/p/3.mp4")), QStringLiteral("Third"));
        chip->refresh();
        // Two downloads run at once, so the third one queued has to wait.
        QCOMPARE(chip->labelText(), QStringLiteral("3 recordings · 1 waiting"));
        QCOMPARE(chip->hintText(), QStringLiteral("Tap to manage recordings"));

        shell.open();
        QTRY_VERIFY(!shell.screen->model().loading);
        QVERIFY(shell.tile(QStringLiteral("pause:") + id));
        const auto showsRecording = [&shell] {
            const QStringList texts = shell.texts();
            // The prefix with its space matches the line of a transfer that has progress, and not
            // "Starting recording…", which stands there before any.
            return std::any_of(texts.begin(), texts.end(),
                [](const QString& t) { return t.startsWith(QStringLiteral("Recording… ")); });
        };
        QTRY_VERIFY_WITH_TIMEOUT(showsRecording(), 5000);
        QVERIFY(shell.texts().contains(QStringLiteral("Waiting… (queued)")));
        WidgetTest::saveScreenshot(&shell.window, QStringLiteral("saved_content_running"));

        QVERIFY(shell.focusByKeys(QStringLiteral("pause:") + id));
        WidgetTest::sendKey(Qt::Key_Return);
        QTRY_VERIFY(shell.tile(QStringLiteral("resume:") + id));
        // Checks the stored record as well, since the button alone would only show that the screen
        // changed.
        QCOMPARE(shell.rig.record(id)->status, DownloadStatus::paused);
        chip->refresh();
        // The paused item no longer counts, and the slot it frees goes to the third download: two
        // running, none waiting.
        QCOMPARE(chip->labelText(), QStringLiteral("2 recordings"));
        // Deleting the chip also takes it off the header, which would otherwise delete it as its
        // child. After an early return the header does so, still before the Shell and its manager
        // go.
        delete chip;
    }
};

// Supplies main() with a QApplication, which widgets need. The moc file is included below because
// the Q_OBJECT class is defined in this source file.
QTEST_MAIN(SavedContentScreenTest)
#include "tst_SavedContentScreen.moc"
