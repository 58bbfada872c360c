#pragma once

#include "core/records/playlists/PlaylistConfig.h"
#include "core/ui/window/Page.h"
#include "settings/diagnostics/ConnectionDiagnostics.h"
#include "settings/diagnostics/DiagnosticsReport.h"

#include <QCoroTask>

class FocusableTile;
class QVBoxLayout;
class TvButton;
class TvScrollArea;

// The connection diagnosis of one playlist: a title bar with the back button and "Copy report", the checks as
// they arrive (a turning circle while one runs, then its mark and what it found), a hint under a finished run
// that failed, and "Run again" at the bottom.
//
// The run starts when the screen opens and again on "Run again", which stays dimmed (holding the focus if it has
// it) while a run goes on. Closing the screen does not stop a run: its probes finish in the background and their
// updates are dropped. Every control works by keys: the checks take the focus too, so a long list scrolls.
class DiagnosticsScreen : public Page
{
    Q_OBJECT
public:
    DiagnosticsScreen(PlaylistConfig config, DiagnosticsEnvironment environment, DiagnosticsReportHeader header,
        QWidget* parent = nullptr);
    ~DiagnosticsScreen() override;

    const DiagnosticChecks& results() const { return m_results; }
    bool isRunning() const { return m_running; }
    // The report of the checks shown now.
    QString report() const;

    // Starts a run unless one is going on.
    void runChecks();
    // Puts the report on the clipboard and says so; nothing while there are no checks.
    void copyReport();

Q_SIGNALS:
    // A run ended and the screen shows its final list.
    void runFinished();

private:
    QCoro::Task<> runOnce();
    void rebuild();
    QWidget* checkRow(const DiagnosticCheck& check, int index);

    PlaylistConfig m_config;
    DiagnosticsEnvironment m_environment;
    DiagnosticsReportHeader m_header;
    DiagnosticChecks m_results;
    bool m_running = false;

    FocusableTile* m_copy;
    TvScrollArea* m_scroll;
    TvButton* m_runAgain;
};
