#pragma once

#include "downloads/engine/DownloadProgress.h"

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QString>

#include <functional>

class DownloadManager;

// The recording marks of a page that lists episodes: which URLs have a saved copy, which recordings this page
// started, and the last progress shown per download. It starts recordings (after the one-time consent), runs the
// recording menu's choices, and follows the download manager's progress stream, redrawing only for ends, for a
// step of one percentage point or for another MiB.
//
// Every task runs on the event loop and never throws; failures go to the page's snackbar. changed() asks for a
// redraw.
class EpisodeRecordings : public QObject
{
    Q_OBJECT

public:
    // How the two details pages differ.
    struct Options
    {
        // The series page forgets a recording at any end; the content page only when it completed, so a failed
        // or paused row keeps its progress and its menu.
        bool forgetAtAnyEnd = true;
        // The content page shows an enqueue failure as the error converts to text, "Exception: " included.
        bool failureWithPrefix = false;
    };
    struct Hooks
    {
        std::function<QCoro::Task<bool>()> askConsent; // the "Local Recording" dialog; true only for "I Understand"
        std::function<void(QString text)> showSnackbar; // 4 seconds
    };
    enum class Outcome { started, refused, failed };

    EpisodeRecordings(DownloadManager* manager, Options options, Hooks hooks, QObject* parent = nullptr);

    // Saves one episode: consent, then the enqueue. episodeId is only logged.
    QCoro::Task<Outcome> recordEpisode(QString episodeId, QString url, QString icon, QString title);
    // Records each (id, url, icon, title) not yet saved or recording, one after another, and reports the count.
    // Counts only recordings that started; a refused consent ends the walk without a message. When none started
    // because they failed, the report gives the last failure's reason. Both details pages record a season here.
    struct Item
    {
        QString episodeId;
        QString url;
        QString icon;
        QString title;
    };
    QCoro::Task<> recordSeason(QList<Item> items);
    // The recording menu's choice for a URL: "pause", "restart" or "cancel".
    QCoro::Task<> runMenuChoice(QString url, QString choice);
    // Asks the manager once per URL; the answer lands in isSaved().
    void checkSavedCopy(const QString& url);

    bool hasSavedEntry(const QString& url) const { return m_savedByUrl.contains(url); }
    bool isSaved(const QString& url) const { return m_savedByUrl.value(url); }
    bool isRecording(const QString& url) const { return m_recordingByUrl.value(url); }
    double fraction(const QString& url) const;
    // "42%" while the fraction is known, else "17MB" once bytes arrived, else empty.
    QString progressText(const QString& url) const;

Q_SIGNALS:
    void changed();

private:
    struct Attempt
    {
        Outcome outcome;
        QString reason; // why it failed, without "Exception: "
    };
    QCoro::Task<Attempt> attemptEpisode(QString episodeId, QString url, QString icon, QString title);
    void onProgress(const DownloadProgress& event);
    QCoro::Task<> runChoice(QString url, QString id, QString choice);

    DownloadManager* m_manager;
    Options m_options;
    Hooks m_hooks;
    QHash<QString, bool> m_savedByUrl;
    QHash<QString, bool> m_recordingByUrl;
    QHash<QString, double> m_progressById;
    QHash<QString, qint64> m_receivedById;
};
