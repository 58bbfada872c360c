#pragma once

#include "platform/http/HttpMessages.h"

#include <optional>

// Throws HttpError (other) unless the address is a valid http or https address with a host.
void checkHttpAddress(const QUrl& url);

// The request that follows a redirect answer, or nullopt when the answer is not a redirect to follow. Like
// browsers: 303 (and 301/302 after a POST) continue with GET and no body; never from https down to http; the
// headers that carry credentials stay behind when the redirect leaves the origin. Throws HttpError when the
// target address is invalid or the redirect goes from https to http.
std::optional<HttpRequest> redirectRequest(const HttpRequest& current, int status, const QByteArray& location);
