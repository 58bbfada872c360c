// The profile switcher's rows: a name stands beside its avatar, at the start of the row in the page's reading
// order, whatever the script of the name.
#include "core/i18n/UiLocale.h"
#include "core/ui/Theme.h"
#include "core/ui/controls/FocusableTile.h"
#include "core/ui/window/AppWindow.h"
#include "settings/Profile.h"
#include "shell/ui/home/ProfileDialogs.h"
#include "support/AppWalk.h"
#include "support/WidgetTestHelpers.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QTest>

namespace {

// The columns of a label's ink, as it draws itself.
QRect inkOf(QLabel* label)
{
    QImage image(label->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    label->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    QRect ink;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) > 40)
                ink |= QRect(x, y, 1, 1);
        }
    }
    return ink;
}

} // namespace

class TestProfileDialogs : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { Theme::install(*qApp); }
    void cleanup() { UiLocale::instance().set(QLocale(QStringLiteral("en"))); }

    void aNameStandsBesideItsAvatar_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("active");
        for (const char* language : { "en", "ar" }) {
            QTest::addRow("%s latin name", language) << language << "Default" << true;
            QTest::addRow("%s latin name, not in force", language) << language << "Sara" << false;
            QTest::addRow("%s arabic name", language) << language << "سارة" << false;
        }
    }
    void aNameStandsBesideItsAvatar()
    {
        QFETCH(QString, language);
        QFETCH(QString, name);
        QFETCH(bool, active);
        UiLocale::instance().set(QLocale(language));
        const bool rightToLeft = language == QLatin1String("ar");
        Profile profile;
        profile.id = QStringLiteral("p1");
        profile.name = name;
        profile.avatar = QStringLiteral("👤");
        ProfileSwitcherPanel panel({ profile }, active ? profile.id : QStringLiteral("other"));
        panel.setLayoutDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        auto* row = panel.findChild<FocusableTile*>(QStringLiteral("profileRow_p1"));
        QVERIFY(row);
        QLabel* label = nullptr;
        for (QLabel* candidate : row->findChildren<QLabel*>()) {
            if (candidate->text() == name)
                label = candidate;
        }
        QVERIFY(label);
        WidgetTest::saveScreenshot(&panel,
            QStringLiteral("profile-switcher-%1-%2")
                .arg(language, QString::fromLatin1(QTest::currentDataTag()).section(' ', 1).replace(' ', '-')));
        // The name's ink begins where the label begins on the avatar's side: at most a few pixels of bearing away,
        // not at the far end of the row.
        const QRect ink = inkOf(label);
        QVERIFY(!ink.isEmpty());
        const int gap = rightToLeft ? label->width() - 1 - ink.right() : ink.left();
        QVERIFY2(
            gap <= 4, qPrintable(QStringLiteral("%1 px from the avatar's side of %2").arg(gap).arg(label->width())));
    }

    // From the keyboard alone a new profile gets the avatar the viewer picks: Down from the name reaches the
    // chips, the arrows walk them with the focus in sight, Select chooses one, and Down goes on to the switch.
    void anAvatarIsChosenByKeys()
    {
        AppWindow window;
        window.navigator().replaceBase(new QWidget);
        QVERIFY(WidgetTest::showAndActivate(&window, QSize(800, 600)));
        QString created;
        QString avatar;
        auto* panel = new CreateProfilePanel([&](const QString& name, const QString& chosen, bool) {
            created = name;
            avatar = chosen;
            return true;
        });
        QCoro::Task<QVariant> shown = window.showDialog(panel);
        QTRY_COMPARE(AppWalk::focusedName(), QStringLiteral("profileName"));
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Mia"));
        WidgetTest::sendKey(Qt::Key_Down);
        QVERIFY2(AppWalk::focusedName().startsWith(QStringLiteral("avatarChip")), qPrintable(AppWalk::focusedName()));
        QWidget* first = QApplication::focusWidget();
        const QImage before = first->grab().toImage();
        WidgetTest::sendKey(Qt::Key_Right);
        QWidget* second = QApplication::focusWidget();
        QVERIFY(second != first);
        QVERIFY2(second->objectName().startsWith(QStringLiteral("avatarChip")), qPrintable(second->objectName()));
        // The chip that had the focus looks otherwise once it has gone.
        QVERIFY(first->grab().toImage() != before);
        WidgetTest::sendKey(Qt::Key_Down);
        QWidget* below = QApplication::focusWidget();
        QVERIFY2(below->objectName().startsWith(QStringLiteral("avatarChip")), qPrintable(below->objectName()));
        WidgetTest::sendKey(Qt::Key_Select);
        WidgetTest::saveScreenshot(&window, QStringLiteral("new-profile-avatar-by-keys"));
        const int index = below->objectName().mid(QStringLiteral("avatarChip").size()).toInt();
        QVERIFY(index > 0);
        for (int row = 0; row < 3 && AppWalk::focusedName() != QLatin1String("profileKids"); ++row)
            WidgetTest::sendKey(Qt::Key_Down);
        QCOMPARE(AppWalk::focusedName(), QStringLiteral("profileKids"));
        panel->findChild<QWidget*>(QStringLiteral("profileCreate"))->setFocus();
        WidgetTest::sendKey(Qt::Key_Return);
        QTRY_COMPARE(created, QStringLiteral("Mia"));
        QCOMPARE(avatar, Profile::avatars().at(index));
    }
};

QTEST_MAIN(TestProfileDialogs)
#include "tst_ProfileDialogs.moc"
