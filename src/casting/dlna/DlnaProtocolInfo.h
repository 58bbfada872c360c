#pragma once

#include "casting/dlna/DlnaRenderer.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

class HttpClient;

// What a renderer says it can play: the sink list of its ConnectionManager. Renderers disagree on the name of
// the MPEG transport stream's media type, and some refuse a stream announced under a name they do not list.

// The protocolInfo entries of the renderer's sink ("http-get:*:video/mpeg:*", ...), as GetProtocolInfo gives
// them. Raises AppException when the renderer has no ConnectionManager or does not answer with a list.
QCoro::Task<QStringList> sinkProtocolInfo(HttpClient& http, DlnaRenderer renderer);

// The media type to announce a transport stream under: the first of video/mp2t, video/mpeg and
// video/vnd.dlna.mpeg-tts that the sink accepts over HTTP; video/mp2t when it accepts none of them.
QString transportStreamMediaType(const QStringList& sink);
