#pragma once

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QVariant>

#include <optional>

class PlayerScreenState;
class QWidget;

// The sheets and dialogs that the player's option buttons open over the screen, as overlays of the app window:
// the Audio & Subtitles sheet (with the subtitle size), the Display Mode and Sleep Timer dialogs, the Episodes
// sheet and the recording consent. Each closes without a choice on Back, Escape or a click outside it. The
// Audio & Subtitles sheet and the Sleep Timer dialog hold the player's keys while they are open.
class PlayerSheets
{
public:
    PlayerSheets(PlayerScreenState& state, QWidget* screen);

    QCoro::Task<> openAudioSubtitlesSheet();
    QCoro::Task<> showFitDialog();
    QCoro::Task<> showSleepTimerMenu();
    QCoro::Task<> showEpisodesSheet();
    // true (accepted), false (cancelled) or none (dismissed).
    QCoro::Task<std::optional<bool>> showRecordingConsentDialog();

    // Closes every sheet and dialog of these that is still open, without a choice.
    void closeAll();

private:
    // Keeps face for closeAll.
    void keep(QWidget* face);

    PlayerScreenState& m_state;
    QPointer<QWidget> m_screen;
    QList<QPointer<QWidget>> m_faces;
};
