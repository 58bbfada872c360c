/*
 * Checks the translation tables, the filling of placeholders, and how the interface language is
 * chosen, stored and restored. The current language sits in the single UiLocale instance, which
 * translate and currentLanguageCode follow, so it is put back to English around each test. Loading
 * takes a supported stored code first, then the platform language, then English. Setting a
 * language applies it, announces it through the changed signal and writes it to the preferences.
 */
#include "core/i18n/Translations.h"
#include "core/i18n/UiLocale.h"
#include "platform/PreferenceStore.h"
#include "support/TempAppFolders.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Collects the names found between braces, lower-case letters only. The result is a set, so a
// translation may reorder or repeat a placeholder: "{a}/{m}, {m}" gives a and m.
QSet<QString> placeholdersOf(const QString& text)
{
    QSet<QString> names;
    static const QRegularExpression pattern(QStringLiteral("\\{([a-z]+)\\}"));
    for (const auto& match : pattern.globalMatch(text))
        names.insert(match.captured(1));
    return names;
}

} // namespace

class TestTranslations : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The locale is shared by the whole process, so a language left over from one test would
    // change the next one's result.
    void init() { UiLocale::instance().set(QLocale(QStringLiteral("en"))); }
    void cleanup() { UiLocale::instance().set(QLocale(QStringLiteral("en"))); }

    void everyLanguageHasTheSameKeysAndPlaceholders()
    {
        const QStringList english = Translations::keys(QStringLiteral("en"));
        QVERIFY(!english.isEmpty());
        for (const QString& code : { QStringLiteral("fr"), QStringLiteral("ar") }) {
            // Compares the lists in order, so keys must come back in the same order for every
            // language, not just be the same keys.
            QCOMPARE(Translations::keys(code), english);
            for (const QString& key : english) {
                // Names the language and the key on failure, which the loop would otherwise hide.
                QVERIFY2(!Translations::lookup(code, key).isEmpty(), qPrintable(code + QLatin1Char(' ') + key));
                QCOMPARE(placeholdersOf(Translations::lookup(code, key)),
                    placeholdersOf(Translations::lookup(QStringLiteral("en"), key)));
            }
        }
    }

    void translateLooksUpAndFills_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("key");
        QTest::addColumn<TranslateParams>("params");
        QTest::addColumn<QString>("expected");

        // Only the 3 comes from the parameters; the 10 is part of the text itself.
        QTest::newRow("English count") << "en"
                                       << "settings.playlistCount" << TranslateParams { { "n", "3" } }
                                       << "3/10 playlists";
        // Two parameters fill three places: the pair "2/2" and the "2 flux" further on.
        QTest::newRow("French fills every place of a repeated placeholder")
            << "fr"
            << "player.connLimit" << TranslateParams { { "a", "2" }, { "m", "2" } }
            << "Limite de connexions atteinte (2/2).\n\nCette playlist n'autorise que 2 flux à la fois — sur tous les "
               "appareils. Arrêtez la lecture sur votre autre appareil (ou attendez quelques secondes que le dernier "
               "flux se ferme) puis réessayez.";
        QTest::newRow("Arabic") << "ar"
                                << "common.cancel" << TranslateParams {} << "إلغاء";
        // No parameter is given for {current}, so it stays in the text as written.
        QTest::newRow("unmatched braces stay") << "en"
                                               << "update.body" << TranslateParams { { "version", "1.5.0" } }
                                               << "Kelvora 1.5.0 is available — you have {current}.";
        QTest::newRow("parameters without a place are ignored")
            << "en"
            << "common.ok" << TranslateParams { { "n", "3" } } << "OK";
        QTest::newRow("language without a table falls back to English")
            << "de"
            << "nav.movies" << TranslateParams {} << "Movies";
        QTest::newRow("unknown key gives the key") << "fr"
                                                   << "nav.nowhere" << TranslateParams {} << "nav.nowhere";
        // An unknown key stands in for its text and is then filled like one: "x.{n}" with n = 1
        // gives "x.1".
        QTest::newRow("unknown key keeps its braces") << "en"
                                                      << "x.{n}" << TranslateParams { { "n", "1" } } << "x.1";
    }

    void translateLooksUpAndFills()
    {
        QFETCH(QString, language);
        QFETCH(QString, key);
        QFETCH(TranslateParams, params);
        QFETCH(QString, expected);
        // Sets the locale directly, without the check for supported languages, so that the "de"
        // row reaches the fallback inside translate.
        UiLocale::instance().set(QLocale(language));
        QCOMPARE(translate(key, params), expected);
    }

    void loadUiLanguagePrefersTheStoredChoice_data()
    {
        QTest::addColumn<QString>("stored"); // empty: nothing stored
        QTest::addColumn<QString>("platform");
        QTest::addColumn<QString>("expected");

        QTest::newRow("nothing stored on a French system") << ""
                                                           << "fr_FR"
                                                           << "fr";
        // A stored code without a table is passed over as if nothing were stored, and the platform
        // decides.
        QTest::newRow("unsupported stored code on an Arabic system") << "de"
                                                                     << "ar_EG"
                                                                     << "ar";
        QTest::newRow("stored choice beats the platform") << "fr"
                                                          << "ar_EG"
                                                          << "fr";
        QTest::newRow("stored English beats the platform") << "en"
                                                           << "fr_CA"
                                                           << "en";
        // Neither source gives a supported language, so the English set by init stays in force.
        QTest::newRow("unsupported platform keeps English") << ""
                                                            << "de_DE"
                                                            << "en";
    }

    void loadUiLanguagePrefersTheStoredChoice()
    {
        QFETCH(QString, stored);
        QFETCH(QString, platform);
        QFETCH(QString, expected);
        PreferenceStore preferences;
        // An empty cell must leave the key absent, not store "", because the last check expects
        // nullopt for it.
        if (!stored.isEmpty())
            preferences.setString(QStringLiteral("app_ui_locale"), stored);
        QCoro::waitFor(loadUiLanguage(preferences, QLocale(platform)));
        QCOMPARE(currentLanguageCode(), expected);
        // The restore never writes: a platform language is not a choice.
        QCOMPARE(preferences.getString(QStringLiteral("app_ui_locale")),
            stored.isEmpty() ? std::nullopt : std::optional<QString>(stored));
    }

    void setUiLanguageAppliesAndStores()
    {
        TempAppFolders temp;
        auto preferences = temp.openPreferences();
        // Counts from here on, so the reset to English in init is not included.
        QSignalSpy changed(&UiLocale::instance(), &UiLocale::changed);

        // An unsupported code is refused whole: the language stays, nothing is stored and no
        // signal goes out.
        QCoro::waitFor(setUiLanguage(*preferences, QStringLiteral("es")));
        QCOMPARE(currentLanguageCode(), QStringLiteral("en"));
        QVERIFY(!preferences->contains(QStringLiteral("app_ui_locale")));
        QCOMPARE(changed.count(), 0);

        QCoro::waitFor(setUiLanguage(*preferences, QStringLiteral("ar")));
        QCOMPARE(currentLanguageCode(), QStringLiteral("ar"));
        QVERIFY(UiLocale::instance().isRightToLeft());
        QCOMPARE(changed.count(), 1);
        // The signal carries the new language as its first argument.
        QCOMPARE(changed.at(0).at(0).toString(), QStringLiteral("ar"));
        QCOMPARE(translate(QStringLiteral("nav.home")), QStringLiteral("الرئيسية"));
        // Survives a restart.
        UiLocale::instance().set(QLocale(QStringLiteral("en")));
        auto reopened = temp.openPreferences();
        // The platform is French and the current language was set back to English, so Arabic can
        // only come from the stored choice.
        QCoro::waitFor(loadUiLanguage(*reopened, QLocale(QStringLiteral("fr_FR"))));
        QCOMPARE(currentLanguageCode(), QStringLiteral("ar"));
    }

    void setUiLanguageHoldsWhenTheStoreFails()
    {
        QTemporaryDir dir;
        // A plain file standing where the store needs a folder makes writing impossible without
        // relying on file permissions.
        QFile blocker(dir.filePath(QStringLiteral("blocker")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        // The store's folder is a file: every write fails.
        PreferenceStore preferences(dir.filePath(QStringLiteral("blocker/preferences.json")));
        // The failed write must neither escape as an exception nor undo the change: the choice
        // holds for this session.
        QCoro::waitFor(setUiLanguage(preferences, QStringLiteral("fr")));
        QCOMPARE(currentLanguageCode(), QStringLiteral("fr"));
        QCOMPARE(translate(QStringLiteral("common.save")), QStringLiteral("Enregistrer"));
    }

    void languageCodesAreCanonical()
    {
        // The old code "iw" for Hebrew is turned into "he", so both spellings lead to one
        // language.
        QCOMPARE(UiLocale::languageCode(QLocale(QStringLiteral("iw"))), QStringLiteral("he"));
        // The territory is dropped: "fr_BE" gives "fr".
        QCOMPARE(UiLocale::languageCode(QLocale(QStringLiteral("fr_BE"))), QStringLiteral("fr"));
    }
};

QTEST_GUILESS_MAIN(TestTranslations)
#include "tst_Translations.moc"
