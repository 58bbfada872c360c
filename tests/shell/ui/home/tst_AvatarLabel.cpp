#include "core/ui/AppStyles.h"
#include "core/ui/Theme.h"
#include "core/ui/controls/StyledLabel.h"
#include "shell/ui/home/AvatarLabel.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QTest>

#include <optional>

namespace {

// The label the avatar stands in for: a plain-text label in the same style.
struct Pair
{
    QWidget box;
    StyledLabel* text;
    AvatarLabel* avatar;

    Pair(const TextStyle& style, const QString& shown, Qt::LayoutDirection direction, QSize size)
    {
        box.setLayoutDirection(direction);
        box.resize(size.width() * 2, size.height());
        text = new StyledLabel(shown, style, &box);
        avatar = new AvatarLabel(style, &box);
        text->setGeometry(QRect(QPoint(0, 0), size));
        avatar->setGeometry(QRect(QPoint(size.width(), 0), size));
        avatar->setAvatar(shown);
    }

    // Each label drawn on the same opaque ground, as the header's chip draws it.
    static QImage drawn(QWidget* label)
    {
        QImage image(label->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(AppStyles::surface());
        label->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    }
};

} // namespace

class TestAvatarLabel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { Theme::install(*qApp); }

    void showsWhatTheTextLabelShows_data()
    {
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("weight");
        QTest::addColumn<bool>("rightToLeft");
        QTest::addColumn<int>("height");
        // The header's chip gives the avatar more height than it asks for: odd and even spare heights put the
        // line on a half pixel or on a whole one.
        QTest::newRow("colour emoji, even spare height") << QStringLiteral("👤") << 20 << 400 << false << 32;
        QTest::newRow("colour emoji, odd spare height") << QStringLiteral("👤") << 20 << 400 << false << 33;
        QTest::newRow("another emoji, larger") << QStringLiteral("🦊") << 28 << 400 << false << 41;
        QTest::newRow("plain letters, bold") << QStringLiteral("AB") << 20 << 700 << false << 30;
        QTest::newRow("right to left") << QStringLiteral("👤") << 20 << 400 << true << 33;
        QTest::newRow("right to left, letters") << QStringLiteral("Kq") << 15 << 400 << true << 26;
        QTest::newRow("right-to-left letters") << QStringLiteral("عمر") << 18 << 400 << true << 31;
    }

    void showsWhatTheTextLabelShows()
    {
        QFETCH(QString, shown);
        QFETCH(int, size);
        QFETCH(int, weight);
        QFETCH(bool, rightToLeft);
        QFETCH(int, height);
        const TextStyle style = theme().text.label.withSize(size).withWeight(weight).withColor(AppStyles::lightText());
        Pair pair(style, shown, rightToLeft ? Qt::RightToLeft : Qt::LeftToRight, QSize(60, height));
        QTRY_VERIFY(pair.avatar->isAvatarShown());

        QCOMPARE(pair.avatar->sizeHint(), pair.text->sizeHint());
        QCOMPARE(pair.avatar->avatar(), shown);
        const QImage expected = Pair::drawn(pair.text);
        const QImage actual = Pair::drawn(pair.avatar);
        QVERIFY2(
            actual == expected, qPrintable(QStringLiteral("the avatar differs from the label's text %1").arg(shown)));
    }

    void theLastAvatarSetIsTheOneShown()
    {
        // A profile chosen while the avatar of the one before is still being drawn: the earlier picture, arriving
        // later, must not replace the new one.
        const TextStyle style = theme().text.label.withSize(22).withColor(AppStyles::lightText());
        Pair pair(style, QStringLiteral("🐼"), Qt::LeftToRight, QSize(60, 34));
        pair.avatar->setAvatar(QStringLiteral("🦁"));
        pair.text->setText(QStringLiteral("🦁"));
        QTRY_VERIFY(pair.avatar->isAvatarShown());
        // Give the first drawing every chance to land.
        QTest::qWait(100);
        QCOMPARE(pair.avatar->avatar(), QStringLiteral("🦁"));
        QVERIFY(Pair::drawn(pair.avatar) == Pair::drawn(pair.text));
    }

    void anAvatarArrivesWithItsRowLaidOut()
    {
        // The profile chip of the home: the avatar, then the name. When the avatar's picture arrives, the row
        // makes room for it before anything is drawn, so no frame shows the name cut short under the old room.
        const TextStyle style = theme().text.label.withSize(20).withColor(AppStyles::lightText());
        QWidget chip;
        auto* row = new QHBoxLayout(&chip);
        auto* avatar = new AvatarLabel(style, &chip);
        auto* name = new StyledLabel(QStringLiteral("Default"), style, &chip);
        row->addWidget(avatar);
        row->addWidget(name);
        row->addStretch(1);
        chip.resize(400, 50);
        chip.show();
        QVERIFY(QTest::qWaitForWindowExposed(&chip));
        std::optional<QRect> avatarAtArrival;
        std::optional<QRect> nameAtArrival;
        connect(avatar, &AvatarLabel::avatarShown, this, [&] {
            avatarAtArrival = avatar->geometry();
            nameAtArrival = name->geometry();
        });
        avatar->setAvatar(QStringLiteral("🦉"));
        QTRY_VERIFY(avatarAtArrival.has_value());
        QCOMPARE(avatarAtArrival->size(), avatar->sizeHint());
        QVERIFY(nameAtArrival->left() > avatarAtArrival->right());
        QCOMPARE(nameAtArrival->size(), name->sizeHint());
    }

    void anAvatarDrawnOnceShowsAtOnce()
    {
        // A home built again (a new playlist, a new profile list) shows the avatar in its first frame.
        const TextStyle style = theme().text.label.withSize(24).withColor(AppStyles::lightText());
        {
            Pair first(style, QStringLiteral("🐯"), Qt::LeftToRight, QSize(60, 36));
            QTRY_VERIFY(first.avatar->isAvatarShown());
        }
        Pair again(style, QStringLiteral("🐯"), Qt::LeftToRight, QSize(60, 36));
        QVERIFY(again.avatar->isAvatarShown());
        QVERIFY(Pair::drawn(again.avatar) == Pair::drawn(again.text));
    }
};

QTEST_MAIN(TestAvatarLabel)
#include "tst_AvatarLabel.moc"
