#include "casting/dlna/DlnaController.h"

#include "platform/AppException.h"

DlnaController::DlnaController(HttpClient&, CastRelayServer&, QObject* parent)
    : QObject(parent)
{
}

DlnaController::~DlnaController() = default;

QCoro::Task<QList<DlnaRenderer>> DlnaController::discover()
{
    co_return QList<DlnaRenderer>();
}

std::optional<DlnaRenderer> DlnaController::currentRenderer() const
{
    return std::nullopt;
}

QCoro::Task<> DlnaController::cast(DlnaRenderer, QString, QString, double, double)
{
    throw AppException(QStringLiteral("Casting is not available."));
    co_return;
}

QCoro::Task<> DlnaController::recast(QString, QString)
{
    co_return;
}

QCoro::Task<> DlnaController::seek(double)
{
    co_return;
}

QCoro::Task<> DlnaController::play()
{
    co_return;
}

QCoro::Task<> DlnaController::pause()
{
    co_return;
}

QCoro::Task<> DlnaController::stop()
{
    co_return;
}
