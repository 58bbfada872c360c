/*
 * Runs the phone side of the remote control against a real pairing host on loopback, in one
 * process, and checks both ends. RemoteWindow holds the two sides and a tile that pushes the
 * remote screen when pressed. A test may set the language, then builds the window, sets a starting
 * code if it wants one, and calls open(). Key presses then travel through the focused widget and
 * the client to the host, which records them as encoded text, while playback state travels the
 * other way into a label. The traffic is asynchronous, so results are polled for rather than read
 * at once.
 */
#include "core/i18n/UiLocale.h"
#include "core/input/PairingLink.h"
#include "core/ui/AppStyles.h"
#include "core/ui/controls/FocusableTile.h"
#include "core/ui/controls/TvButton.h"
#include "core/ui/window/AppWindow.h"
#include "core/ui/window/FolderListing.h"
#include "core/ui/window/Navigator.h"
#include "core/ui/window/Page.h"
#include "platform/PreferenceStore.h"
#include "platform/Spawn.h"
#include "remote/client/RemoteClient.h"
#include "remote/host/PairingHost.h"
#include "remote/ui/PairingScanScreen.h"
#include "remote/ui/PhonePairingScreen.h"
#include "remote/ui/RemoteControlScreen.h"
#include "support/FakeClock.h"
#include "support/FieldReading.h"
#include "support/LoadedMachine.h"
#include "support/LoopbackPorts.h"
#include "support/WidgetTestHelpers.h"

#include <QApplication>
#include <QImageWriter>
#include <QLabel>
#include <QLineEdit>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

using namespace std::chrono_literals;

namespace {

// Gives an empty string both when nothing has the focus and when the focused widget has no name,
// so it can be polled while the focus is between widgets.
QString focusedName()
{
    return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
}

// The big screen (a real pairing host on loopback) and, in a window of its own, this program as the phone.
struct RemoteWindow
{
    // Kept apart from the phone's store, so the two sides share no saved data. It is declared
    // before the host and therefore destroyed after it.
    PreferenceStore screenPreferences;
    std::unique_ptr<PairingHost> host;
    // Messages in order of arrival. The list is not cleared during a test, so expected sizes are
    // running totals.
    QStringList commands;
    PreferenceStore phonePreferences;
    FakeClock clock;
    // Must stay below the store and the clock it is built from, because members are initialised in
    // the order they are declared.
    RemoteClient client { phonePreferences, clock };
    // Declared after the client, so the window and the pages in it are destroyed while the client
    // still exists.
    AppWindow window;
    FocusableTile* opener = nullptr;
    // Read when the opener is pressed, not when the window is built. A test can therefore set it
    // after construction and clear it before a second opening.
    std::optional<QString> initialCode;

    RemoteWindow()
    {
        PairingHost::Options options;
        options.firstPort = closedLoopbackPort();
        options.bindAddress = QHostAddress::LocalHost;
        // Has to agree with the bind address above: a host listening on loopback alone could not
        // be reached through a LAN address.
        options.lanAddress = [] { return std::optional<QString>(QStringLiteral("127.0.0.1")); };
        host = std::make_unique<PairingHost>(screenPreferences, options);
        // Keeps the encoded form, so the tests compare exact text, including which keys are
        // present and their order.
        host->setCommandSink([this](const RemoteMessage& message) { commands.append(message.encode()); });
        auto* base = new Page;
        auto* layout = new QVBoxLayout(base);
        // The push is spawned and not waited for, which is why open() polls for the screen
        // afterwards.
        opener = new FocusableTile(new QLabel(QStringLiteral("Remote")), [this] {
            spawn(window.navigator().push(new RemoteControlScreen(client, initialCode)), QStringLiteral("test"));
        });
        opener->setObjectName(QStringLiteral("opener"));
        layout->addWidget(opener);
        window.navigator().replaceBase(base);
    }

    // Not a plain getter: each call asks the host to open a pairing window. The result is empty
    // when the host makes no offer.
    QString link()
    {
        const auto offer = host->openPairingWindow(QStringLiteral("Kelvora on PC"));
        return offer ? pairingLinkOf(*offer) : QString();
    }

    // Null once the screen has left the window, which is how a test sees that Back has worked.
    RemoteControlScreen* screen() const { return window.findChild<RemoteControlScreen*>(); }
    QWidget* named(const QString& name) const { return window.findChild<QWidget*>(name); }

