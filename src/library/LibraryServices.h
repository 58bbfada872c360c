#pragma once

#include "library/ContentDetailsArgs.h"

#include <QCoroTask>

class QWidget;

// What the shell and the player use of the movie and series libraries outside their screens. Until the
// libraries exist, nothing is held, no details page exists and nothing happens.
class LibraryServices
{
public:
    virtual ~LibraryServices() = default;

    // A new details page for a movie or a series, owned by the caller; null while there is none.
    virtual QWidget* createContentDetailsScreen(const ContentDetailsArgs& args)
    {
        Q_UNUSED(args);
        return nullptr;
    }

    // Releases the details screen's hidden language-probe player, when one exists. Never raises.
    virtual QCoro::Task<> disposeLanguageProbePlayer() { co_return; }
};
