#pragma once

#include "library/LibraryServices.h"
#include "library/probe/StreamLanguageProbe.h"
#include "library/search/CatalogSearch.h"

class CatalogDatabase;
class PreferenceStore;

// The library of one process: the catalog search engine (with its person-credit keys, kept between searches)
// and the stream language probe with its one hidden player.
//
//     const SearchAnswer answer = co_await services.library().catalogSearch()->searchCatalog(text, type);
class AppLibraryServices : public LibraryServices
{
public:
    AppLibraryServices(
        PreferenceStore& preferences, CatalogDatabase& database, CatalogSearch::PersonCreditsLookup personCredits);
    ~AppLibraryServices() override;

    CatalogSearch* catalogSearch() override { return &m_search; }
    StreamLanguageProbe* languageProbe() override { return &m_probe; }
    QCoro::Task<> disposeLanguageProbePlayer() override;
    QCoro::Task<> prepareCatalogSearch() override;

private:
    CatalogSearch m_search;
    StreamLanguageProbe m_probe;
};
