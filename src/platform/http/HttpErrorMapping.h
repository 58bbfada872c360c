#pragma once

#include "platform/http/HttpError.h"

#include <QNetworkReply>

#include <chrono>

// How the HTTP client turns Qt's network errors into HttpError. Never built from QNetworkReply::errorString():
// Qt's texts contain the whole URL, credentials included.

// True for connection, TLS, proxy and malformed-answer failures; false for codes that come with an HTTP status,
// which is an answer the caller wants to see.
bool isHttpTransportError(QNetworkReply::NetworkError error);
HttpError httpErrorFor(QNetworkReply::NetworkError error);
HttpError httpTimeoutError(std::chrono::milliseconds limit);
HttpError httpCancelledError();
