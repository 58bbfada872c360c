#pragma once

#include "core/sources/TextEncoding.h"

#include <QByteArray>
#include <QStringView>

#include <optional>

// How a provider's answer is read as text: by the charset of its Content-Type when one is named and known, as
// UTF-8 for JSON without one, as Latin-1 otherwise. A UTF-8 byte-order mark wins over the header (it cannot be
// anything else) and is removed. Nothing when the bytes are not valid in the encoding chosen.
std::optional<EncodedText> encodedResponseText(QByteArray body, const QByteArray& contentType);
std::optional<QString> decodeResponseText(const QByteArray& body, const QByteArray& contentType);

// After leading white space and byte-order marks, the text begins with "<": an HTML page, not data.
bool looksLikeHtml(QStringView text);
bool looksLikeHtml(const EncodedText& text);
