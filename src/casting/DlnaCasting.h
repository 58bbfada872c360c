/*
 * Separates the casting services from the DLNA controller by an abstract interface and one
 * implementation that forwards to the controller. Requests go down as tasks to be awaited; a
 * change of renderer comes back up as a signal.
 */
#pragma once

#include "casting/dlna/DlnaRenderer.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

class DlnaController;

// The DLNA side as the casting services use it: the app's is the DlnaController; the services' tests give
// scripted renderers in its place.
class DlnaCasting : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    virtual QCoro::Task<QList<DlnaRenderer>> discover() = 0;
    // Empty when no renderer is current; DeviceCastingServices then sends playPause, seek and
    // recast to Chromecast.
    virtual std::optional<DlnaRenderer> currentRenderer() const = 0;
    // cast and recast may raise DlnaCastSuperseded, which DeviceCastingServices turns into
    // CastReplaced.
    virtual QCoro::Task<> cast(
        DlnaRenderer renderer, QString title, QString url, double positionSeconds, double durationSeconds)
        = 0;
    virtual QCoro::Task<> recast(QString title, QString url) = 0;
    virtual QCoro::Task<> seek(double positionSeconds) = 0;
    virtual QCoro::Task<> play() = 0;
    virtual QCoro::Task<> pause() = 0;
    virtual QCoro::Task<> stop() = 0;

Q_SIGNALS:
    // DeviceCastingServices passes this on as castingChanged.
    void currentRendererChanged();
};

// The app's DLNA side: the controller itself.
class DlnaControllerCasting : public DlnaCasting
{
    Q_OBJECT
public:
    explicit DlnaControllerCasting(DlnaController& controller, QObject* parent = nullptr);

    QCoro::Task<QList<DlnaRenderer>> discover() override;
    std::optional<DlnaRenderer> currentRenderer() const override;
    QCoro::Task<> cast(
        DlnaRenderer renderer, QString title, QString url, double positionSeconds, double durationSeconds) override;
    QCoro::Task<> recast(QString title, QString url) override;
    QCoro::Task<> seek(double positionSeconds) override;
    QCoro::Task<> play() override;
    QCoro::Task<> pause() override;
    QCoro::Task<> stop() override;

private:
    // Not owned; the controller must outlive this object's calls.
    DlnaController& m_controller;
};
