/*
 * Checks how catalog names are rewritten by a list of regular-expression rules held in shared
 * state. Most tests install rules with CatalogNameRules::replace, pass a text to applyNameRules
 * and compare the result; others look at the list itself or at what AppLog recorded. Because both
 * the rule list and the log outlive a single test, init() empties them before each test function
 * and data row, and the assertions that expect exactly one log line depend on that.
 */
#include "core/catalog/names/CatalogNameRules.h"
#include "core/log/AppLog.h"

#include <QLoggingCategory>
#include <QTest>

#include <nlohmann/json.hpp>

using nlohmann::ordered_json;

class TestCatalogNameRules : public QObject
{
    Q_OBJECT
private:
    // Builds a rule the test knows to be valid. A pattern that does not compile aborts the whole
    // run through qFatal, so the dereference at the end is reached only with a value; QVERIFY
    // cannot be used here because its bare return does not fit a function that returns a NameRule.
    static NameRule rule(const QString& pattern, const QString& flags, const QString& replacement)
    {
        auto compiled = NameRule::compile(pattern, flags, replacement);
        if (!compiled)
            qFatal("test rule does not compile");
        return *compiled;
    }

private Q_SLOTS:
    void initTestCase() { QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false")); }
    void init()
    {
        AppLog::reset();
        CatalogNameRules::clear();
    }
    void cleanupTestCase() { CatalogNameRules::clear(); }

    // Trimming does not depend on any rule: with the list empty, spaces and tabs at both ends
    // still go, and a null string compares equal to the result.
    void withoutRulesOnlyTrims()
    {
        QCOMPARE(applyNameRules(QStringLiteral("  The Film (2020) \t")), QStringLiteral("The Film (2020)"));
        QCOMPARE(applyNameRules(QString()), QString());
    }

    void oneRule_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("flags");
        QTest::addColumn<QString>("replacement");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");

        QTest::newRow("every match replaced") << "\\."
                                              << ""
                                              << " "
                                              << "The.Big.Film"
                                              << "The Big Film";
        // Removing "[HD]" leaves " Film"; the leading space goes only because trimming comes after
        // the rules.
        QTest::newRow("result trimmed") << "\\[HD\\]"
                                        << ""
                                        << ""
                                        << "[HD] Film"
                                        << "Film";
        // Replacement text is inserted as it stands. If "$1" were expanded to the captured group,
        // this row would give "Film HD" back. The next two rows hold the same for "\1" and "${q}".
        QTest::newRow("dollar one stays literal") << "(HD)"
                                                  << ""
                                                  << "$1"
                                                  << "Film HD"
                                                  << "Film $1";
        QTest::newRow("backslash one stays literal") << "(HD)"
                                                     << ""
                                                     << "\\1"
                                                     << "Film HD"
                                                     << "Film \\1";
        QTest::newRow("named group stays literal") << "(?<q>HD)"
                                                   << ""
                                                   << "${q}"
                                                   << "Film HD"
                                                   << "Film ${q}";
        QTest::newRow("case-sensitive without flag") << " hd$"
                                                     << ""
                                                     << ""
                                                     << "Film HD"
                                                     << "Film HD";
        QTest::newRow("i flag ignores case") << " hd$"
                                             << "i"
                                             << ""
                                             << "Film HD"
                                             << "Film";
        // Only the first x goes. Matching again on the already shortened text would find a new
        // start and remove the second x too.
        QTest::newRow("anchor holds once") << "^x"
                                           << ""
                                           << ""
                                           << "xxa"
                                           << "xa";
        // x* matches the empty string before a, before b and at the end, so three dashes are
        // inserted and both letters are kept.
        QTest::newRow("empty matches advance") << "x*"
                                               << ""
                                               << "-"
                                               << "ab"
                                               << "-a-b-";
        // The x is replaced by one dash, then an empty match right behind it, before a, adds a
        // second one; hence the double dash at the front.
        QTest::newRow("empty match after a match") << "x*"
                                                   << ""
                                                   << "-"
                                                   << "xab"
                                                   << "--a-b-";
        // The emoji takes two UTF-16 units. Stepping past an empty match by a single unit would
        // put a dash between its halves and break the character.
        QTest::newRow("surrogate pair kept whole") << "x*"
                                                   << ""
                                                   << "-"
                                                   << "a😀"
                                                   << "-a-😀-";
        QTest::newRow("no match, unchanged") << "ZZZ"
                                             << ""
                                             << "!"
                                             << " Film "
                                             << "Film";
    }

