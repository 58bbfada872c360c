#pragma once

#include <QString>
#include <QUrl>

#include <optional>

// A query value of a pasted link decoded the way the provider's web server reads it: "+" is a blank, then
// percent-decoding ("%2B" is a plus). Nothing when the key is absent. Every reader of credentials in a link goes
// through this, so one link never gives two passwords.
std::optional<QString> formQueryValue(const QUrl& url, const QString& key);