    // Opens the remote screen as a user would, by pressing Enter on the tile. The size counts only
    // while the window is not yet visible; a later call reuses the window as it is. Success means
    // that the screen is visible, not that the client is connected.
    bool open(QSize size)
    {
        if (!window.isVisible() && !WidgetTest::showAndActivate(&window, size))
            return false;
        opener->setFocus();
        WidgetTest::sendKey(Qt::Key_Return);
        return QTest::qWaitFor([this] { return screen() && screen()->isVisible(); }, LoadedMachine::waitMs);
    }

    // Presses one arrow key until the named widget has the focus, and presses nothing if it
    // already has. The limit of 12 turns an unreachable widget into a failure instead of an
    // endless loop, and the final comparison counts a twelfth press that lands on the target.
    bool walkTo(const QString& name, Qt::Key key)
    {
        for (int i = 0; i < 12 && focusedName() != name; ++i)
            WidgetTest::sendKey(key);
        return focusedName() == name;
    }
};

} // namespace

// Each test builds its own host and client. What outlasts a test is application-wide, the
// animation scale and the language, and the first two slots take care of those.
class TestRemoteControlScreen : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { AppStyles::setAnimationScale(0); }
    // Qt Test runs this after every data row, even a failed one, so a test that stops early in
    // Arabic does not pass its language on to tests that expect English.
    void cleanup() { UiLocale::instance().set(QLocale(QLocale::English)); }

    // A pasted link pairs; the remote's keys, typing and playlist dialogs reach the screen, and its state comes
    // back to the now-playing card.
    void aPastedLinkPairsAndTheKeysDriveTheScreen_data()
    {
        // The two widths fall on either side of the "wider than 800" branch in the test, and
        // Arabic mirrors the button row that the test walks along.
        WidgetTest::addLanguageAndSizeRows(
            { QStringLiteral("en"), QStringLiteral("ar") }, { QSize(800, 600), QSize(1280, 720) });
    }

    void aPastedLinkPairsAndTheKeysDriveTheScreen()
    {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        UiLocale::instance().set(QLocale(language));
        RemoteWindow w;
        // The link has to be made before the screen opens, since making it also opens the host's
        // pairing window.
        w.initialCode = w.link();
        QVERIFY(w.open(size));
        // Gives names such as "ar-1280x720", so the rows do not overwrite each other's
        // screenshots.
        const QString tag = language + QLatin1Char('-') + QString::number(size.width()) + QLatin1Char('x')
            + QString::number(size.height());
        // Allows more than the default five seconds of the QTRY macros, because a real connection
        // and pairing have to finish.
        QTRY_VERIFY_WITH_TIMEOUT(w.client.isConnected(), 10000);
        QTRY_VERIFY(w.named(QStringLiteral("remotePad")));
        QTRY_COMPARE(focusedName(), QStringLiteral("remoteOk"));
        QCOMPARE(w.client.loadSavedScreens().size(), 1);
        w.host->broadcastState(nlohmann::ordered_json { { "playing", true }, { "title", "Evening news" } });
        QTRY_COMPARE(
            qobject_cast<QLabel*>(w.named(QStringLiteral("remoteNowPlaying")))->text(), QStringLiteral("Evening news"));
        // Checked again because the arriving state must not take the focus from the OK key; the
        // next Enter goes to whatever is focused.
        QTRY_COMPARE(focusedName(), QStringLiteral("remoteOk"));
        WidgetTest::saveScreenshot(&w.window, QStringLiteral("remote-pad-") + tag);

        // The first Enter presses OK, the arrow moves the focus to the Up key, and the second
        // Enter presses that. Comparing the whole list also shows that moving the focus sends
        // nothing itself.
        WidgetTest::sendKey(Qt::Key_Return);
        QVERIFY(w.walkTo(QStringLiteral("remoteUp"), Qt::Key_Up));
        WidgetTest::sendKey(Qt::Key_Return);
        QTRY_COMPARE(w.commands, QStringList({ "{\"t\":\"ok\"}", "{\"t\":\"up\"}" }));

        // Typing: the dialog's field has the focus, Enter sends the text as typed.
        QVERIFY(w.walkTo(QStringLiteral("remoteType"), Qt::Key_Down));
        WidgetTest::sendKey(Qt::Key_Return);
        QTRY_COMPARE(focusedName(), QStringLiteral("typeField"));
        // The leading space is there to show that typed text is not trimmed.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral(" news"));
        WidgetTest::saveScreenshot(&w.window, QStringLiteral("remote-type-") + tag);
        WidgetTest::sendKey(Qt::Key_Return);
        // A wide window's Enter leaves the field for the buttons, as every field there does; Send then sends.
        if (size.width() > 800) {
            // Either button may receive the focus. The row is mirrored in Arabic, so Send is then
            // reached with Left instead of Right; if it already has the focus, walkTo presses
            // nothing.
            QTRY_VERIFY(focusedName() == QLatin1String("typeSend") || focusedName() == QLatin1String("typeCancel"));
            QVERIFY(
                w.walkTo(QStringLiteral("typeSend"), language == QLatin1String("ar") ? Qt::Key_Left : Qt::Key_Right));
            WidgetTest::sendKey(Qt::Key_Return);
        }
        // Waits for the new total first, so that last() is the message just sent and not the one
        // before it.
        QTRY_COMPARE(w.commands.size(), 3);
        QCOMPARE(w.commands.last(), QStringLiteral("{\"t\":\"text\",\"text\":\" news\"}"));

        // A playlist: the URL trimmed, no username, the password as typed.
        QTRY_VERIFY(!w.named(QStringLiteral("typeDialog")));
        QVERIFY(w.walkTo(QStringLiteral("remotePlaylist"), Qt::Key_Down));
        WidgetTest::sendKey(Qt::Key_Return);
        QTRY_COMPARE(focusedName(), QStringLiteral("playlistUrl"));
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral(" http://127.0.0.1:8080/list.m3u "));
        qobject_cast<QLineEdit*>(w.named(QStringLiteral("playlistPassword")))->setText(QStringLiteral(" pw"));
        WidgetTest::saveScreenshot(&w.window, QStringLiteral("remote-playlist-") + tag);
        // Focusing the button directly keeps the steps the same at both widths, where Enter in a
        // field behaves differently.
        w.named(QStringLiteral("playlistSend"))->setFocus();
        WidgetTest::sendKey(Qt::Key_Return);
        QTRY_COMPARE(w.commands.size(), 4);
        // The user name field was left empty, and its key is absent from the message rather than
        // sent with an empty value.
        QCOMPARE(w.commands.last(),
            QStringLiteral("{\"t\":\"playlist\",\"url\":\"http://127.0.0.1:8080/list.m3u\",\"password\":\" pw\"}"));

        // Back leaves the screen and keeps the session.
        QTRY_VERIFY(!w.named(QStringLiteral("playlistDialog")));
        // The wait above matters: while the dialog is open, Escape closes the dialog and not the
        // screen.
        WidgetTest::sendKey(Qt::Key_Escape);
        QTRY_VERIFY(!w.screen());
        // The client belongs to RemoteWindow and not to the screen, so the connection outlives the
        // screen.
        QVERIFY(w.client.isConnected());
        // Opening again (without a code) while connected shows the pad at once and starts no new attempt.
        w.initialCode.reset();
        QVERIFY(w.open(size));
        // Checked without polling on purpose: the pad has to be there already when open() returns.
        QVERIFY(w.named(QStringLiteral("remotePad")));
        QCOMPARE(w.client.state(), RemoteConnectionState::connected);
    }

    // The pasted link and the playlist's address, user name and password read left to right in Arabic too, at the
    // edge the texts around them start from; a typed text is the user's own and follows the language.
    void addressFieldsReadLeftToRight_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QSize>("size");
        QTest::newRow("Arabic 800x600") << "ar" << QSize(800, 600);
        QTest::newRow("Arabic 1280x720") << "ar" << QSize(1280, 720);
        // The English row is the counterpart: the same checks, with the text expected at the left
        // edge.
        QTest::newRow("English 800x600") << "en" << QSize(800, 600);
    }

    void addressFieldsReadLeftToRight()
    {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        UiLocale::instance().set(QLocale(language));
        const bool arabic = language == QLatin1String("ar");
        const QString tag = language + QLatin1Char('-') + QString::number(size.width());
        RemoteWindow w;
        QVERIFY(w.open(size));
        // Fills the named field and checks its direction and the side its text sits on. A failed
        // check returns from this lambda only, so the caller has to ask whether the test has
        // failed and stop by itself.
        const auto readsLeftToRight = [&](const QString& name) {
            auto* field = qobject_cast<QLineEdit*>(w.named(name));
            QVERIFY2(field, qPrintable(name));
            // The closing slash has no direction of its own. In a right-to-left field it would be
            // drawn at the left end, so it exposes a wrong direction that letters alone would
            // hide.
            field->setText(QStringLiteral("http://127.0.0.1:8080/get.php?user=a&pass=b/"));
            QCOMPARE(field->layoutDirection(), Qt::LeftToRight);
            const FieldReading::Reading reading = FieldReading::of(field);
            QVERIFY2(reading.start < reading.end, qPrintable(name));
            // In a field 400 wide, Arabic text should end near the right edge, say at 390, and 390
            // > 200 matches arabic being true. English text should start near the left, say at 10,
            // and 10 > 200 is false, matching arabic being false.
            const qreal edge = arabic ? reading.end : reading.start;
            QVERIFY2((edge > field->width() / 2.0) == arabic, qPrintable(name));
        };
        // The scanner's field for a pasted link.
        w.named(QStringLiteral("remoteScan"))->setFocus();
        WidgetTest::sendKey(Qt::Key_Return);
        QTRY_VERIFY(w.named(QStringLiteral("scanCodeField")));
        readsLeftToRight(QStringLiteral("scanCodeField"));
        if (QTest::currentTestFailed())
            return;
        WidgetTest::saveScreenshot(&w.window, QStringLiteral("remote-paste-address-") + tag);
        auto* code = qobject_cast<QLineEdit*>(w.named(QStringLiteral("scanCodeField")));
        // Replaces the sample address left by the check above. The pairing window is opened only
        // now, just before the link is used.
        code->setText(w.link());
        w.named(QStringLiteral("scanConnect"))->setFocus();
        WidgetTest::sendKey(Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(w.client.isConnected(), 10000);
        QTRY_VERIFY(w.named(QStringLiteral("remotePlaylist")));

        w.named(QStringLiteral("remotePlaylist"))->setFocus();
        WidgetTest::sendKey(Qt::Key_Return);
        QTRY_COMPARE(focusedName(), QStringLiteral("playlistUrl"));
        for (const char* name : { "playlistUrl", "playlistUsername", "playlistPassword" }) {
            readsLeftToRight(QLatin1String(name));
            if (QTest::currentTestFailed())
                return;
        }
        WidgetTest::saveScreenshot(&w.window, QStringLiteral("remote-playlist-address-") + tag);
        // Leaves the dialog without sending; the wait that follows makes sure it is gone before
        // the next button is focused.
        WidgetTest::sendKey(Qt::Key_Escape);
        QTRY_VERIFY(!w.named(QStringLiteral("playlistDialog")));

        w.named(QStringLiteral("remoteType"))->setFocus();
        WidgetTest::sendKey(Qt::Key_Return);
        QTRY_COMPARE(focusedName(), QStringLiteral("typeField"));
        QCOMPARE(QApplication::focusWidget()->layoutDirection(), arabic ? Qt::RightToLeft : Qt::LeftToRight);
    }

    // An empty typed text and a blank playlist address send nothing; a text of blanks is sent as it is.
    void emptyDialogsSendNothing()
    {
        RemoteWindow w;
        w.initialCode = w.link();
        QVERIFY(w.open(QSize(800, 600)));
        QTRY_VERIFY(w.named(QStringLiteral("remotePad")));
        // One full round through the typing dialog. It ends by waiting for the dialog to close, so
        // the next step starts from the pad.
        const auto typeAndSend = [&](const QString& text) {
            w.named(QStringLiteral("remoteType"))->setFocus();
            WidgetTest::sendKey(Qt::Key_Return);
            QTRY_COMPARE(focusedName(), QStringLiteral("typeField"));
            QTest::keyClicks(QApplication::focusWidget(), text);
            w.named(QStringLiteral("typeSend"))->setFocus();
            WidgetTest::sendKey(Qt::Key_Return);
            QTRY_VERIFY(!w.named(QStringLiteral("typeDialog")));
        };
        typeAndSend(QString());
        w.named(QStringLiteral("remotePlaylist"))->setFocus();
        WidgetTest::sendKey(Qt::Key_Return);
        QTRY_COMPARE(focusedName(), QStringLiteral("playlistUrl"));
        // Blanks are trimmed from an address, as the pairing test shows, so this one counts as
        // empty.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("   "));
        w.named(QStringLiteral("playlistSend"))->setFocus();
        WidgetTest::sendKey(Qt::Key_Return);
        QTRY_VERIFY(!w.named(QStringLiteral("playlistDialog")));
        // This text also serves as a marker. It is sent last, so once it arrives as the first and
        // only command, the two dialogs before it are known to have sent nothing, with no need for
        // a fixed delay.
        typeAndSend(QStringLiteral("  "));
        QTRY_COMPARE(w.commands.size(), 1);
        QCOMPARE(w.commands.first(), QStringLiteral("{\"t\":\"text\",\"text\":\"  \"}"));
        QVERIFY(!WidgetTest::shownTexts(&w.window).contains(QStringLiteral("Playlist sent to the screen")));
    }

    // In the interface language: the screen's title and the reason a code cannot be used.
    void unusableCodesSayWhyAndConnectNothing_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        const QString secret = QStringLiteral("AAECAwQFBgcICQoLDA0ODxAREhM%3D");
        const QString webLink = QStringLiteral("http://127.0.0.1/pair?v=1");
        // Both links carry the same secret. This one has version 2 and a usable port, so the
        // version is what rules it out; the next has version 1 and port 0, so the port does.
        const QString newer = QStringLiteral("kelvora://pair?v=2&h=127.0.0.1&p=1&s=") + secret;
        const QString damaged = QStringLiteral("kelvora://pair?v=1&h=127.0.0.1&p=0&s=") + secret;
        QTest::newRow("web link") << "en" << webLink << QStringLiteral("Remote")
                                  << QStringLiteral("That is not a Kelvora pairing code.");
        QTest::newRow("newer version") << "en" << newer << QStringLiteral("Remote")
                                       << QStringLiteral(
                                              "That screen is running a newer Kelvora. Update this phone first.");
        QTest::newRow("damaged") << "en" << damaged << QStringLiteral("Remote")
                                 << QStringLiteral("That code is damaged. Show a new one.");
        // The expected translations are written out in full, so a text left in English fails the
        // row.
        QTest::newRow("newer version, French")
            << "fr" << newer << QStringLiteral("Télécommande")
            << QStringLiteral(
                   "Cet écran utilise une version plus récente de Kelvora. Mettez d'abord ce téléphone à jour.");
        QTest::newRow("damaged, Arabic") << "ar" << damaged << QStringLiteral("جهاز التحكّم")
                                         << QStringLiteral("هذا الرمز تالف. اعرض رمزًا جديدًا.");
    }

    void unusableCodesSayWhyAndConnectNothing()
    {
        QFETCH(QString, language);
        QFETCH(QString, code);
        QFETCH(QString, title);
        QFETCH(QString, message);
        UiLocale::instance().set(QLocale(language));
        RemoteWindow w;
        w.initialCode = code;
        QVERIFY(w.open(QSize(800, 600)));
        QTRY_COMPARE(w.screen()->message(), std::optional<QString>(message));
        QVERIFY(WidgetTest::shownTexts(w.screen()).contains(message));
        QCOMPARE(qobject_cast<QLabel*>(w.named(QStringLiteral("remoteTitle")))->text(), title);
        // Still idle means the code was turned down before any connection was tried.
        QCOMPARE(w.client.state(), RemoteConnectionState::idle);
        // Something must hold the focus even after a refusal, or the keys would have nowhere to
        // go.
        QTRY_VERIFY(!focusedName().isEmpty());
        const QString tag = QTest::currentDataTag();
        // The file name holds only the language, so one row for each language is saved: of the
        // three English rows, just the newer version one passes this test.
        if (tag.startsWith(QLatin1String("newer version")) || language == QLatin1String("ar"))
            WidgetTest::saveScreenshot(&w.window, QStringLiteral("remote-unusable-%1-800x600").arg(language));
    }

    // A screen whose code is no longer shown refuses a new phone; the message says what to do.
    void aClosedWindowShowsItsFailureText()
    {
        RemoteWindow w;
        w.initialCode = w.link();
        // The link stays well formed, but the host stops pairing before the phone uses it. The
        // refusal therefore comes from the host and not from reading the code.
        w.host->closePairingWindow();
        QVERIFY(w.open(QSize(800, 600)));
        QTRY_COMPARE_WITH_TIMEOUT(w.screen()->message(),
            std::optional<QString>(RemoteControlScreen::failureText(RemoteFailure::screenNotPairing)), 10000);
        // After a refusal the screen must settle back into its idle view instead of waiting on.
        QVERIFY(!w.screen()->isBusy());
        QVERIFY(w.named(QStringLiteral("remoteIdle")));
    }

    // Opening without a code reconnects to the screen saved last, not to an older one.
    void openingReconnectsToTheLastSavedScreen()
    {
        RemoteWindow w;
        const auto offer = parsePairingLink(w.link());
        // Set by the coroutine below when pairing ends. The coroutine takes all it needs as
        // parameters, which are kept in its frame; captures would live in the temporary lambda,
        // which is gone after that statement.
        bool paired = false;
        auto pairing = [](RemoteClient* client, PairingOffer offer, bool* into) -> QCoro::Task<> {
            *into = co_await client->pairWith(offer);
        }(&w.client, *offer, &paired);
        QTRY_VERIFY(paired);
        // A copy, because the entry is removed below and then saved again.
        const SavedScreen real = w.client.loadSavedScreens().first();
        // Without this the later connection check could pass on the session that pairing left
        // behind.
        w.client.disconnectFromScreen();
        // An older entry for a screen that is gone, then the real one saved last.
        w.client.forgetScreen(real);
        // Removing the real entry first and saving it after this one fixes the order as old, then
        // real. The old entry has another port, so choosing it would not reach the running host.
        w.client.saveScreen(SavedScreen { QStringLiteral("127.0.0.1"), closedLoopbackPort(), QStringLiteral("Old TV"),
            QStringLiteral("id-old"), QByteArray(32, 'o') });
        w.client.saveScreen(real);

        QVERIFY(w.open(QSize(800, 600)));
        QTRY_VERIFY_WITH_TIMEOUT(w.client.isConnected(), 10000);
        // The name tells the entries apart, since the older one is called "Old TV".
        QCOMPARE(w.client.screenName(), std::optional<QString>(QStringLiteral("Linux PC")));
        QTRY_VERIFY(w.named(QStringLiteral("remotePad")));
        QVERIFY(!w.screen()->message());
    }

    // The picture of the pairing screen's code, saved to a file, reads back to exactly its link.
    void aPictureOfThePairingCodeReadsBackToItsLink()
    {
        PreferenceStore preferences;
        PairingHost::Options options;
        options.firstPort = closedLoopbackPort();
        options.bindAddress = QHostAddress::LocalHost;
        options.lanAddress = [] { return std::optional<QString>(QStringLiteral("127.0.0.1")); };
        PairingHost host(preferences, options);
        FakeClock clock;
        PhonePairingScreen pairing(&host, QStringLiteral("Kelvora on PC"), clock);
        QVERIFY(WidgetTest::showAndActivate(&pairing, QSize(800, 600)));
        // The folder and the pictures in it are deleted when this object goes out of scope.
        QTemporaryDir folder;
        // Saved in every format the picker's picture filter offers that can be written here.
        const QStringList patterns = filterPatterns(PairingScanScreen::pictureFilter());
        // Guards the loop below, which skips formats it cannot write and would pass without
        // checking anything if the list were empty.
        QVERIFY2(patterns.contains(QStringLiteral("*.png")) && patterns.contains(QStringLiteral("*.jpg")),
            qPrintable(patterns.join(QLatin1Char(' '))));
        const QList<QByteArray> writable = QImageWriter::supportedImageFormats();
        for (const QString& pattern : patterns) {
            // Drops the "*." in front, so "*.png" becomes "png".
            const QString format = pattern.mid(2);
            if (!writable.contains(format.toLatin1()))
                continue;
            const QString path = folder.filePath(QStringLiteral("code.") + format);
            // The suffix of the path selects the format. The picture is of the whole pairing
            // screen, so the reader has to find the code among everything else on it.
            QVERIFY(pairing.grab().save(path));
            QCOMPARE(PairingScanScreen::readCodeFromImage(path), std::optional<QString>(pairing.link()));
        }
        QCOMPARE(classifyPairingLink(pairing.link()), PairingScanResult::valid);
        // A file that does not exist yields no code.
        QVERIFY(!PairingScanScreen::readCodeFromImage(folder.filePath(QStringLiteral("missing.png"))));
    }
};

// Supplies main() with an application object. The moc output is included below because the
// Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(TestRemoteControlScreen)
#include "tst_RemoteControlScreen.moc"
