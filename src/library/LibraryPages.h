#pragma once

#include "library/ContentDetailsArgs.h"
#include "playback/screen/PlayerOpener.h"

#include <QString>

class QWidget;

// How the library's pages open other pages over themselves: the player, the details page of a movie or a
// series, and a cast member's titles in the catalog. The program's screen factory is the working one.
class LibraryPages : public PlayerOpener
{
public:
    // Opens the details page of a movie or a series over the page in view and completes when it is closed;
    // completes at once when there is none to open. Never raises.
    virtual QCoro::Task<> openDetails(ContentDetailsArgs args) = 0;
    // Shows the titles of the catalog that name as a cast member, over page, found from the details of from;
    // a title opens its own details page. Does not wait for the sheet.
    virtual void showPersonTitles(QWidget* page, const ContentDetailsArgs& from, const QString& name) = 0;
};
