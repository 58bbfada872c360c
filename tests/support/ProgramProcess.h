#pragma once

#include "support/LoadedMachine.h"

#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>

#include <memory>

class QLocalSocket;
class QProcess;

// One run of the program itself in folders of its own under root (home, data, cache, config, runtime), driven
// through its automation channel, offscreen. Nothing of the user running the tests is read: every folder the
// program looks in is under root, and no enrichment service is configured.
class ProgramProcess
{
public:
    static constexpr int startTimeoutMs = 2 * LoadedMachine::waitMs;
    static constexpr int stepTimeoutMs = LoadedMachine::waitMs;

    // program is the executable; when screen is valid the window fills an offscreen screen of that size named
    // screenName, as on a TV or a phone.
    ProgramProcess(QString program, QString root, QSize screen = {}, QString screenName = {});
    ~ProgramProcess();
    ProgramProcess(const ProgramProcess&) = delete;
    ProgramProcess& operator=(const ProgramProcess&) = delete;

    // Where the program keeps its preferences (it makes the folder itself on its first start).
    QString preferencesPath() const;

    // Starts it and connects to its automation channel; false when either did not happen in time.
    bool start();
    // Ends it as a termination signal does (killed if it does not end in time); true when it ended normally.
    bool stop();
    // Waits for it to end on its own; true when it ended normally with code 0.
    bool endsNormally();
    // The running process (after start()).
    QProcess& process();

    // One line to the automation channel and its answer, or "error …".
    QString ask(const QString& line);
    bool press(const QString& key);
    bool type(const QString& text);

    // The names from the focused control up to its window; the first is the control's own.
    QStringList focusPath();
    QString focused();
    bool focusIsIn(const QString& objectName);
    bool waitForFocus(const QString& objectName);
    bool waitForFocusIn(const QString& objectName);
    // Presses key until target has the focus (at most a few times).
    bool moveFocusTo(const QString& target, const QString& key);
    // Presses key until the focus is inside the named object (at most a few times).
    bool moveFocusInto(const QString& objectName, const QString& key);
    // The first start asks to agree to the disclaimer; later starts go straight on to firstControl.
    bool agreeWhenAsked(const QString& firstControl);

    // A picture of the window as shown now, also saved as "program-<name>.png" into KELVORA_SCREENSHOT_DIR when set.
    QImage shot(const QString& name);

private:
    QString socketPath() const;
    QString screenConfigPath() const;

    QString m_program;
    QString m_root;
    QSize m_screen;
    std::unique_ptr<QProcess> m_process;
    std::unique_ptr<QLocalSocket> m_channel;
};
