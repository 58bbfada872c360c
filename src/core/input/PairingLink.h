#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// What a pairing link carries: the screen's address, port, pairing secret, display name and link version.
struct PairingOffer
{
    QString host;
    int port = 0;
    QByteArray secret;
    QString name;
    int version = 0;
};

enum class PairingScanResult { valid, notKelvora, unsupportedVersion, malformed };

// The link that a QR code shows for an offer: kelvora://pair?v=..&h=..&p=..&s=..&n=.., each value a form query
// component (a blank as "+", the secret's "=" padding as "%3D"). parsePairingLink reads it back to the same offer.
QString pairingLinkOf(const PairingOffer& offer);

// Reads a "kelvora://pair?v=..&h=..&p=..&s=..&n=.." link; nothing unless every field is usable. Never fails.
std::optional<PairingOffer> parsePairingLink(const QString& text);

// Why a scanned or pasted text is or is not a usable pairing link.
PairingScanResult classifyPairingLink(const QString& text);
