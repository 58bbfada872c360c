#pragma once

#include "core/records/playlists/PlaylistConfig.h"
#include "core/ui/window/Page.h"
#include "library/ContentDetailsArgs.h"
#include "library/LibraryPages.h"
#include "library/search/screen/SearchScreenState.h"
#include "playback/screen/PlayerScreenArgs.h"

#include <QList>
#include <QPointer>

#include <functional>
#include <memory>

class FocusableTile;
class IconView;
class PlaylistClient;
class PosterImages;
class QStackedWidget;
class SearchKeyboard;
class SearchResultModel;
class SearchResultsView;
class StyledLabel;
class TvTextField;
class WideLayout;

// The global search: live channels, movies and series of the active playlist at once. Pushed over the home.
//
// Typing (a hardware keyboard, the field in the narrow layout, the on-screen keyboard in the wide one, or a text
// from the phone) searches 350 ms after the last change; the type chips narrow the search to one kind; the
// advisory chips hide hits whose cached content advisory holds their kind of content. A live hit plays at once;
// a movie or series hit opens its details page. The screen stays below with its query and hits.
//
// Keys: printable ASCII characters and Backspace typed on a hardware keyboard always edit the query (while this
// page is the window's top entry), whatever has the focus; Enter within 3 s of such typing jumps to the first
// hit (wide). Arrows move between the keyboard, the chips and the hits; Back closes the screen.
class SearchScreen : public Page
{
    Q_OBJECT
public:
    struct Services
    {
        std::shared_ptr<PlaylistClient> client; // the active playlist's
        PlaylistConfig config;
        // Its client is the one above when not given. Its enrichment's advisories kept in the preferences are
        // loaded into memory once, as the screen first shows.
        SearchScreenState::Services state;
        // Opens the player (a live hit) or a details page (a movie or a series) over this page; none: nothing
        // opens.
        LibraryPages* pages = nullptr;
    };

    explicit SearchScreen(Services services, QWidget* parent = nullptr);
    ~SearchScreen() override;

    SearchScreenState& state() const { return *m_state; }

    // A text from the phone: replaces the query (nothing once the screen is closed).
    void setQueryFromRemote(const QString& text);
    // The first hit takes the focus, or the "All" chip when there is none.
    void focusResults();
    void openResult(const SearchResult& hit);

    // For tests and the remote: the parts the keys reach.
    TvTextField* searchField() const { return m_field; }
    // The field's clear button (narrow layout, while the query is not empty).
    FocusableTile* clearButton() const { return m_clear; }
    SearchKeyboard* keyboard() const { return m_keyboard; }
    SearchResultsView* resultsView() const { return m_results; }
    FocusableTile* typeChip(SearchType type) const;
    FocusableTile* advisoryChip(const QString& name) const;
    // What the result area shows in words ("No results", "Type to search", …), "" for the spinner or the list.
    QString areaMessage() const;
    QString correctedLine() const;
    QString shownQuery() const;
    QString shownCount() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    bool isTopEntry() const;
    bool onHardwareKey(QKeyEvent* event);
    QWidget* buildHeader();
    QWidget* buildChips();
    QWidget* buildResultArea();
    void applyState();
    void applyLayout(bool wide);
    void followQuery(const QString& query);

    Services m_services;
    SearchScreenState* m_state;
    WideLayout* m_wide;
    PosterImages* m_posters;
    SearchResultModel* m_model;
    bool m_started = false;
    // Enter after typing came before the hits: the first hit takes the focus when they show, unless the user
    // moved on from the "All" chip meanwhile.
    bool m_focusHitsWhenShown = false;

    FocusableTile* m_back = nullptr;
    TvTextField* m_field = nullptr;
    FocusableTile* m_clear = nullptr;
    QWidget* m_display = nullptr;
    StyledLabel* m_displayText = nullptr;
    StyledLabel* m_displayCount = nullptr;
    QWidget* m_keyboardColumn = nullptr;
    SearchKeyboard* m_keyboard = nullptr;
    QList<FocusableTile*> m_typeChips;
    QList<StyledLabel*> m_typeChipLabels;
    StyledLabel* m_chipCount = nullptr;
    QList<FocusableTile*> m_advisoryChips;
    QList<StyledLabel*> m_advisoryChipLabels;
    QList<IconView*> m_advisoryChipIcons;
    QStackedWidget* m_area = nullptr;
    StyledLabel* m_message = nullptr;
    IconView* m_promptIcon = nullptr;
    StyledLabel* m_prompt = nullptr;
    StyledLabel* m_corrected = nullptr;
    SearchResultsView* m_results = nullptr;
};
