#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <optional>

// How a provider's answer becomes text: by the charset of its Content-Type when one is named and known, as
// UTF-8 for JSON without one, as Latin-1 otherwise. A UTF-8 byte-order mark wins over the header, since it
// cannot be anything else. Nothing when the bytes are not valid in the charset used.
std::optional<QString> decodeResponseText(const QByteArray& body, const QByteArray& contentType);

// The text, after leading white space and byte-order marks, begins with "<": an HTML page, not data.
bool looksLikeHtml(QStringView text);
