#pragma once

#include "core/records/Movie.h"

#include <QCoroTask>
#include <QStringList>
#include <QWidget>

#include <functional>

class EnrichmentServices;
class FocusableTile;
class PersonCreditIndex;

// What else with a person the user can watch here: the movies of the catalog that the person's credits name,
// as a bottom sheet of posters over the details page ("3 with <name>"), each opening its own details.
//
// The sheet opens at 70 % of the window's height and can be made as small as 25 % or as tall as 92 % by its
// handle along the top: dragged with the mouse, or focused and moved with Up and Down (a fresh press past either
// end moves the focus on instead). It asks the overlay for that height; the grid scrolls inside.
class PersonTitlesSheet : public QWidget
{
    Q_OBJECT
public:
    using MovieOpener = std::function<void(const Movie& movie)>;

    static constexpr qreal openShare = 0.70;
    static constexpr qreal minShare = 0.25;
    static constexpr qreal maxShare = 0.92;
    // One press of Up or Down on the handle.
    static constexpr qreal keyStep = 0.10;

    PersonTitlesSheet(
        QString name, MovieList matches, int availableWidth, MovieOpener openMovie, QWidget* parent = nullptr);

    QString headerText() const;
    QList<FocusableTile*> tiles() const { return m_tiles; }
    FocusableTile* handle() const { return m_handle; }

    // The sheet's height as a share of the window's.
    qreal heightShare() const { return m_share; }
    // Kept between minShare and maxShare.
    void setHeightShare(qreal share);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return false; }

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString m_name;
    MovieList m_matches;
    QList<FocusableTile*> m_tiles;
    FocusableTile* m_handle = nullptr;
    qreal m_share = openShare;
    QWidget* m_watchedWindow = nullptr;
};

struct PersonTitlesServices
{
    // Gives the person's credit titles (empty on any failure); none: no titles.
    EnrichmentServices* enrichment = nullptr;
    PersonCreditIndex* index = nullptr;
    // Opens a movie's details over the page (after the sheet has closed).
    PersonTitlesSheet::MovieOpener openMovie;
};

// A cast member's tile on a details page runs this: a loading veil while the credits are asked for, then the
// person sheet of the catalog movies they name (each stream id once, in table order), or the snackbar "No
// <name> titles in your catalog." for 4 seconds. Returns once the sheet or the message is shown; nothing more
// happens when the page was closed meanwhile. Never raises.
QCoro::Task<> showPersonTitlesInCatalog(QWidget* page, QString name, PersonTitlesServices services);
