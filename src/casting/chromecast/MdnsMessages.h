#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QString>

// One Chromecast receiver as its mDNS answer describes it.
struct ChromecastDevice
{
    QString id; // the receiver's "id" text record, else its service instance name
    QString name; // its friendly name ("fn"), else the instance's first label; plain text
    QHostAddress address;
    quint16 port = 8009;

    friend bool operator==(const ChromecastDevice&, const ChromecastDevice&) = default;
};

namespace Mdns {

inline const QString castService = QStringLiteral("_googlecast._tcp.local");

// A one-question query (PTR of the Cast service) sent from an ordinary port, so responders answer it by unicast
// to that port.
QByteArray castQuery();

// The receivers an answer announces. Answers come from anyone on the network: every length, offset and count
// is checked, a name follows at most 16 compression pointers and is at most 255 bytes, and a packet that breaks
// any of this yields nothing. A receiver whose address record is missing is taken at the answer's sender.
QList<ChromecastDevice> parseCastAnswer(const QByteArray& packet, const QHostAddress& sender);

} // namespace Mdns
