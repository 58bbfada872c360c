#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class BusySpinner;
class DownloadManager;
class FocusableTile;
class QLabel;
class QTimer;
struct DownloadProgress;

// The recordings chip of the home header: hidden (taking no room) while nothing is queued or running,
// otherwise a chip with a ring, spinning while a download runs, and "Recording", "Waiting" or
// "<n> recordings · <w> waiting". Select or a click runs onTap. It follows the progress events and also
// re-reads the counts every 5 seconds, since queuing and starting send no event.
class RecordingsIndicator : public QWidget
{
    Q_OBJECT
public:
    RecordingsIndicator(DownloadManager& manager, std::function<void()> onTap, QWidget* parent = nullptr);

    void refresh();
    QString labelText() const;
    QString hintText() const;
    int jobs() const { return m_jobs; }
    int running() const { return m_running; }

private:
    void onProgress(const DownloadProgress& event);
    void rebuild();

    DownloadManager& m_manager;
    int m_jobs = 0;
    int m_running = 0;
    std::optional<QString> m_lastStatusText;
    FocusableTile* m_chip = nullptr;
    QLabel* m_label = nullptr;
    BusySpinner* m_spinner = nullptr;
    QLabel* m_stillRing = nullptr;
    QTimer* m_poll = nullptr;
};
