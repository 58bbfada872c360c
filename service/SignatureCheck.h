#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>

namespace enrichd {

// Checks the three signing headers of a request: "x-kelvora-ts" (Unix seconds), "x-kelvora-device" and
// "x-kelvora-sig", the lower-case hex HMAC-SHA256 under the shared key of "ts.METHOD.pathAndQuery.device".
// The comparison takes the same time whatever the signature holds, and a time stamp further than the allowed
// skew from the service's clock is refused, so a captured request cannot be replayed for long.
class SignatureCheck
{
public:
    enum class Verdict { accepted, missingHeader, badTimestamp, staleTimestamp, badDevice, badSignature };

    // key: the 43-character key text; its bytes are the HMAC key as they stand.
    SignatureCheck(QByteArray key, qint64 maxSkewSeconds);

    Verdict check(const QList<QPair<QByteArray, QByteArray>>& headers, const QByteArray& method,
        const QByteArray& pathAndQuery, qint64 nowSeconds) const;

    // Lower-case hex HMAC-SHA256 of the message under the key.
    static QByteArray sign(const QByteArray& key, const QByteArray& message);
    // True when the text is a usable key: 43 characters of the URL-safe base64 alphabet.
    static bool isValidKey(const QByteArray& key);

private:
    QByteArray m_key;
    qint64 m_maxSkewSeconds;
};

} // namespace enrichd
