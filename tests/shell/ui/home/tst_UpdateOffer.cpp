/*
 * Checks when the home offers an update, what the offer says and what each of its buttons does,
 * against an enrichment service run inside the test. UpdateWindow starts that service, writes its
 * address into the settings and only then builds the program's services and window. Each
 * startHome() replaces the home, which stands for another start of the program over the same
 * preferences, and waits for a new version request. A test that wants another offer calls answer()
 * before startHome(). Pages the program tries to open end up in a recording list.
 */
#include "EnrichmentService.h"
#include "core/i18n/Translations.h"
#include "core/i18n/UiLocale.h"
#include "core/ui/AppStyles.h"
#include "core/ui/window/AppWindow.h"
#include "core/ui/window/Navigator.h"
#include "enrichment/UpdateChecker.h"
#include "enrichment/ui/UpdateDialog.h"
#include "platform/PreferenceKeys.h"
#include "platform/PreferenceStore.h"
#include "shell/home/HomeScreenState.h"
#include "shell/services/AppServices.h"
#include "shell/services/AppVersion.h"
#include "shell/ui/home/HomeScreen.h"
#include "shell/ui/root/ScreenFactory.h"
#include "support/AppWalk.h"
#include "support/FakeClock.h"
#include "support/LoadedMachine.h"
#include "support/RecordingUrlOpener.h"
#include "support/TempAppFolders.h"
#include "support/WidgetTestHelpers.h"

#include <QFile>
#include <QLabel>
#include <QTest>

namespace {

// The settings of an installation whose enrichment service is ours on 127.0.0.1; the update check needs the
// address only, so no signing key is configured.
bool pointAt(const TempAppFolders& temp, const QUrl& service)
{
    // Has to run before AppServices is built over the same folders. The file is closed, and so
    // written out, when it goes out of scope on return.
    QFile file(temp.folders().support + QStringLiteral("/enrichment.json"));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write("{\"endpoint\":\"" + service.toString().toUtf8() + "\"}");
    return true;
}

enrichd::ServiceOptions serviceOptions()
{
    enrichd::ServiceOptions options;
    options.signingKey = "TEST_ONLY-kelvora-signing-key-000000000000a";
    // startHome() relies on request counts to tell that a new home has asked.
    options.recordRequests = true;
    return options;
}

// The home in the program's window, its update check asking our service (the seed offers build 12, version
// 1.5.0, over the running 1.4.0 build 11); pages the offer opens are captured.
struct UpdateWindow
{
    TempAppFolders temp;
    enrichd::EnrichmentService service { serviceOptions() };
    // Initialised in order of declaration, so the settings file exists before services is built
    // below. The address is taken only if start() gave a positive result. A failure cannot be
    // reported from here, which is why the tests begin by verifying this flag.
    bool configured = service.start() > 0 && pointAt(temp, service.url());
    FakeClock clock;
    AppServices services { temp.folders(), &clock };
    AppWindow window;
    ScreenFactory pages { services, window };
    HomeScreen* home = nullptr;
    RecordingUrlOpener opener;
    // A reference and not a copy: pages recorded after construction show up here.
    QList<QUrl>& opened = opener.opened;

    // The recorder is in place before any home exists, so no offer can reach a real browser.
    UpdateWindow() { services.updates().setUrlOpener(&opener); }

    // A home starts (again, as at the next start of the program) and its update check is answered.
    bool startHome(QSize size = QSize(1280, 720))
    {
        // The count is taken before the home is built, so an earlier start cannot satisfy the wait
        // below. With one request already counted, the second start waits for two.
        const int asked = service.requestCount("/v1/version");
        window.setClock(&clock);
        auto* state = new HomeScreenState(services, nullptr, PlaylistConfig(), QStringLiteral("Living Room"));
        state->setOpener(pages);
        home = new HomeScreen(state);
        window.navigator().replaceBase(home);
        // The window is shown on the first start only; size has no effect on later ones.
        if (!window.isVisible() && !WidgetTest::showAndActivate(&window, size))
            return false;
        // True means that the request was counted, not that the offer is on screen. Callers go on
        // to wait for the dialog or call noDialogAfterAnswer().
        return QTest::qWaitFor([&] { return service.requestCount("/v1/version") > asked; }, LoadedMachine::waitMs);
    }

