#pragma once

#include "casting/dlna/DlnaRenderer.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

class CastRelayServer;
class HttpClient;

// Plays the player's stream on one DLNA renderer and keeps it playing: finds renderers, hands the chosen one a
// relay URL, resumes where the user was, follows its position and casts again when it stops midway. At most one
// DLNA cast at a time; it outlives the player screen until stop().
//
// One per process, owned by the casting services. Everything runs on the event loop; failures raise
// AppException with the text the user sees.
class DlnaController : public QObject
{
    Q_OBJECT
public:
    DlnaController(HttpClient& http, CastRelayServer& relay, QObject* parent = nullptr);
    ~DlnaController() override;

    // The renderers that answer a search on the local network, in the order found. Never raises: errors are
    // logged and whatever was found is returned. Takes about 4 seconds.
    QCoro::Task<QList<DlnaRenderer>> discover();

    // The renderer being cast to, set once a cast has reached Play.
    std::optional<DlnaRenderer> currentRenderer() const;

    // Casts the stream to the renderer from positionSeconds; completes once it plays and the resume seek has
    // ended. A durationSeconds of 0 keeps the duration of the cast before.
    QCoro::Task<> cast(
        DlnaRenderer renderer, QString title, QString url, double positionSeconds = 0, double durationSeconds = 0);
    // Casts another item to the current renderer from its start; nothing without one.
    QCoro::Task<> recast(QString title, QString url);
    QCoro::Task<> seek(double positionSeconds);
    QCoro::Task<> play();
    QCoro::Task<> pause();
    // Forgets the renderer and tells it to stop; a renderer that does not answer is forgotten anyway.
    QCoro::Task<> stop();

Q_SIGNALS:
    // currentRenderer() changed.
    void currentRendererChanged();
};
