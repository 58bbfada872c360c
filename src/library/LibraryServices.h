#pragma once

#include <QCoroTask>

// What the shell and the player use of the movie and series libraries outside their screens. Until the
// libraries exist, nothing is held and nothing happens.
class LibraryServices
{
public:
    virtual ~LibraryServices() = default;

    // Releases the details screen's hidden language-probe player, when one exists. Never raises.
    virtual QCoro::Task<> disposeLanguageProbePlayer() { co_return; }
};
