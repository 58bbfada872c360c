/*
 * Builds the catalog search on the database and the language probe on the preferences, and passes
 * each of the two asynchronous chores on to the member that does it, completing when that member's
 * task completes.
 */
#include "library/AppLibraryServices.h"

AppLibraryServices::AppLibraryServices(
    PreferenceStore& preferences, CatalogDatabase& database, CatalogSearch::PersonCreditsLookup personCredits)
    : m_search(database, std::move(personCredits))
    , m_probe(preferences)
{
}

AppLibraryServices::~AppLibraryServices() = default;

QCoro::Task<> AppLibraryServices::prepareCatalogSearch()
{
    QCoro::Task<> preparing = m_search.prepareIfUsed();
    co_await std::move(preparing);
}

QCoro::Task<> AppLibraryServices::disposeLanguageProbePlayer()
{
    QCoro::Task<> disposing = m_probe.disposeLanguageProbePlayer();
    co_await std::move(disposing);
}
