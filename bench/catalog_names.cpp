// How long cleaning and filtering the names of a large catalog takes: every title of every list passes
// applyNameRules and the English-only filter, so a sync of 100,000 items pays this in full.
#include "core/catalog/names/CatalogNameRules.h"
#include "core/records/CatalogLanguageFilter.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLoggingCategory>

#include <cstdio>

// Builds 100,000 made-up titles, installs a rule set, then times two separate passes over the same
// list: the name rules first, the language filter second. Rules and filter language are set
// through static calls, and each is set before the clock of its own pass starts, so the setup is
// not measured. Both passes add up a result that is printed at the end, so the work has a visible
// use.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));

    const QStringList prefixes = { "EN - ", "FR - ", "DE - ", "", "|UK| ", "AR - " };
    const QStringList tails = { " HD", " FHD", " 4K", " (2019)", " [MULTI]", " VOSTFR", "" };
    QStringList titles;
    // Six prefixes and seven tails share no common factor, so all 42 pairings turn up: title 6 is
    // "EN - Title number 6" with no tail, title 7 is "FR - Title number 7 HD".
    for (int i = 0; i < 100'000; ++i)
        titles.append(
            prefixes[i % prefixes.size()] + QStringLiteral("Title number %1").arg(i) + tails[i % tails.size()]);

    // A rule set of the size the enrichment service sends.
    CatalogNameRules::List rules;
    const QStringList patterns = { "\\s*\\((19|20)\\d{2}\\)$", "\\s*\\[[^\\]]*\\]", "\\s+(F?HD|4K|UHD)$",
        "^\\|[A-Z]{2}\\|\\s*", "\\s{2,}", "\\bVOSTFR\\b", "[._]+", "^(EN|FR|DE|AR)\\s*-\\s*" };
    // Eight patterns added three times give 24 rules, each putting a single space where it
    // matches.
    for (int round = 0; round < 3; ++round) {
        for (const QString& pattern : patterns)
            rules.append(*NameRule::compile(pattern, QStringLiteral("i"), QStringLiteral(" ")));
    }
    CatalogNameRules::replace(rules);

    QElapsedTimer timer;
    timer.start();
    qsizetype total = 0;
    for (const QString& title : titles)
        total += applyNameRules(title).size();
    const double rulesMs = timer.nsecsElapsed() / 1e6;

    CatalogLanguageFilter::setSetting(QStringLiteral("en"));
    timer.restart();
    qsizetype kept = 0;
    for (const QString& title : titles)
        kept += CatalogLanguageFilter::keeps(title) ? 1 : 0;
    const double filterMs = timer.nsecsElapsed() / 1e6;

    std::printf("applyNameRules: %lld titles, %lld rules: %.1f ms (%.2f us/title), %lld chars\n",
        static_cast<long long>(titles.size()), static_cast<long long>(rules.size()), rulesMs,
        rulesMs * 1000.0 / titles.size(), static_cast<long long>(total));
    std::printf("CatalogLanguageFilter.keeps: %lld titles: %.1f ms (%.2f us/title), %lld kept\n",
        static_cast<long long>(titles.size()), filterMs, filterMs * 1000.0 / titles.size(),
        static_cast<long long>(kept));
    return 0;
}
