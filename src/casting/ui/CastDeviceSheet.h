#pragma once

#include "casting/CastDevice.h"
#include "playback/ui/sheets/PlayerSheetFace.h"

#include <QCoroTask>
#include <QList>
#include <QMetaType>

class BusySpinner;
class CastingServices;
class IconView;
class PlayerChoiceRow;
class PlayerScreenState;
class QVBoxLayout;
class StyledLabel;

// The player's cast device picker: a bottom sheet over the player, "Cast to TV", that searches DLNA renderers
// and Chromecast receivers each time it opens and lists them once both searches have ended, renderers first
// (while a cast runs, "Casting to " + the device and a "Stop casting" row lead). While the searches run it shows
// a spinner; with nothing found it says so, with what to check. The rows take the arrow keys,
// Select, Enter and clicks; Back, Escape or a click outside close it without a choice.
//
// Choosing a device closes the sheet and starts the cast; once the device plays, the local player goes silent
// and a snackbar says "Casting to " + the device's name. A failure is logged under "cast" as "cast failed: " +
// the error and shown as "Cast failed: " + the error's full text. "Stop casting" stops the cast, gives the local player
// its sound back (100) and closes the sheet.
class CastDeviceSheet : public PlayerSheetFace
{
    Q_OBJECT
public:
    // What the user chose; the sheet is gone by the time it is acted on.
    struct Choice
    {
        bool stop = false; // "Stop casting"
        CastDevice device; // else the device to cast to
    };

    explicit CastDeviceSheet(CastingServices& casting, QWidget* parent = nullptr);

    // Shows the sheet over the player's screen and completes when it has closed; the cast it starts goes on
    // without being waited for. The function the app gives every player screen as its cast device sheet.
    static QCoro::Task<> showOver(CastingServices& casting, PlayerScreenState& state, QWidget* screen);
    // The row that takes the first focus; null while there is none (the window then holds the focus, and Back
    // still closes the sheet).
    QWidget* firstFocus() const;

    // For tests: what the sheet shows.
    PlayerChoiceRow* stopRow() const { return m_stopRow; }
    const QList<PlayerChoiceRow*>& deviceRows() const { return m_deviceRows; }
    // The device area's text while the searches run or when they found nothing; hidden while devices show.
    StyledLabel* emptyTitle() const { return m_emptyTitle; }
    BusySpinner* spinner() const { return m_spinner; }
    // "Casting to " + the device, shown while a cast runs.
    StyledLabel* castingLine() const { return m_castingLine; }

private:
    // Rebuilds the rows from casting's list, keeping the focus on the same device where it still exists.
    void rebuildRows();

    CastingServices& m_casting;
    QVBoxLayout* m_rows = nullptr;
    QWidget* m_emptyState = nullptr;
    StyledLabel* m_emptyTitle = nullptr;
    BusySpinner* m_spinner = nullptr;
    IconView* m_emptyIcon = nullptr;
    StyledLabel* m_castingLine = nullptr;
    PlayerChoiceRow* m_stopRow = nullptr;
    QList<PlayerChoiceRow*> m_deviceRows;
};

Q_DECLARE_METATYPE(CastDeviceSheet::Choice)
