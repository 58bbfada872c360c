#pragma once

#include "core/records/Movie.h"
#include "core/records/playlists/PlaylistConfig.h"
#include "library/details/MovieDetailsState.h"

#include <QCoroTask>
#include <QWidget>

#include <functional>

class QBoxLayout;
class QLabel;
class StyledLabel;
class TvButton;
class FocusableTile;

// The movie details dialog the Movies tab shows over its grid: poster, cleaned title, certification, the
// release tags of the raw name, the languages the stream really carries, rating, year, runtime and genres, the
// synopsis, director and cast from the enrichment service, and Play and Record. Record saves the movie through
// the download manager (after the one-time "Local Recording" consent) and the dialog follows the download live.
// Without enrichment it shows the provider's poster and star rating.
//
//     co_await window.showDialog(new MovieDetailsScreen(args, services));
//
// Play calls the opener's action (which closes the dialog and opens the player); Back closes the dialog. The
// loads started when the dialog opens keep their results only while it is open.
class MovieDetailsScreen : public QWidget
{
    Q_OBJECT
public:
    struct Args
    {
        Movie movie;
        bool wide = true;
        // The poster's size in units of a 1280x720 window, scaled as the theme is.
        int posterWidth = 120;
        int posterHeight = 180;
        std::function<void()> onPlay;
        QString streamUrl;
        PlaylistConfig config;
        std::function<void()> openSavedContent; // "Manage recordings"; none hides the button
    };

    MovieDetailsScreen(Args args, MovieDetailsState::Services services, QWidget* parent = nullptr);
    ~MovieDetailsScreen() override;

    MovieDetailsState& state() const { return *m_state; }
    TvButton* playButton() const { return m_play; }
    TvButton* recordButton() const { return m_record; }
    QString languagesShown() const;
    // Every text the dialog shows, in layout order (for tests and the screen reader).
    QStringList texts() const;

    // Play's action, when the opener makes it after the dialog (it closes the dialog, say).
    void setPlayAction(std::function<void()> onPlay) { m_args.onPlay = std::move(onPlay); }

    // The record button's action in its current state.
    void activateRecord();

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QCoro::Task<> startRecordingWithConsent();
    void rebuild();
    void applyRecordButton();
    // The body as tall as its content, up to the panel's cap; the panel as wide as the layout allows.
    void fitSize();

    Args m_args;
    MovieDetailsState* m_state;
    QWidget* m_body = nullptr;
    class TvScrollArea* m_scroll = nullptr;
    int m_maxBodyHeight = 480;
    QBoxLayout* m_bodyLayout = nullptr;
    TvButton* m_play = nullptr;
    TvButton* m_record = nullptr;
    QWidget* m_statusRow = nullptr;
    StyledLabel* m_statusNote = nullptr;
    StyledLabel* m_languages = nullptr;
    bool m_started = false;
};