    // Null while no offer is open, so the tests use it as a yes or no.
    UpdateDialog* dialog() const { return window.findChild<UpdateDialog*>(); }
    QString text(const QString& name) const
    {
        // A missing label reads as empty text, which fails a comparison with the expected words.
        auto* label = window.findChild<QLabel*>(name);
        return label ? label->text() : QString();
    }
    // The offer's answer is shown, or it has had time to be and was not.
    bool noDialogAfterAnswer()
    {
        // That something stays away cannot be waited for, so a fixed span of real time has to pass
        // before the look.
        QTest::qWait(300);
        return !dialog();
    }
    void answer(const QByteArray& platformEntry)
    {
        // The entry is wrapped under the name the checker uses for the running platform, so the
        // same test works on each of them. An entry of {"build":13} becomes
        // {"platforms":{"name":{"build":13}}}, with the platform's own name in place of "name".
        service.setFault(QStringLiteral("/v1/version"),
            enrichd::ServiceFault { .status = 200,
                .body = "{\"platforms\":{\"" + UpdateChecker::platformName().toUtf8() + "\":" + platformEntry + "}}" });
    }
};

} // namespace

class TestUpdateOffer : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { AppStyles::setAnimationScale(0); }
    void cleanup() { UiLocale::instance().set(QLocale(QLocale::English)); }

    void aNewerBuildIsOfferedWithItsNotesAndUpdateOpensItsPage_data()
    {
        WidgetTest::addLanguageAndSizeRows(
            { QStringLiteral("en"), QStringLiteral("ar") }, { QSize(1280, 720), QSize(800, 600) });
    }

    void aNewerBuildIsOfferedWithItsNotesAndUpdateOpensItsPage()
    {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        // Set before the window is built, so the home and the offer start out in this language.
        UiLocale::instance().set(QLocale(language));
        UpdateWindow w;
        QVERIFY(w.configured);
        QVERIFY(w.startHome(size));
        QTRY_VERIFY(w.dialog());
        // The dialog's texts in the interface language; the notes as the service wrote them.
        const auto text = [&language](const char* key) { return Translations::lookup(language, QLatin1String(key)); };
        QCOMPARE(w.text(QStringLiteral("updateTitle")), text("update.title"));
        // The sentence carries two versions, the one offered and the one running. The running one
        // comes from the program itself, so raising it does not break this check.
        QCOMPARE(w.text(QStringLiteral("updateText")),
            Translations::fillPlaceholders(text("update.body"),
                { { QStringLiteral("version"), QStringLiteral("1.5.0") },
                    { QStringLiteral("current"), appVersionNumber() } }));
        // The comparison above uses the catalog on both sides and would pass with a wrong text in
        // it; the English sentence is therefore also written out.
        if (language == QLatin1String("en"))
            QCOMPARE(w.text(QStringLiteral("updateText")),
                QStringLiteral("Kelvora 1.5.0 is available — you have ") + appVersionNumber() + QLatin1Char('.'));
        // The same English notes are expected under Arabic, because they come from the service and
        // not from the catalog.
        QCOMPARE(w.text(QStringLiteral("updateNotes")),
            QStringLiteral("Faster catalog refresh and cast credits on the details page."));
        QCOMPARE(w.text(QStringLiteral("updateHow")), text("update.sideload"));
        for (const auto& [name, key] : { std::pair { "updateSkip", "common.skip" },
                 std::pair { "updateLater", "common.later" }, std::pair { "updateOpen", "update.now" } }) {
            auto* button = w.window.findChild<QWidget*>(QLatin1String(name));
            QVERIFY2(WidgetTest::shownTexts(button).contains(text(key)), name);
        }
        // The main button has the focus; the buttons read Skip, Later, Update in reading order.
        QTRY_COMPARE(AppWalk::focusedName(), QStringLiteral("updateOpen"));
        // The row of buttons is mirrored in Arabic, so its start is on the right and Right moves
        // from Update to Later, and then to Skip.
        const Qt::Key towardsStart = language == QLatin1String("ar") ? Qt::Key_Right : Qt::Key_Left;
        WidgetTest::saveScreenshot(
            &w.window, QStringLiteral("update-offer-") + language + QLatin1Char('-') + QString::number(size.width()));
        WidgetTest::sendKey(towardsStart);
        QCOMPARE(AppWalk::focusedName(), QStringLiteral("updateLater"));
        WidgetTest::sendKey(towardsStart);
        QCOMPARE(AppWalk::focusedName(), QStringLiteral("updateSkip"));
        // Two steps the other way undo the two above, so that Return lands on Update.
        WidgetTest::sendKey(language == QLatin1String("ar") ? Qt::Key_Left : Qt::Key_Right);
        WidgetTest::sendKey(language == QLatin1String("ar") ? Qt::Key_Left : Qt::Key_Right);
        QCOMPARE(AppWalk::focusedName(), QStringLiteral("updateOpen"));
        WidgetTest::sendKey(Qt::Key_Return);
        QTRY_VERIFY(!w.dialog());
        QCOMPARE(w.opened.size(), 1);
        QCOMPARE(w.opened.first().scheme(), QStringLiteral("https"));
        // Opening is no skip: the next start offers it again.
        QVERIFY(!w.services.preferences().contains(PreferenceKeys::updateSkipBuild.key()));
    }

    void laterHidesTheOfferUntilTheNextStartAndSkipForGood()
    {
        // One window serves all the starts in this test, so what one answer leaves in the
        // preferences is there for the next home.
        UpdateWindow w;
        QVERIFY(w.configured);
        QVERIFY(w.startHome());
        QTRY_VERIFY(w.dialog());
        // The dialog can exist before its button has the focus, and a key sent too early would go
        // elsewhere.
        QTRY_COMPARE(AppWalk::focusedName(), QStringLiteral("updateOpen"));
        WidgetTest::sendKey(Qt::Key_Left);
        QCOMPARE(AppWalk::focusedName(), QStringLiteral("updateLater"));
        WidgetTest::sendKey(Qt::Key_Return);
        QTRY_VERIFY(!w.dialog());
        // Later leaves nothing in the preferences, so the next start has no reason to hold the
        // offer back.
        QVERIFY(!w.services.preferences().contains(PreferenceKeys::updateSkipBuild.key()));

        // Back acts as Later.
        QVERIFY(w.startHome());
        QTRY_VERIFY(w.dialog());
        QTRY_COMPARE(AppWalk::focusedName(), QStringLiteral("updateOpen"));
        WidgetTest::sendKey(Qt::Key_Escape);
        QTRY_VERIFY(!w.dialog());
        QVERIFY(!w.services.preferences().contains(PreferenceKeys::updateSkipBuild.key()));

        QVERIFY(w.startHome());
        QTRY_VERIFY(w.dialog());
        w.window.findChild<QWidget*>(QStringLiteral("updateSkip"))->setFocus();
        WidgetTest::sendKey(Qt::Key_Return);
        QTRY_VERIFY(!w.dialog());
        // What is stored is the number of the build refused, not a plain yes. That is how 12 stays
        // hidden below while 13 is offered.
        QCOMPARE(w.services.preferences().getInt(PreferenceKeys::updateSkipBuild.key()), std::optional<qint64>(12));
        QVERIFY(w.opened.isEmpty());

        // Skipped for good; a later build is offered again.
        QVERIFY(w.startHome());
        QVERIFY(w.noDialogAfterAnswer());
        // Build 13 is above the skipped 12, so the stored number no longer holds the offer back.
        w.answer("{\"build\":13,\"version\":\"1.6.0\",\"url\":\"https://downloads.example.test/k.AppImage\"}");
        QVERIFY(w.startHome());
        QTRY_VERIFY(w.dialog());
    }

    void aPageThatIsNotHttpsIsNeverOpened()
    {
        UpdateWindow w;
        QVERIFY(w.configured);
        // The offer itself is still made for a plain http page; it is the opening that must not
        // happen.
        w.answer("{\"build\":13,\"version\":\"1.6.0\",\"url\":\"http://downloads.example.test/k.AppImage\"}");
        QVERIFY(w.startHome());
        QTRY_VERIFY(w.dialog());
        QTRY_COMPARE(AppWalk::focusedName(), QStringLiteral("updateOpen"));
        WidgetTest::sendKey(Qt::Key_Return);
        QTRY_VERIFY(!w.dialog());
        // A page could be opened shortly after the dialog has closed, so the list is read after a
        // pause.
        QTest::qWait(50);
        QVERIFY(w.opened.isEmpty());
    }

    // A desktop without a browser: "Update" says so and names the page, instead of doing nothing visible.
    void withoutABrowserUpdateNamesThePage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("en") << "en";
        QTest::newRow("ar") << "ar";
    }

    void withoutABrowserUpdateNamesThePage()
    {
        QFETCH(QString, language);
        UiLocale::instance().set(QLocale(language));
        UpdateWindow w;
        QVERIFY(w.configured);
        // The recorder now reports failure but still notes the address, which the last check of
        // this test reads.
        w.opener.opens = false;
        const QString page = QStringLiteral("https://downloads.example.test/kelvora-1.6.0.AppImage");
        w.answer("{\"build\":13,\"version\":\"1.6.0\",\"url\":\"" + page.toUtf8() + "\"}");
        QVERIFY(w.startHome());
        QTRY_VERIFY(w.dialog());
        QTRY_COMPARE(AppWalk::focusedName(), QStringLiteral("updateOpen"));
        WidgetTest::sendKey(Qt::Key_Return);
        QTRY_VERIFY(!w.dialog());
        // The message may come after the dialog has closed, so it is waited for.
        QTRY_COMPARE(w.window.snackbarText(), translate(QStringLiteral("common.noBrowser"), { { "url", page } }));
        // Checks the address by itself, since the comparison above would also hold if translate()
        // left it out on both sides.
        QVERIFY(w.window.snackbarText().contains(page));
        WidgetTest::saveScreenshot(&w.window, QStringLiteral("update-no-browser-") + language);
        QCOMPARE(w.opened, QList<QUrl>({ QUrl(page) }));
    }

    void aStorePageSaysSo()
    {
        UpdateWindow w;
        QVERIFY(w.configured);
        // The mode changes the hint and the label of the main button. The entry has no notes,
        // which the check for the missing notes line needs.
        w.answer("{\"build\":13,\"version\":\"1.6.0\",\"mode\":\"store\",\"url\":\"https://store.example.test/k\"}");
        QVERIFY(w.startHome());
        QTRY_VERIFY(w.dialog());
        QCOMPARE(w.text(QStringLiteral("updateHow")), QStringLiteral("Open the store to update."));
        auto* open = w.window.findChild<QWidget*>(QStringLiteral("updateOpen"));
        QVERIFY(WidgetTest::shownTexts(open).contains(QStringLiteral("Open store")));
        // Without notes there is no notes line.
        QVERIFY(!w.window.findChild<QLabel*>(QStringLiteral("updateNotes")));
        WidgetTest::saveScreenshot(&w.window, QStringLiteral("update-offer-store"));
        QTRY_COMPARE(AppWalk::focusedName(), QStringLiteral("updateOpen"));
        WidgetTest::sendKey(Qt::Key_Return);
        QTRY_COMPARE(w.opened.size(), 1);
        QCOMPARE(w.opened.first(), QUrl(QStringLiteral("https://store.example.test/k")));
    }

    void anOlderOrEqualBuildShowsNothing_data()
    {
        QTest::addColumn<QByteArray>("entry");
        // The entries are made from the program's own numbers and stay right when those are
        // raised. With build 11 running, the rows offer 11 and 10.
        const QByteArray build = appBuildNumber().toUtf8();
        QTest::newRow("the running build and version") << QByteArray("{\"build\":" + build + ",\"version\":\""
            + appVersionNumber().toUtf8() + "\",\"url\":\"https://x.example.test/\"}");
        // The version 9.9.9 is higher than the running one, yet nothing may be offered: the build
        // number decides.
        QTest::newRow("an older build with a higher version") << QByteArray("{\"build\":"
            + QByteArray::number(build.toInt() - 1) + ",\"version\":\"9.9.9\",\"url\":\"https://x.example.test/\"}");
    }

    void anOlderOrEqualBuildShowsNothing()
    {
        QFETCH(QByteArray, entry);
        UpdateWindow w;
        QVERIFY(w.configured);
        w.answer(entry);
        // Success here proves that the service was asked, so a missing dialog cannot be put down
        // to a check that never ran.
        QVERIFY(w.startHome());
        QVERIFY(w.noDialogAfterAnswer());
    }
};

QTEST_MAIN(TestUpdateOffer)
#include "tst_UpdateOffer.moc"
