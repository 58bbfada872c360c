#pragma once

#include "casting/dlna/DlnaRenderer.h"
#include "casting/dlna/SsdpDiscovery.h"
#include "platform/AppException.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

class CastRelayServer;
class ClockTimer;
class Clock;
class DlnaMediaRelay;
class HttpClient;

// Ends a cast request that a newer request (or a stop) overtook before it reached the renderer: nothing of it
// was carried out past that point, and it is not a failure to show.
class DlnaCastSuperseded : public AppException
{
public:
    DlnaCastSuperseded();
};

// Plays the player's stream on one DLNA renderer and keeps it playing: finds renderers, hands the chosen one a
// relay URL, resumes where the user was, follows its position and casts again when it stops midway. At most one
// DLNA cast at a time; it outlives the player screen until stop().
//
// A transport stream cast at a later position is started at the byte of that time (found from the stream's PCR
// clock) with the relay hiding the bytes before it, because renderers seek such streams badly; every later seek
// of a transport stream casts it again.
//
// One per process, owned by the casting services. Everything runs on the event loop; failures raise
// AppException with the text the user sees. Times come from the clock given, so tests can run them fast.
class DlnaController : public QObject
{
    Q_OBJECT
public:
    DlnaController(HttpClient& http, CastRelayServer& relay, QObject* parent = nullptr);
    // relay and clock are not owned and must outlive the controller.
    DlnaController(HttpClient& http, DlnaMediaRelay& relay, Clock& clock, QObject* parent = nullptr);
    ~DlnaController() override;

    // Where searches are sent and how long they last.
    void setSsdpOptions(const SsdpOptions& options) { m_ssdpOptions = options; }

    // The renderers that answer a search on the local network, in the order found. Never raises: errors are
    // logged and whatever was found is returned. Takes about 4 seconds.
    QCoro::Task<QList<DlnaRenderer>> discover();

    // The renderer being cast to, set once a cast has reached Play.
    std::optional<DlnaRenderer> currentRenderer() const;

    // Casts the stream to the renderer from positionSeconds; completes once it plays and the resume seek has
    // ended; the relay's links of the cast before are forgotten. A durationSeconds of 0 keeps the duration of the
    // cast before. A request made while another is being
    // carried out replaces it: the older one raises DlnaCastSuperseded, as does one overtaken by stop(). Raises
    // the relay's or the renderer's failure otherwise; a failed request leaves the previous renderer current.
    QCoro::Task<> cast(
        DlnaRenderer renderer, QString title, QString url, double positionSeconds = 0, double durationSeconds = 0);
    // Casts another item to the current renderer from its start; nothing without one.
    QCoro::Task<> recast(QString title, QString url);
    // Moves the renderer to the position; a transport stream is cast again from there instead.
    QCoro::Task<> seek(double positionSeconds);
    QCoro::Task<> play();
    QCoro::Task<> pause();
    // Forgets the renderer and the relay's links and tells the renderer to stop; a renderer that does not answer
    // is forgotten anyway.
    QCoro::Task<> stop();

    // The renderer's position in whole seconds; none when it does not report one. Raises as the action does.
    QCoro::Task<std::optional<qint64>> positionInfo(DlnaRenderer renderer);
    // The renderer's transport state ("PLAYING", "STOPPED", ...), "" when it names none. Raises as the action does.
    QCoro::Task<QString> transportState(DlnaRenderer renderer);

    // (Re)starts the periodic position poll of the current renderer.
    void startPolling();
    // One tick of the poll: follows the position and casts again when the renderer stopped midway. Never raises.
    QCoro::Task<> poll();

    // The last known media position of the cast, in seconds from the stream's start.
    double lastPositionSeconds() const { return m_lastPositionSeconds; }

Q_SIGNALS:
    // currentRenderer() changed.
    void currentRendererChanged();
    // A cast request ended: done, failed or replaced.
    void castRequestEnded();

private:
    QCoro::Task<> castNow(DlnaRenderer renderer, QString title, QString url, double positionSeconds,
        double durationSeconds, quint64 generation);
    QCoro::Task<> resumeSeek(DlnaRenderer renderer, double positionSeconds, quint64 generation);
    // The media type the renderer is told for url; for a transport stream, the name the renderer's own list of
    // what it plays gives it.
    QCoro::Task<QString> mediaTypeFor(DlnaRenderer renderer, QString url);
    QCoro::Task<QString> invoke(DlnaRenderer renderer, QString action, QString element);
    bool isCurrent(const DlnaRenderer& renderer, quint64 generation) const;
    void setRenderer(std::optional<DlnaRenderer> renderer);
    void cancelPolling();

    HttpClient& m_http;
    std::unique_ptr<DlnaMediaRelay> m_ownedRelay;
    DlnaMediaRelay& m_relay;
    Clock& m_clock;
    SsdpOptions m_ssdpOptions;

    std::optional<DlnaRenderer> m_renderer;
    std::optional<QString> m_url; // the provider's, never logged as it is
    std::optional<QString> m_title;
    double m_durationSeconds = 0;
    double m_shiftBaseSeconds = 0;
    bool m_byteShiftMode = false;
    std::unique_ptr<ClockTimer> m_pollTimer;
    double m_lastPositionSeconds = 0;
    int m_autoRecastAttempts = 0;
    bool m_castInProgress = false;
    // The media type of a transport stream by the renderer's control URL, asked once per device.
    QHash<QString, QString> m_transportStreamTypes;
    // Counts cast requests and stops; a cast or resume seek whose number is no longer the newest ends.
    quint64 m_castGeneration = 0;
};
