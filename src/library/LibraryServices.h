#pragma once

#include "library/ContentDetailsArgs.h"

#include <QCoroTask>

#include <functional>

class CatalogSearch;
class QWidget;
class StreamLanguageProbe;

// What the shell and the player use of the movie and series libraries outside their screens. This base is
// inert: nothing is held, no details page exists and nothing happens; AppLibraryServices is the working one.
class LibraryServices
{
public:
    virtual ~LibraryServices() = default;

    // Makes the details page of a movie or a series. The shell installs it: the page needs the window it is
    // pushed on and the services of the whole program, which the library does not hold.
    using ContentDetailsFactory = std::function<QWidget*(const ContentDetailsArgs& args)>;
    void setContentDetailsFactory(ContentDetailsFactory factory) { m_detailsFactory = std::move(factory); }

    // A new details page for a movie or a series, owned by the caller; null while no factory is installed.
    QWidget* createContentDetailsScreen(const ContentDetailsArgs& args) const
    {
        return m_detailsFactory ? m_detailsFactory(args) : nullptr;
    }

    // Releases the details screen's hidden language-probe player, when one exists. Never raises.
    virtual QCoro::Task<> disposeLanguageProbePlayer() { co_return; }

    // Readies the catalog search after a synchronisation (CatalogSearch::prepare). Never raises.
    virtual QCoro::Task<> prepareCatalogSearch() { co_return; }

    // The catalog search engine of the process (AppLibraryServices); null in this inert base.
    virtual CatalogSearch* catalogSearch() { return nullptr; }
    // The stream language probe of the process; null in this inert base.
    virtual StreamLanguageProbe* languageProbe() { return nullptr; }

private:
    ContentDetailsFactory m_detailsFactory;
};
