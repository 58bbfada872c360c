/*
 * Passes the DLNA requests of the casting services on to a DlnaController and relays its change
 * signal. The methods are plain functions that hand back the controller's own task, not
 * coroutines, so its result or exception reaches whoever awaits that task.
 */
#include "casting/DlnaCasting.h"

#include "casting/dlna/DlnaController.h"

DlnaControllerCasting::DlnaControllerCasting(DlnaController& controller, QObject* parent)
    : DlnaCasting(parent)
    , m_controller(controller)
{
    // Signal to signal: listeners of the interface need not know the controller.
    connect(&m_controller, &DlnaController::currentRendererChanged, this, &DlnaCasting::currentRendererChanged);
}

QCoro::Task<QList<DlnaRenderer>> DlnaControllerCasting::discover()
{
    return m_controller.discover();
}

std::optional<DlnaRenderer> DlnaControllerCasting::currentRenderer() const
{
    return m_controller.currentRenderer();
}

QCoro::Task<> DlnaControllerCasting::cast(
    DlnaRenderer renderer, QString title, QString url, double positionSeconds, double durationSeconds)
{
    // The arguments arrived by value and are not used again here, so they can be moved on.
    return m_controller.cast(std::move(renderer), std::move(title), std::move(url), positionSeconds, durationSeconds);
}

QCoro::Task<> DlnaControllerCasting::recast(QString title, QString url)
{
    return m_controller.recast(std::move(title), std::move(url));
}

QCoro::Task<> DlnaControllerCasting::seek(double positionSeconds)
{
    return m_controller.seek(positionSeconds);
}

QCoro::Task<> DlnaControllerCasting::play()
{
    return m_controller.play();
}

QCoro::Task<> DlnaControllerCasting::pause()
{
    return m_controller.pause();
}

QCoro::Task<> DlnaControllerCasting::stop()
{
    return m_controller.stop();
}
