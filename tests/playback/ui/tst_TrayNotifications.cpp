#include "core/log/AppLog.h"
#include "core/ui/window/AppWindow.h"
#include "playback/notifications/NotificationService.h"
#include "playback/ui/TrayNotificationPresenter.h"
#include "shell/services/AppServices.h"
#include "shell/ui/root/AppIcon.h"
#include "support/MappedLibraries.h"
#include "support/TaskWait.h"
#include "support/TempAppFolders.h"
#include "support/WidgetTestHelpers.h"

#include <QApplication>
#include <QGuiApplication>
#include <QSystemTrayIcon>
#include <QTest>

#include <cstdlib>

// Defined by the build when the X client library is there to link.
#ifdef KELVORA_TEST_HAS_XCB
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>
#endif

// A notification goes to the desktop's notification area (the system tray) when the desktop has one. An X or
// Wayland desktop without a tray (a bare X server like Xvfb, many Wayland sessions) has no place outside the
// app's window where Qt can show a message: QSystemTrayIcon::isSystemTrayAvailable() is false, so the reminder
// is written to the log and shown in the window as a snackbar. Under xvfb-run this test also stands in a tray
// (an X client that owns the tray selection, as a panel's tray does) and checks that the message then reaches
// the tray's balloon instead.
class TestTrayNotifications : public QObject
{
    Q_OBJECT

private:
    static LocalNotification resumeReminder()
    {
        const auto channel = NotificationService::resumeReminders();
        return { NotificationService::reminderId(QStringLiteral("The Movie"), 50'000),
            QStringLiteral("Continue Watching"), QStringLiteral("The Movie - 42 min remaining"), channel.id,
            channel.name };
    }

    static QWidget* visibleBalloon()
    {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->isVisible() && QLatin1String(widget->metaObject()->className()) == QLatin1String("QBalloonTip"))
                return widget;
        }
        return nullptr;
    }

private Q_SLOTS:
    void initTestCase() { installAppIcon(); }

    void theAppHasItsIcon()
    {
        QVERIFY(!QApplication::windowIcon().isNull());
        const QPixmap small = appIcon().pixmap(32, 32);
        QVERIFY(!small.isNull());
        QCOMPARE(small.toImage().pixelColor(16, 16).alpha(), 255);
        // Drawn whole at every size a desktop asks for, by the program itself: Qt's icon-engine plugins are never
        // looked for and loaded before the window first shows.
        for (const int size : { 16, 64, 128, 256 }) {
            const QImage drawn = appIcon().pixmap(size, size).toImage();
            QCOMPARE(drawn.size(), QSize(size, size));
            QCOMPARE(drawn.pixelColor(size / 2, size / 2).alpha(), 255);
        }
        QCOMPARE(mappedLibrariesContaining(QStringLiteral("/iconengines/")), QStringList());
    }

    // The services' notifications, with the window's presenter as the app installs it.
    void withoutATrayTheWindowShowsTheNotification()
    {
        if (QSystemTrayIcon::isSystemTrayAvailable())
            QSKIP("this desktop has a notification area");
        TempAppFolders temp;
        AppServices services(temp.folders());
        AppWindow window;
        QVERIFY(WidgetTest::showAndActivate(&window, QSize(1280, 720)));
        services.setNotificationPresenter(std::make_unique<TrayNotificationPresenter>(&window));
        AppLog::logLines().clear();

        const LocalNotification reminder = resumeReminder();
        waitForTask(services.notifications().ensureInitialized());
        waitForTask(services.notifications().show(
            reminder.body, reminder.channelId, reminder.channelName, reminder.id, reminder.title));
        QCOMPARE(window.snackbarText(), QStringLiteral("Continue Watching: The Movie - 42 min remaining"));
        QVERIFY2(
            AppLog::memoryText().contains(QStringLiteral(
                "[notifications] notification [resume_reminders] Continue Watching: The Movie - 42 min remaining")),
            qPrintable(AppLog::memoryText()));
        WidgetTest::saveScreenshot(&window, QStringLiteral("notification-without-tray"));
    }

    void aTrayShowsTheNotificationAsItsBalloon()
    {
#ifdef KELVORA_TEST_HAS_XCB
        auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        if (QGuiApplication::platformName() != QLatin1String("xcb") || !x11 || !x11->connection())
            QSKIP("needs an X server (the test runs under xvfb-run too)");
        // Be the desktop's tray: own the selection that tray hosts own.
        xcb_connection_t* connection = x11->connection();
        const QByteArray selection = "_NET_SYSTEM_TRAY_S0"; // the one screen of the virtual server
        xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 0, uint16_t(selection.size()), selection.constData()), nullptr);
        QVERIFY(atom);
        QWidget trayHost;
        trayHost.setAttribute(Qt::WA_DontShowOnScreen);
        trayHost.winId();
        xcb_set_selection_owner(connection, xcb_window_t(trayHost.winId()), atom->atom, XCB_CURRENT_TIME);
        std::free(atom);
        xcb_flush(connection);
        QTRY_VERIFY(QSystemTrayIcon::isSystemTrayAvailable());

        AppWindow window;
        QVERIFY(WidgetTest::showAndActivate(&window, QSize(1280, 720)));
        TrayNotificationPresenter presenter(&window);
        waitForTask(presenter.initialize());
        QVERIFY(presenter.trayIcon());
        QVERIFY(presenter.trayIcon()->isVisible());
        QVERIFY(!presenter.trayIcon()->icon().isNull());

        waitForTask(presenter.present(resumeReminder()));
        QTRY_VERIFY(visibleBalloon());
        QWidget* balloon = visibleBalloon();
        const QString shown = [balloon] {
            QStringList texts;
            for (const QObject* child : balloon->findChildren<QObject*>()) {
                const QVariant text = child->property("text");
                if (text.isValid())
                    texts.append(text.toString());
            }
            return texts.join(QLatin1Char('\n'));
        }();
        QVERIFY2(shown.contains(QStringLiteral("Continue Watching")), qPrintable(shown));
        QVERIFY2(shown.contains(QStringLiteral("The Movie - 42 min remaining")), qPrintable(shown));
        QCOMPARE(window.snackbarText(), QString());
        WidgetTest::saveScreenshot(balloon, QStringLiteral("notification-tray-balloon"));
#else
        QSKIP("built without the X client library");
#endif
    }
};

QTEST_MAIN(TestTrayNotifications)
#include "tst_TrayNotifications.moc"