    void oneRule()
    {
        QFETCH(QString, pattern);
        QFETCH(QString, flags);
        QFETCH(QString, replacement);
        QFETCH(QString, text);
        QFETCH(QString, expected);
        CatalogNameRules::replace({ rule(pattern, flags, replacement) });
        QCOMPARE(applyNameRules(text), expected);
    }

    void rulesApplyInOrder()
    {
        // Each rule sees the previous one's output: the "FR - " prefix goes, runs of spaces shrink
        // to one, then "4k" becomes "UHD". The space left at the end is trimmed last.
        CatalogNameRules::replace({ rule("^[A-Z]{2} - ", "", ""), rule("\\s+", "", " "), rule("4K", "i", "UHD") });
        QCOMPARE(applyNameRules(QStringLiteral("FR - Le   grand film 4k ")), QStringLiteral("Le grand film UHD"));
    }

    void rulesFromJson()
    {
        // Of these six entries, the empty pattern, the unclosed "(" and the bare string are left
        // out. The year, "multi" and "VOD" rules remain in that order, so rules[1] is "multi".
        ordered_json json = ordered_json::array();
        json.push_back({ { "p", "\\s*\\(\\d{4}\\)$" }, { "f", "" }, { "r", "" } });
        json.push_back({ { "p", "" }, { "r", "ignored" } });
        json.push_back({ { "p", "(" }, { "r", "x" } });
        json.push_back({ { "p", "multi" }, { "f", "gi" } });
        json.push_back("not an object");
        json.push_back({ { "p", "VOD" }, { "r", "$1" } });
        const auto rules = NameRule::listFromJson(json);
        QCOMPARE(rules.size(), 3);
        // The g in "gi" adds no pattern option, and the missing "r" gives an empty replacement.
        QCOMPARE(rules[1].pattern.patternOptions(), QRegularExpression::CaseInsensitiveOption);
        QCOMPARE(rules[1].replacement, QString());
        CatalogNameRules::replace(rules);
        // The year goes first, then "MULTI", and "VOD" turns into a literal "$1"; trimming removes
        // the space "MULTI" leaves in front.
        QCOMPARE(applyNameRules(QStringLiteral("MULTI VOD Film (2019)")), QStringLiteral("$1 Film"));

        // The broken pattern is left out and said so under "runtime".
        const QStringList lines = AppLog::logLines();
        // A single line means that the empty pattern and the non-object entry are skipped without
        // being logged.
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.first().mid(9).startsWith(QStringLiteral("[runtime] skipping rule \"(\": ")),
            qPrintable(lines.first()));
    }

    void aRuleThatFailsToMatchIsDropped()
    {
        // Catastrophic backtracking: PCRE2 gives up at its match limit instead of hanging.
        CatalogNameRules::replace({ rule(" HD", "", ""), rule("(a+)+$", "", "never"), rule("Film", "", "Movie") });
        // The final b keeps (a+)+$ from matching, which forces the engine to try the many ways of
        // splitting the 40 letters.
        const QString text = QStringLiteral("Film HD ") + QString(40, QLatin1Char('a')) + QLatin1Char('b');
        // The failing rule leaves the text as the rule before it made it, and the rule after it
        // still runs.
        QCOMPARE(applyNameRules(text), QStringLiteral("Movie ") + QString(40, QLatin1Char('a')) + QLatin1Char('b'));

        // The list is fetched again after the failure; "Film" has moved up from index 2 to 1.
        const auto remaining = CatalogNameRules::current();
        QCOMPARE(remaining->size(), 2);
        QCOMPARE(remaining->at(1).pattern.pattern(), QStringLiteral("Film"));
        QCOMPARE(AppLog::logLines().size(), 1);
        QVERIFY(AppLog::logLines().first().contains(QStringLiteral("[runtime] dropping rule \"(a+)+$\"")));

        // Once dropped it costs nothing more and is not logged again.
        QCOMPARE(applyNameRules(QStringLiteral("Film HD")), QStringLiteral("Movie"));
        QCOMPARE(AppLog::logLines().size(), 1);
    }

    // A list obtained from current() keeps its one rule after the shared list is emptied, while
    // new calls to applyNameRules already see no rules.
    void replacingTheListKeepsSnapshotsValid()
    {
        CatalogNameRules::replace({ rule("a", "", "b") });
        const auto snapshot = CatalogNameRules::current();
        CatalogNameRules::replace({});
        QCOMPARE(snapshot->size(), 1);
        QCOMPARE(applyNameRules(QStringLiteral("a")), QStringLiteral("a"));
    }
};

// No GUI is needed, so the generated main uses QCoreApplication. The moc output is included below
// because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestCatalogNameRules)
#include "tst_CatalogNameRules.moc"
