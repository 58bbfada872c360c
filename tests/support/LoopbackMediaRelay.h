#pragma once

#include "casting/dlna/DlnaMediaRelay.h"

#include <QList>
#include <QPair>
#include <QString>

#include <functional>
#include <optional>

// Stands in for the cast relay: hands the renderer a URL of the test's own (by default the provider URL itself,
// on loopback) and records what was exposed.
class LoopbackMediaRelay : public DlnaMediaRelay
{
public:
    QCoro::Task<QString> expose(
        QString url, qint64 byteShift, QHostAddress rendererAddress, QString mediaType) override;
    void forgetLinks() override { ++forgotten; }
    QCoro::Task<std::optional<qint64>> contentLength(QString url) override;

    // The URL to give the renderer for a provider URL and shift; the provider URL when unset.
    std::function<QString(const QString& url, qint64 byteShift)> relayUrl;
    // What contentLength answers.
    std::optional<qint64> length;
    // expose raises this message when set.
    QString failure;

    QList<QPair<QString, qint64>> exposed;
    // The media type of each exposed URL.
    QStringList mediaTypes;
    // How often the links were forgotten.
    int forgotten = 0;
};
