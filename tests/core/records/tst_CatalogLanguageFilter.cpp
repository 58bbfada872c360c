#include "core/records/CatalogLanguageFilter.h"
#include "platform/PreferenceStore.h"

#include <QTest>

class TestCatalogLanguageFilter : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void cleanup() { CatalogLanguageFilter::setSetting(QString()); }

    void englishOnly_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("kept");
        QTest::newRow("French prefix") << "FR - Le film" << false;
        QTest::newRow("English prefix") << "EN - The film" << true;
        QTest::newRow("English prefix, French release") << "EN - The film VF" << false;
        QTest::newRow("prefix with a lower-case letter") << "Fr - Le film" << true;
        QTest::newRow("prefix without blanks") << "DE-Der Film" << false;
        QTest::newRow("UK prefix: only EN counts as English") << "UK - BBC One" << false;
        QTest::newRow("Arabic letters") << "فيلم عربي" << false;
        QTest::newRow("Arabic inside a Latin name") << "EN - Film ع" << false;
        QTest::newRow("VOSTFR in lower case") << "Film vostfr" << false;
        QTest::newRow("TRUEFRENCH") << "Film.TrueFrench.1080p" << false;
        QTest::newRow("VF inside a word") << "VFX Studio" << true;
        QTest::newRow("no prefix") << "The film" << true;
        QTest::newRow("empty") << "" << true;
    }

    void englishOnly()
    {
        QFETCH(QString, name);
        QFETCH(bool, kept);
        CatalogLanguageFilter::setSetting(QStringLiteral("en"));
        QCOMPARE(CatalogLanguageFilter::keeps(name), kept);
        // Off, everything is kept.
        CatalogLanguageFilter::setSetting(QString());
        QVERIFY(CatalogLanguageFilter::keeps(name));
    }

    void settingFromPreferences_data()
    {
        QTest::addColumn<std::optional<QString>>("stored");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("missing") << std::optional<QString>() << false;
        QTest::newRow("en") << std::optional<QString>(QStringLiteral("en")) << true;
        QTest::newRow("empty") << std::optional<QString>(QString()) << false;
        QTest::newRow("another language") << std::optional<QString>(QStringLiteral("fr")) << false;
        QTest::newRow("EN in capitals") << std::optional<QString>(QStringLiteral("EN")) << false;
    }

    void settingFromPreferences()
    {
        QFETCH(std::optional<QString>, stored);
        QFETCH(bool, enabled);
        CatalogLanguageFilter::setSetting(QStringLiteral("en"));
        PreferenceStore preferences;
        if (stored)
            preferences.setString(QStringLiteral("setting_lang_filter"), *stored);
        CatalogLanguageFilter::loadFrom(preferences);
        QCOMPARE(CatalogLanguageFilter::isEnabled(), enabled);
        QCOMPARE(CatalogLanguageFilter::setting(), stored.value_or(QString()));
    }

    void keepOnlyKeepsOrder()
    {
        struct Item
        {
            QString name;
            int id;
        };
        const QList<Item> items
            = { { "FR - Un", 1 }, { "EN - Two", 2 }, { "Three", 3 }, { "Quatre VF", 4 }, { "Five", 5 } };
        CatalogLanguageFilter::setSetting(QStringLiteral("en"));
        QList<int> ids;
        for (const Item& item : CatalogLanguageFilter::keepOnly(items, [](const Item& i) { return i.name; }))
            ids.append(item.id);
        QCOMPARE(ids, QList<int>({ 2, 3, 5 }));
    }
};

QTEST_GUILESS_MAIN(TestCatalogLanguageFilter)
#include "tst_CatalogLanguageFilter.moc"
