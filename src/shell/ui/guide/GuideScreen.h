#pragma once

#include <QWidget>

#include <functional>
#include <memory>

class AppServices;
class PosterImages;
class FocusableTile;
class GuideGrid;
class GuideState;
class PlaylistClient;
class QLabel;
class QStackedWidget;
class WideLayout;
struct EpgProgram;

// The Guide tab: a header (back arrow, "Program Guide", "Now") over the programme grid of every live channel
// around the present time. A programme opens its details; the bell of one still to come sets a reminder.
class GuideScreen : public QWidget
{
    Q_OBJECT
public:
    // onBack: the header's back arrow (the home goes to its first tab).
    GuideScreen(AppServices& services, std::shared_ptr<PlaylistClient> client, std::function<void()> onBack,
        QWidget* parent = nullptr);
    ~GuideScreen() override;

    GuideState& state() const { return *m_state; }
    GuideGrid* grid() const { return m_grid; }
    FocusableTile* backButton() const { return m_back; }
    FocusableTile* nowButton() const { return m_now; }
    // Opens the details dialog of a programme.
    void showProgrammeDialog(const EpgProgram& program);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void applyChannels();

    GuideState* m_state;
    WideLayout* m_wide;
    PosterImages* m_logos;
    FocusableTile* m_back;
    FocusableTile* m_now;
    QLabel* m_title;
    QStackedWidget* m_stack;
    GuideGrid* m_grid;
    bool m_started = false;
    bool m_scrolledToNow = false;
};
