#pragma once

#include "casting/dlna/DlnaRenderer.h"

#include <QByteArray>
#include <QCoroTask>
#include <QHostAddress>
#include <QList>
#include <QString>
#include <QUrl>

#include <chrono>
#include <optional>

class Clock;
class HttpClient;

// Where and how long a search for renderers looks. The defaults are the standard SSDP group and the times the
// player uses; tests point the search at a responder on loopback and shorten the window.
struct SsdpOptions
{
    QHostAddress target { QStringLiteral("239.255.255.250") };
    quint16 port = 1900;
    // How long answers are collected after the first sending.
    std::chrono::milliseconds window { 4000 };
    // The searches go out a second time after this, for answers lost on a busy network.
    std::chrono::milliseconds resendDelay { 500 };
    // For one device description.
    std::chrono::milliseconds descriptionTimeout { 4000 };
    // For the whole search, descriptions included: a network full of slow or hostile answers cannot keep the
    // device sheet searching for minutes.
    std::chrono::milliseconds deadline { 20000 };
    // Locations taken from one search; more are dropped, so a flood of answers costs one deadline at most.
    int maxLocations = 32;
    qint64 maxDescriptionBytes = 256 * 1024;
};

// The M-SEARCH datagram for one search target, as sent (one byte a character).
QByteArray ssdpSearchMessage(const QString& searchTarget);

// The description locations named by one SSDP answer: the value of every "location:" line, header name in any
// case, value trimmed with its case kept.
QStringList ssdpLocations(const QByteArray& datagram);

// Whether a location may be fetched: plain http on the very address the answer came from. Anything else (another
// host, a name to resolve, a file or https address) would let any device on the network make the player fetch
// what it likes.
bool isAcceptableLocation(const QUrl& location, const QHostAddress& sender);

// The renderer a device description offers: its friendly name (else the location's host) and the control URL of
// its first AVTransport service, made absolute on the location's scheme, host and port. None when the device has
// no AVTransport service, an empty control URL, or a control URL on another host or port than the description.
// Raises AppException when the XML cannot be read.
std::optional<DlnaRenderer> rendererFromDescription(const QString& xml, const QUrl& location);

// Searches the network for renderers and reads their descriptions, one after another; the renderers in the order
// found, one per control URL. Never raises: errors are logged under "dlna" and whatever was found is returned.
QCoro::Task<QList<DlnaRenderer>> discoverRenderers(HttpClient& http, Clock& clock, SsdpOptions options);
