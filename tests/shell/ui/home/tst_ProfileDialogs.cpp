// The profile switcher's rows: a name stands beside its avatar, at the start of the row in the page's reading
// order, whatever the script of the name.
#include "core/i18n/UiLocale.h"
#include "core/ui/Theme.h"
#include "core/ui/controls/FocusableTile.h"
#include "settings/Profile.h"
#include "shell/ui/home/ProfileDialogs.h"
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
};

QTEST_MAIN(TestProfileDialogs)
#include "tst_ProfileDialogs.moc"
