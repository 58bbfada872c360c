#pragma once

#include "casting/dlna/DlnaRenderer.h"

#include <QCoroTask>
#include <QString>

#include <chrono>
#include <optional>

class HttpClient;

// The AVTransport side of a DLNA renderer: the SOAP texts sent to its control URL and the few answers read back.
// Renderers are strict about the form (some reject whitespace between elements or single-quoted attributes), so
// every text here is built exactly, without an XML writer's formatting.

// "&", "<", ">" and the double quote as entities, the ampersand first so no entity is escaped twice in one call;
// the apostrophe stays.
QString xmlEscape(const QString& text);

// H:MM:SS, hours unpadded, fractions of a second dropped ("1:02:05" for 3725.9 seconds).
QString formatHms(double seconds);

// The SOAP envelope around one action element, with its XML declaration.
QString soapEnvelope(const QString& actionElement);

// The element of an AVTransport action: InstanceID 0 followed by the arguments, already as XML.
QString avTransportAction(const QString& action, const QString& arguments = {});

// The DIDL-Lite item describing a video for SetAVTransportURI, before it is escaped as an argument.
QString didlLiteMetadata(const QString& title, const QString& mediaType, const QString& mediaUrl);

// The SetAVTransportURI element for a media URL with its title and media type; the metadata is escaped as a
// whole, so the title inside it ends up escaped twice.
QString setAvTransportUriAction(const QString& mediaUrl, const QString& title, const QString& mediaType);

// The position in whole seconds from a GetPositionInfo answer: the first RelTime of three groups of digits,
// fractions ignored; none when there is no such element (a renderer that answers NOT_IMPLEMENTED, say).
std::optional<qint64> relTimeSeconds(const QString& answer);

// The first CurrentTransportState of a GetTransportInfo answer, "" when there is none.
QString currentTransportState(const QString& answer);

// Posts the action to the renderer's control URL and returns the answer's text. Raises AppException
// "TV rejected <action> (HTTP <status>)" for any status but 200, and HttpError when no answer arrived within the
// time-out. Redirects are not followed: a renderer's control endpoint stays where its description put it.
QCoro::Task<QString> invokeAction(HttpClient& http, DlnaRenderer renderer, QString action, QString actionElement,
    std::chrono::milliseconds timeout = std::chrono::milliseconds(8000));

// The same for an action of another of the renderer's services, at its control URL.
QCoro::Task<QString> invokeServiceAction(HttpClient& http, QString controlUrl, QString serviceUrn, QString action,
    QString actionElement, std::chrono::milliseconds timeout = std::chrono::milliseconds(8000));
