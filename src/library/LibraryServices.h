#pragma once

#include <QCoroTask>

class CatalogSearch;
class StreamLanguageProbe;

// What the shell and the player use of the movie and series libraries outside their screens. This base is
// inert: nothing is held and nothing happens; AppLibraryServices is the working one.
class LibraryServices
{
public:
    virtual ~LibraryServices() = default;

    // Releases the details screen's hidden language-probe player, when one exists. Never raises.
    virtual QCoro::Task<> disposeLanguageProbePlayer() { co_return; }

    // Readies the catalog search after a synchronisation, once it has been used (CatalogSearch::prepareIfUsed).
    // Never raises.
    virtual QCoro::Task<> prepareCatalogSearch() { co_return; }

    // The catalog search engine of the process (AppLibraryServices); null in this inert base.
    virtual CatalogSearch* catalogSearch() { return nullptr; }
    // The stream language probe of the process; null in this inert base.
    virtual StreamLanguageProbe* languageProbe() { return nullptr; }
};
