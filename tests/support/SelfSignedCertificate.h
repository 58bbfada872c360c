#pragma once

#include <QSslCertificate>
#include <QSslKey>

// A fresh self-signed certificate for 127.0.0.1 and localhost (P-256 key, valid from an hour ago for a day).
// No system trusts it, which is the point: a client that verifies certificates must refuse it.
struct SelfSignedCertificate
{
    QSslCertificate certificate;
    QSslKey privateKey;

    static SelfSignedCertificate create();
};
