#pragma once

#include "core/records/Movie.h"

#include <QCoroTask>
#include <QStringList>
#include <QWidget>

#include <functional>

class FocusableTile;
class PersonCreditIndex;

// What else with a person the user can watch here: the movies of the catalog that the person's credits name,
// as a bottom sheet of posters over the details page ("3 with <name>"), each opening its own details.
class PersonTitlesSheet : public QWidget
{
    Q_OBJECT
public:
    using MovieOpener = std::function<void(const Movie& movie)>;

    PersonTitlesSheet(
        QString name, MovieList matches, int availableWidth, MovieOpener openMovie, QWidget* parent = nullptr);

    QString headerText() const;
    QList<FocusableTile*> tiles() const { return m_tiles; }

private:
    QString m_name;
    MovieList m_matches;
    QList<FocusableTile*> m_tiles;
};

struct PersonTitlesServices
{
    // The person's credit titles; empty on any failure.
    std::function<QCoro::Task<QStringList>(QString name)> personCredits;
    PersonCreditIndex* index = nullptr;
    // Opens a movie's details over the page (after the sheet has closed).
    PersonTitlesSheet::MovieOpener openMovie;
};

// A cast member's tile on a details page runs this: a loading veil while the credits are asked for, then the
// person sheet of the catalog movies they name (each stream id once, in table order), or the snackbar "No
// <name> titles in your catalog." for 4 seconds. Returns once the sheet or the message is shown; nothing more
// happens when the page was closed meanwhile. Never raises.
QCoro::Task<> showPersonTitlesInCatalog(QWidget* page, QString name, PersonTitlesServices services);
