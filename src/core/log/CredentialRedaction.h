#pragma once

#include <QString>

// Masks user names and passwords in a text before it reaches the log or a report:
// - the value of every "username=" and "password=" query key, in any letter case, up to the next "&";
// - the two path segments after "/live/", "/movie/" or "/series/" of a stream address, also when the server
//   has a path prefix ("/movies/" is a different route and stays as it is);
// - the user information of an address ("http://user:pass@host/").
// Pure; never fails.
QString redactCredentials(const QString& text);
