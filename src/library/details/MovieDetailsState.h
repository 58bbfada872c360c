#pragma once

#include "core/records/Movie.h"
#include "enrichment/ContentAdvisory.h"
#include "enrichment/ContentWarningSettings.h"
#include "enrichment/EnrichedTitle.h"
#include "library/probe/LanguageProber.h"
#include "library/probe/StreamLanguages.h"

#include <QCoroTask>
#include <QObject>

#include <functional>
#include <optional>

class DownloadManager;
class EnrichmentServices;
struct DownloadProgress;

// The state of the movie details dialog: the enrichment result, the stream's probed languages, and the
// movie's saved copy or download, followed live while the dialog is open. The record actions start, pause and
// resume the movie's download through the download manager.
//
// Loads store their results only while the state exists (the dialog owns it); nothing here raises except
// startRecording, which throws the manager's refusal for the dialog to show. Event loop only; changed() asks
// the view to draw again.
class MovieDetailsState : public QObject
{
    Q_OBJECT
public:
    struct Services
    {
        // The movie's enrichment by cleaned title and TMDB id, and its advisory; none: neither is asked.
        EnrichmentServices* enrichment = nullptr;
        // The stream's languages; none: none are known.
        LanguageProber* languages = nullptr;
        DownloadManager* downloads = nullptr; // none: the record button stays "Record" and says why not
        // The user's content-warning settings; none: the advisory panel stays hidden and nothing is asked.
        std::optional<ContentWarningSettings> warningSettings;
    };

    enum class RecordState { record, saved, recordingPercent, recording, waiting, resume };

    MovieDetailsState(Movie movie, QString streamUrl, Services services, QObject* parent = nullptr);

    const Movie& movie() const { return m_movie; }
    const QString& streamUrl() const { return m_streamUrl; }
    const std::optional<EnrichedTitle>& enriched() const { return m_enriched; }
    const std::optional<ContentAdvisory>& advisory() const { return m_advisory; }
    const std::optional<ContentWarningSettings>& warningSettings() const { return m_warningSettings; }
    const std::optional<StreamLanguages>& languages() const { return m_languages; }
    bool probingLanguages() const { return m_probingLanguages; }
    bool saved() const { return m_saved; }
    bool recording() const { return m_recording; }
    bool paused() const { return m_paused; }
    double progress() const { return m_progress; }
    const std::optional<QString>& statusNote() const { return m_statusNote; }
    RecordState recordState() const;
    QString downloadId() const { return m_downloadId; }
    DownloadManager* downloads() const { return m_services.downloads; }

    // The three loads, not awaited, and the progress subscription.
    void start();

    // Record while neither recording nor paused. Throws the enqueue's failure (AppException).
    QCoro::Task<> startRecording();
    QCoro::Task<> resumeRecording();
    QCoro::Task<> pauseRecording();

    void onDownloadProgress(const DownloadProgress& event);

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<> loadEnrichment();
    QCoro::Task<> loadLanguages();
    QCoro::Task<> loadDownloadState();

    Movie m_movie;
    QString m_streamUrl;
    QString m_downloadId;
    Services m_services;
    std::optional<EnrichedTitle> m_enriched;
    std::optional<ContentAdvisory> m_advisory;
    std::optional<ContentWarningSettings> m_warningSettings;
    std::optional<StreamLanguages> m_languages;
    bool m_probingLanguages = true;
    bool m_saved = false;
    bool m_recording = false;
    bool m_paused = false;
    double m_progress = 0;
    std::optional<QString> m_statusNote;
    quint64 m_flagWrites = 0; // writes of saved, recording and paused by events and record actions
};
